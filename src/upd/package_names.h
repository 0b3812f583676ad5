#pragma once
// The update folder, the platform key and every update package name: how names and addresses are
// built, and how a file name or address is recognised again with the version it carries.
// Pure apart from reading one environment variable and the program's own location.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace upd {

// The updater's own defaults, used where a caller names no folder address.
inline constexpr char UPDATES_BASE_URL_ENV[] = "VT_UPDATES_BASE_URL";
inline constexpr char DEFAULT_PACKAGE_PREFIX[] = "vt";

// The build's update folder address ("https://host/updates/"), empty when the build names none.
QString default_updates_base_url();

// The running build's platform key: "win", "linux" or "mac".
QString current_platform_key();

// ".tar.gz" then ".zip" for "linux" and "mac" (trimmed, any case), else ".exe".
QStringList platform_suffixes(const QString& platform_key);

// Lower case, runs of anything but a-z and 0-9 become one "_", no "_" at either end; "vt" when
// nothing remains.
QString normalize_package_prefix(const QString& value);

// The environment override named `env_var` (trimmed, "/" appended), else `default_base_url`
// untouched.
QString update_base_url(const QString& env_var = QString::fromLatin1(UPDATES_BASE_URL_ENV),
                        const QString& default_base_url = default_updates_base_url());

// prefix_platform_token+suffix: "kestrava_win_0101058.exe". The key is kept as given; the suffix
// is trimmed and lower-cased, the platform's first suffix when empty.
QString build_filename(const QString& platform_key, const QString& compact_version, const QString& suffix = {},
                       const QString& package_prefix = QString::fromLatin1(DEFAULT_PACKAGE_PREFIX));

// The package name resolved against the folder address as a relative reference (RFC 3986);
// an empty folder address means update_base_url().
QString build_package_url(const QString& platform_key, const QString& compact_version, const QString& base_url = {},
                          const QString& suffix = {},
                          const QString& package_prefix = QString::fromLatin1(DEFAULT_PACKAGE_PREFIX));

// Whole-name, case-blind pattern of a package file: group 1 holds a Windows token, group 2 a Linux
// or macOS token. An empty prefix accepts any run of letters and digits as the prefix.
QRegularExpression package_file_regex(const QString& package_prefix);

// The normal form of `package_prefix`, "vt" for an empty one.
QString package_glob_prefix(const QString& package_prefix);

// The last component of an address's path, or of a file path (either slash separates).
QString package_ref_file_name(const QString& ref);

// The prefix a package name in a path or address starts with ("kestrava" for
// .../kestrava_win_0101058.exe), "vt" when it names no package.
QString package_prefix_from_ref(const QString& ref);

// Dotted version carried by a package file name; empty when the name is not a package name.
QString version_from_package_name(const QString& name, const QString& package_prefix = {});

// Same for the file named by an address or path; the prefix defaults to the one it carries.
QString version_from_package_ref(const QString& ref, const QString& package_prefix = {});

// The folder the program runs from: the executable's folder in the packaged program, the project
// root in a development run.
QString app_root_dir();

}  // namespace upd
