#pragma once
// Starting helper processes that outlive the program, and the Windows-only launches, which answer
// "not supported" on other systems.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

// Starts `program` with `arguments` in `working_dir`, detached: a new session without a
// controlling terminal, every inherited descriptor but standard input, output and error closed,
// not waited for. False with `error` set when it could not be started.
bool start_detached(const QString& program, const QStringList& arguments, const QString& working_dir,
                    QString* error = nullptr);

// True where the program can hand a Windows installer to the shell elevated ("runas") or start
// the PowerShell runner; false on every other system.
bool windows_installer_launch_supported();

// The running process's id.
std::int64_t current_process_id();

}  // namespace platform
