#pragma once
// Starting the installation of the staged update. On Linux and macOS the archive goes to the Unix
// staged script, which waits for the program to exit; the Windows installer starts (elevated
// directly, or through the PowerShell runner) exist only on Windows and answer "not supported"
// elsewhere.
#include <QString>

#include "upd/launch_result.h"

namespace upd {

// Reads the pending update record and hands its package over; on success the status becomes
// "pending" with "Launching update helper...". Only one of our own packages inside the update
// cache folder is ever handed over.
LaunchResult launch_pending_update_direct(bool prefer_direct = false);

// Windows only: the signed installer started at once, elevated.
LaunchResult launch_windows_installer_direct(const QString& package_path, const QString& target_root = {},
                                             const QString& target_version = {});

// Windows only: the installer handed to the PowerShell runner script.
LaunchResult launch_windows_silent_installer(const QString& package_path, const QString& target_root = {},
                                             const QString& target_version = {}, qint64 parent_pid = 0);

}  // namespace upd
