/*
 * Pins the exact text of the command lines and the script that start an update. Installer tokens
 * are joined into one Windows command line, words are quoted for PowerShell and for POSIX shells,
 * and the runner script combines these pieces with its settings. For the POSIX quoting, bash
 * itself reads the words back.
 */
#include "upd/launch_utils.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "upd/windows_runner_script.h"

TEST(LaunchUtils, InstallerTokensAndCommandLine)
{
    const QStringList six = upd::windows_installer_arg_tokens("C:\\Program Files\\Kestrava\\desktop_installer.log");
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(upd::windows_command_line(six), "/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /FORCECLOSEAPPLICATIONS "
                                              "\"/LOG=C:\\Program Files\\Kestrava\\desktop_installer.log\"");
    const QStringList seven = upd::windows_installer_arg_tokens("/tmp/log.txt", QString("/tmp"));
    ASSERT_EQ(seven.size(), 7);
    EXPECT_EQ(seven.last(), "/DIR=/tmp");
    // The last token ends in a backslash, which is doubled because it would otherwise escape the
    // closing quote; the one before the space stays single. The empty token becomes a pair of
    // quotes so that it still counts as an argument.
    EXPECT_EQ(upd::windows_command_line({"/LOG=C:\\a", "x\"y", "", "tail\\ \\"}),
              "/LOG=C:\\a x\\\"y \"\" \"tail\\ \\\\\"");
}

TEST(LaunchUtils, QuotingForPowerShellAndPosixShells)
{
    EXPECT_EQ(upd::ps_single_quoted("C:\\Users\\O'Brien"), "'C:\\Users\\O''Brien'");
    EXPECT_EQ(upd::ps_single_quoted(""), "''");
    EXPECT_EQ(upd::posix_shell_quoted(""), "''");
    EXPECT_EQ(upd::posix_shell_quoted("/opt/kestrava/bin-1.2_x@y%z+=:,"), "/opt/kestrava/bin-1.2_x@y%z+=:,");
    EXPECT_EQ(upd::posix_shell_quoted("a b"), "'a b'");
    // A single quote cannot be escaped within single quotes, so the word is closed, the quote
    // added in double quotes, and the word opened again.
    EXPECT_EQ(upd::posix_shell_quoted("it's"), "'it'\"'\"'s'");
    EXPECT_EQ(upd::windows_creation_flags(), 0u);

    // What bash makes of the quoted words is the original text.
    for (const QString& word : {QString("a b"), QString("it's"), QString("$(touch x)`y`"), QString("tab\there")}) {
        QProcess bash;
        // printf %s adds no newline, so the output compares exactly. Left unquoted, $(touch x)
        // would be run instead of printed.
        bash.start("/bin/bash", {"-c", "printf %s " + upd::posix_shell_quoted(word)});
        ASSERT_TRUE(bash.waitForFinished(5000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), word);
    }
}

TEST(WindowsRunnerScript, SettingsAreVerbatimStringsWithCrLf)
{
    upd::WindowsRunnerSettings s;
    s.parent_pid = 4242;
    s.installer = "C:\\Users\\O'Brien\\AppData\\kestrava_win_0101058.exe";
    s.app_root = "/opt/Kestrava";
    s.status_file = "C:\\data\\.vt_update_status.txt";
    s.runner_log = "C:\\data\\desktop_update_runner.log";
    s.installer_log = "C:\\Program Files\\Kestrava\\desktop_installer.log";
    s.target_version = "1.1.58";
    const QString text = upd::windows_runner_script_text(s);
    EXPECT_TRUE(text.startsWith("$ErrorActionPreference = 'Stop'\r\n$pidToWait = 4242\r\n"));
    EXPECT_TRUE(text.contains("$installer = 'C:\\Users\\O''Brien\\AppData\\kestrava_win_0101058.exe'\r\n"));
    EXPECT_TRUE(text.contains("$installerArgs = '/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /FORCECLOSEAPPLICATIONS "
                              "\"/LOG=C:\\Program Files\\Kestrava\\desktop_installer.log\" /DIR=/opt/Kestrava'\r\n"));
    EXPECT_TRUE(text.contains("$currentExe = ''\r\n"));
    // None of these three is set above, so the values are the defaults of the settings.
    EXPECT_TRUE(text.contains("$heartbeatSeconds = 10\r\n$gracefulExitSeconds = 15\r\n$waitTimeoutSeconds = 180\r\n"));
    EXPECT_TRUE(text.contains("$targetDetail = 'Target version: 1.1.58'\r\n$scriptExitCode = 0\r\n\r\n"));
    // Looks for a line feed with a character other than a carriage return before it; a match would
    // mean mixed line ends.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));
}
