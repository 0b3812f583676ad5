#pragma once
// Returns the data folder to its first-run state: removes the entries the program itself
// creates there (data files, the reset marker, and in the logs, exports, backups and updates
// folders only the files named as the program names them; such a folder goes only when it is
// then empty), leaves every other entry alone (the folder may be one the user chose and shares with other files),
// writes the marker that stops legacy files from being copied forward again, and recreates the
// journal and settings files. The journal and the "What IF?" file go with their lock files, each
// while its write lock is held, as every save of them holds it; one that another copy of the
// program keeps saving past the wait stays, with a warning.
#include <QString>
#include <QStringList>

namespace kestrava {

// Names of the data-folder entries the program creates; only these are removed by a reset.
const QStringList& program_data_entries();

struct AppResetReport {
    QStringList removed;   // full paths of removed entries
    QStringList created;   // marker path, journal path, then "ui_settings.json"
    QStringList warnings;  // one message per failure, in order
    QStringList kept;      // full paths of entries that are not the program's and were left

    // "Kestrava reset complete." / "Removed: N item(s)" / "Created: N item(s)" [/ "Warnings: N"]
    QString summary() const;
};

// Runs on the GUI thread. Afterwards the log files are open again in the recreated logs folder.
AppResetReport reset_app_data();

}  // namespace kestrava
