/*
 * Answers where the executable and the home folders are. On Unix, home_dir takes HOME first and
 * then the password database entry of the real user id, while home_dir_of reads just that
 * database. A failed lookup throws in home_dir but gives an empty string in the other two.
 */
#include "platform/process_info.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace platform {

QString executable_path()
{
#if defined(Q_OS_LINUX)
    // canonicalFilePath is empty when the link target no longer exists, and the function then
    // returns an empty string.
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!target.isEmpty()) {
        return target;
    }
#endif
    return QString();
}

QString home_dir()
{
#if defined(Q_OS_UNIX)
    const QString env_home = qEnvironmentVariable("HOME");
    if (!env_home.isEmpty()) {
        return env_home;
    }
    // The entry's strings live in buf, so pw_dir has to be converted before buf goes out of scope.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] != '\0') {
        return QString::fromLocal8Bit(result->pw_dir);
    }
    throw std::runtime_error("Could not determine home directory.");
#else
    const QString home = QDir::homePath();
    if (home.isEmpty()) {
        throw std::runtime_error("Could not determine home directory.");
    }
    return home;
#endif
}

QString home_dir_of(const QString& user)
{
#if defined(Q_OS_UNIX)
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    const QByteArray name = user.toLocal8Bit();
    if (getpwnam_r(name.constData(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return QString::fromLocal8Bit(result->pw_dir);
    }
    return QString();
#else
    Q_UNUSED(user);
    return QString();
#endif
}

}  // namespace platform
