/*
 * Checks the path of the running program and the lookup of home folders against what Qt and the
 * system's user database report. The HOME variable takes precedence for the current user; a named
 * user is looked up in the database.
 */
#include "platform/process_info.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "support/scoped_env.h"

TEST(ProcessInfo, ExecutablePathIsTheRunningProgramWithLinksResolved)
{
    const QString path = platform::executable_path();
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
    EXPECT_EQ(path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The expected name is that of the test binary, so renaming the binary breaks this check.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("test_platform"));
}

TEST(ProcessInfo, HomeComesFromHomeThenFromTheUserDatabase)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because a later user database lookup may overwrite the entry.
    const QString from_database = QString::fromLocal8Bit(entry->pw_dir);
    struct Case {
        const char* home;  // nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {"/somewhere/else", QStringLiteral("/somewhere/else")},  // taken as it is, not checked
        {"", from_database},
        {nullptr, from_database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        ScopedEnv env;
        if (c.home) {
            env.set("HOME", c.home);
        } else {
            env.unset("HOME");
        }
        EXPECT_EQ(platform::home_dir(), c.expected);
    }
}

TEST(ProcessInfo, HomeOfANamedUser)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(platform::home_dir_of(QString::fromLocal8Bit(entry->pw_name)), QString::fromLocal8Bit(entry->pw_dir));
    // Unknown and empty names give an empty string; this comparison does not tell a null QString
    // from an empty one.
    EXPECT_EQ(platform::home_dir_of(QStringLiteral("no-such-user-kestrava")), QString());
    EXPECT_EQ(platform::home_dir_of(QString()), QString());
}
