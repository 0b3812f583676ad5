#include "upd/launch_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/process_info.h"
#include "shared/release_features.h"

namespace upd {

namespace {

QString absolute_resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// One token by the rules the C runtime uses to split a Windows command line.
QString windows_quote(const QString& token)
{
    const bool quote = token.isEmpty() || token.contains(QLatin1Char(' ')) || token.contains(QLatin1Char('\t'));
    QString out;
    if (quote) {
        out += QLatin1Char('"');
    }
    int backslashes = 0;
    for (QChar ch : token) {
        if (ch == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
        }
        backslashes = 0;
        out += ch;
    }
    out += QString(quote ? backslashes * 2 : backslashes, QLatin1Char('\\'));
    if (quote) {
        out += QLatin1Char('"');
    }
    return out;
}

}  // namespace

QStringList windows_installer_arg_tokens(const QString& log_path, const std::optional<QString>& install_dir)
{
    QStringList tokens = {QStringLiteral("/SP-"),
                          QStringLiteral("/VERYSILENT"),
                          QStringLiteral("/SUPPRESSMSGBOXES"),
                          QStringLiteral("/NORESTART"),
                          QStringLiteral("/FORCECLOSEAPPLICATIONS"),
                          QStringLiteral("/LOG=") + log_path};
    if (install_dir) {
        tokens.append(QStringLiteral("/DIR=") + absolute_resolved(*install_dir));
    }
    return tokens;
}

QString windows_command_line(const QStringList& tokens)
{
    QStringList quoted;
    for (const QString& t : tokens) {
        quoted.append(windows_quote(t));
    }
    return quoted.join(QLatin1Char(' '));
}

std::uint32_t windows_creation_flags()
{
#if defined(Q_OS_WIN)
    return 0x8u | 0x200u | 0x8000000u | 0x1000000u;
#else
    return 0u;
#endif
}

QStringList restart_tokens()
{
    const QString exe = absolute_resolved(platform::executable_path());
    if (shared::is_frozen_build()) {
        return {exe};
    }
    // This file lives in src/upd/: the start-up file is src/main.cpp.
    const QString main_file =
        QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath()).filePath(QStringLiteral("../main.cpp"));
    return {exe, absolute_resolved(main_file)};
}

QString ps_single_quoted(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString posix_shell_quoted(const QString& value)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (value.isEmpty()) {
        return QStringLiteral("''");
    }
    if (safe.match(value).hasMatch()) {
        return value;
    }
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\"'\"'"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

}  // namespace upd
