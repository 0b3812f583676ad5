#pragma once
// What the installer hand-overs share: the release installer's silent switches and their Windows
// command line, the detached-process flags, the restart command, and quoting for PowerShell and
// POSIX shells.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace upd {

// "/SP-", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/FORCECLOSEAPPLICATIONS",
// "/LOG=<log_path>" and, with an install folder, "/DIR=<folder made absolute>".
QStringList windows_installer_arg_tokens(const QString& log_path,
                                         const std::optional<QString>& install_dir = std::nullopt);

// Tokens joined into one Windows command line by the standard argument quoting rules.
QString windows_command_line(const QStringList& tokens);

// DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB where
// the platform defines them: 0x9000208 on Windows, 0 elsewhere.
std::uint32_t windows_creation_flags();

// The command that starts the program again: the executable alone in the packaged build; in a
// development run the executable followed by the source tree's start-up file.
QStringList restart_tokens();

// PowerShell verbatim string: single quotes around, inner single quotes doubled.
QString ps_single_quoted(const QString& value);

// POSIX shell word: '' for empty, unchanged when made only of [A-Za-z0-9_@%+=:,./-], otherwise in
// single quotes with each inner quote written '"'"'.
QString posix_shell_quoted(const QString& value);

}  // namespace upd
