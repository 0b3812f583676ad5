#pragma once
// Whether the program can store anything in its data folder. A folder that cannot be written
// (read-only, a file in its place, a full disk) would let the user work on while nothing is saved;
// the main window says so at start.
#include <QString>

#include <optional>

namespace kestrava {

// Why nothing can be written in `folder`, or none when a file can be created there. The probe
// file is removed again.
std::optional<QString> data_folder_write_problem(const QString& folder);

// The text the main window shows for such a problem.
QString data_folder_warning_text(const QString& folder, const QString& problem);

}  // namespace kestrava
