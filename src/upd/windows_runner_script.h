#pragma once
// The Windows installer runner: a PowerShell script that waits for the program to exit (forcing
// it after a grace time), runs the installer elevated with its silent switches, and reports each
// stage in the update status file and its own log. Only its text is built here; starting it is a
// Windows-only step.
#include <QString>

namespace upd {

inline constexpr int WINDOWS_PARENT_GRACEFUL_EXIT_SECONDS = 15;

struct WindowsRunnerSettings {
    qint64 parent_pid = 0;
    QString installer;
    QString app_root;
    QString status_file;
    QString runner_log;
    QString installer_log;
    QString current_exe;  // empty: only the process id is awaited
    QString target_version;
};

// The script's full text, CR LF line ends.
QString windows_runner_script_text(const WindowsRunnerSettings& settings);

}  // namespace upd
