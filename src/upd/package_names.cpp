/*
 * Builds update package names and addresses, and reads the prefix and version back out of them.
 * Building and matching both pass a given prefix through normalize_package_prefix, so a name from
 * build_filename can be recognised by package_file_regex with the same prefix. Reading goes from
 * an address or path to its last component, then to the prefix, then to the digits that become a
 * dotted version.
 */
#include "upd/package_names.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "kestrava_build_facts.h"
#include "platform/process_info.h"
#include "shared/app_paths.h"
#include "shared/release_features.h"
#include "upd/version_tokens.h"

namespace upd {

QString default_updates_base_url()
{
    return QString::fromLatin1(KESTRAVA_BUILD_UPDATES_BASE_URL);
}

QString current_platform_key()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#else
    return QStringLiteral("linux");
#endif
}

QStringList platform_suffixes(const QString& platform_key)
{
    const QString key = platform_key.trimmed().toLower();
    if (key == QLatin1String("linux") || key == QLatin1String("mac")) {
        return {QStringLiteral(".tar.gz"), QStringLiteral(".zip")};
    }
    return {QStringLiteral(".exe")};
}

QString normalize_package_prefix(const QString& value)
{
    static const QRegularExpression not_allowed(QStringLiteral("[^a-z0-9]+"));
    QString text = value.trimmed().toLower();
    // Each run of other characters, accented letters included, becomes one underscore: " My App!!
    // " is "my_app_" here and "my_app" after the two loops.
    text.replace(not_allowed, QStringLiteral("_"));
    while (text.startsWith(QLatin1Char('_'))) {
        text.remove(0, 1);
    }
    while (text.endsWith(QLatin1Char('_'))) {
        text.chop(1);
    }
    return text.isEmpty() ? QString::fromLatin1(DEFAULT_PACKAGE_PREFIX) : text;
}

QString update_base_url(const QString& env_var, const QString& default_base_url)
{
    QString value = qEnvironmentVariable(env_var.toLocal8Bit().constData()).trimmed();
    if (value.isEmpty()) {
        return default_base_url;
    }
    // Resolving a relative name replaces whatever follows the last slash, so an override ending in
    // "/updates" would lose that folder in build_package_url.
    if (!value.endsWith(QLatin1Char('/'))) {
        value += QLatin1Char('/');
    }
    return value;
}

QString build_filename(const QString& platform_key, const QString& compact_version, const QString& suffix,
                       const QString& package_prefix)
{
    QString suffix_part = suffix.trimmed().toLower();
    if (suffix_part.isEmpty()) {
        // The list has at least one entry for whatever key is given, so front() is valid; an
        // unknown key yields ".exe".
        suffix_part = platform_suffixes(platform_key).front();
    }
    return normalize_package_prefix(package_prefix) + QLatin1Char('_') + platform_key + QLatin1Char('_') +
           compact_token_from_numeric(compact_version) + suffix_part;
}

QString build_package_url(const QString& platform_key, const QString& compact_version, const QString& base_url,
                          const QString& suffix, const QString& package_prefix)
{
    const QString folder = base_url.isEmpty() ? update_base_url() : base_url;
    const QString name = build_filename(platform_key, compact_version, suffix, package_prefix);
    // With neither an argument nor a configured folder the result is the bare file name, not a
    // full address.
    if (folder.isEmpty()) {
        return name;
    }
    return QUrl(folder).resolved(QUrl(name)).toString();
}

QRegularExpression package_file_regex(const QString& package_prefix)
{
    // Without a prefix the pattern allows letters and digits but no underscore, so
    // "my_app_win_12.exe" matches only when the caller passes "my_app".
    const QString prefix_part = package_prefix.isEmpty()
                                    ? QStringLiteral("[a-z0-9]+")
                                    : QRegularExpression::escape(normalize_package_prefix(package_prefix));
    // Anchored at both ends and with the suffix tied to the platform, so "vt_win_12.exe.part" and
    // "vt_linux_12.exe" are both refused.
    return QRegularExpression(
        QStringLiteral("^") + prefix_part +
            QStringLiteral(R"(_(?:win_(\d+)\.exe|(?:linux|mac)_(\d+)(?:\.(?:zip|tar|tgz)|\.tar\.gz))$)"),
        QRegularExpression::CaseInsensitiveOption);
}

QString package_glob_prefix(const QString& package_prefix)
{
    return normalize_package_prefix(package_prefix.isEmpty() ? QString::fromLatin1(DEFAULT_PACKAGE_PREFIX)
                                                             : package_prefix);
}

QString package_ref_file_name(const QString& ref)
{
    QString path = ref.trimmed();
    // Text with a scheme is parsed as a URL, which drops a query or fragment; a drive path such as
    // C:\dl\vt_win_12.exe stays plain text.
    if (path.contains(QLatin1String("://"))) {
        path = QUrl(path).path();
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString package_prefix_from_ref(const QString& ref)
{
    // Checks the start of the name but not its token or suffix, so "kestrava_win_notes.txt" also
    // yields "kestrava".
    static const QRegularExpression prefix_re(QStringLiteral("^([a-z0-9]+)_(?:win|linux|mac)_"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (ref.trimmed().isEmpty()) {
        return QString::fromLatin1(DEFAULT_PACKAGE_PREFIX);
    }
    const QRegularExpressionMatch m = prefix_re.match(package_ref_file_name(ref));
    if (!m.hasMatch()) {
        return QString::fromLatin1(DEFAULT_PACKAGE_PREFIX);
    }
    return normalize_package_prefix(m.captured(1));
}

QString version_from_package_name(const QString& name, const QString& package_prefix)
{
    const QRegularExpressionMatch m = package_file_regex(package_prefix).match(name.trimmed());
    if (!m.hasMatch()) {
        return {};
    }
    // One platform branch matches at a time and each needs a digit, so an empty group 1 means the
    // token is in group 2.
    const QString digits = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    return compact_to_version(digits);
}

QString version_from_package_ref(const QString& ref, const QString& package_prefix)
{
    if (ref.trimmed().isEmpty()) {
        return {};
    }
    const QString prefix = package_prefix.isEmpty() ? package_prefix_from_ref(ref) : package_prefix;
    return version_from_package_name(package_ref_file_name(ref), prefix);
}

QString app_root_dir()
{
    if (shared::is_frozen_build()) {
        const QString exe = platform::executable_path();
        if (!exe.isEmpty()) {
            // Symbolic links are resolved, so a program started through a link reports the folder
            // of the real file.
            return QFileInfo(exe).canonicalPath();
        }
    }
    return shared::shared_paths().project_root();
}

}  // namespace upd
