/*
 * Works out where a program keeps its data and brings older files into that place. The folder lies
 * beside the program in portable mode, and otherwise comes from an environment override or the
 * platform's usual location. data_path builds on this: it asks data_dir for the folder, checks for
 * the marker that switches migration off, then tries the older locations in turn. Nothing is
 * cached, so a call looks at the environment and disk afresh, and asking for a path may create
 * folders or copy files.
 */
#include "shared/data_paths.h"

#include "shared/release_features.h"
#include "platform/process_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace shared {
namespace {

fs::path to_fs(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

void make_dirs(const QString& folder)
{
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);  // failure is the caller's write's problem
    }
}

QString parent_of(const QString& path)
{
    // A bare file name has the parent ".", so make_dirs then finds the folder already there.
    return QFileInfo(path).path();
}

QString current_folder_resolved()
{
    return QDir::current().canonicalPath();
}

// Absolute with links resolved; falls back to the absolute form when the path does not exist.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool is_project_root(const DataPathSet& set, const QString& folder)
{
    const QDir dir(folder);
    for (const QString& marker : set.root_markers) {
        if (!QFileInfo(dir.filePath(marker)).isDir()) {
            return false;
        }
    }
    // Without this test an empty marker list would accept the first folder looked at.
    return !set.root_markers.isEmpty();
}

QString executable_folder()
{
    const QString exe = platform::executable_path();
    // When the executable's path is unknown, the working folder stands in for it.
    return exe.isEmpty() ? current_folder_resolved() : QFileInfo(exe).path();
}

// Copies a file, or a folder with all it holds, by calling itself for each entry. Errors are
// thrown, and copy_legacy_path_if_needed catches them.
void copy_tree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::is_directory(from)) {
        fs::create_directories(to, ec);
        if (ec) {
            throw fs::filesystem_error("create", to, ec);
        }
        // The error code keeps a failure to set the permissions from ending the copy; it is not
        // looked at.
        fs::permissions(to, fs::status(from).permissions(), ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            copy_tree(entry.path(), to / entry.path().filename());
        }
        return;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Keeps the source's modification time, so the copy does not look newly written.
    fs::last_write_time(to, fs::last_write_time(from));
}

}  // namespace

OsKind current_os()
{
#if defined(Q_OS_WIN)
    return OsKind::Windows;
#elif defined(Q_OS_MACOS)
    return OsKind::MacOs;
#else
    return OsKind::Other;
#endif
}

QString join_path(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) {
        return name;
    }
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

QString expand_user(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~'))) {
        return path;
    }
    // For "~u/x" the slash is at 2, the user is "u" and the rest is "/x". A lone "~" has no slash,
    // so the end of the text serves and the rest is empty.
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        slash = path.size();
    }
    const QString user = path.mid(1, slash - 1);
    QString home;
    if (user.isEmpty()) {
        home = platform::home_dir();
    } else {
        home = platform::home_dir_of(user);
        if (home.isEmpty()) {
            return path;  // unknown user: left as written
        }
    }
    const QString rest = path.mid(slash);
    // A home of "/" joined with "/x" would give "//x"; dropping one slash gives "/x".
    if (home.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/'))) {
        home.chop(1);
    }
    return home + rest;
}

QString default_user_data_root(const DataPathSet& set, OsKind os)
{
    const QString home = platform::home_dir();
    if (os == OsKind::Windows) {
        // The order is the preference, and an empty variable counts as unset. If neither is set,
        // the same local folder is built from the home folder.
        for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
            const QString value = qEnvironmentVariable(name);
            if (!value.isEmpty()) {
                return join_path(value, set.folder_name);
            }
        }
        return join_path(join_path(join_path(home, QStringLiteral("AppData")), QStringLiteral("Local")),
                         set.folder_name);
    }
    if (os == OsKind::MacOs) {
        return join_path(home, QStringLiteral("Library/Application Support/") + set.folder_name);
    }
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) {
        return join_path(xdg, set.folder_name);
    }
    return join_path(home, QStringLiteral(".local/share/") + set.folder_name);
}

QString platform_user_data_root(const DataPathSet& set, OsKind os)
{
    // Blanks alone count as unset. An override is the data folder itself: the program's folder
    // name is not added to it.
    const QString override_dir = qEnvironmentVariable(set.data_dir_env).trimmed();
    if (!override_dir.isEmpty()) {
        return expand_user(override_dir);
    }
    return default_user_data_root(set, os);
}

bool portable_mode(const DataPathSet& set)
{
    return truthy_env(set.portable_env);
}

QString portable_data_dir(const DataPathSet& set, const QString& program_folder)
{
    const QString legacy = join_path(program_folder, set.legacy_subpath);
    const qsizetype slash = set.legacy_subpath.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return legacy;
    }
    // The legacy path's first folder carries the program's name, which the shipped executable
    // itself takes on platforms without a file suffix: nothing could be created below it. An
    // existing folder of that name is still used; otherwise one that no program file can have.
    const QString first = join_path(program_folder, set.legacy_subpath.left(slash));
    if (QFileInfo(first).isDir()) {
        return legacy;
    }
    // With a legacy path of "app/data" and no folder "app" beside the program, the result is
    // "app_data".
    QString flat = set.legacy_subpath;
    flat.replace(QLatin1Char('/'), QLatin1Char('_'));
    return join_path(program_folder, flat);
}

QString data_dir(const DataPathSet& set, const QString& module_file)
{
    // Portable mode is tested first, so it wins over the environment override.
    const QString folder =
        portable_mode(set) ? portable_data_dir(set, program_folder(set, module_file)) : platform_user_data_root(set);
    make_dirs(folder);
    return folder;
}

QString project_root(const DataPathSet& set, const QString& module_file)
{
    if (is_frozen_build()) {
        return resolved(executable_folder());
    }
    QString start = module_file.isEmpty() ? current_folder_resolved() : resolved(module_file);
    // A module file stands for its folder, where the climb begins.
    if (QFileInfo(start).isFile()) {
        start = QFileInfo(start).path();
    }
    // Climbs by name, not by QDir::cdUp, which stops at the first folder that does not exist.
    QString folder = start;
    while (true) {
        if (is_project_root(set, folder)) {
            return folder;
        }
        const QString parent = QFileInfo(folder).path();
        // At the top of the file system a folder is its own parent, which ends the climb.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    // No marked folder was found. If the start folder has one of the fallback names, its parent is
    // taken as the root: with "trade" in the list, "/src/trade" gives "/src".
    if (set.root_fallback_names.contains(QFileInfo(start).fileName())) {
        return QFileInfo(start).path();
    }
    return current_folder_resolved();
}

QString program_folder(const DataPathSet& set, const QString& module_file)
{
    return is_frozen_build() ? executable_folder() : project_root(set, module_file);
}

QString legacy_data_dir(const DataPathSet& set, const QString& module_file)
{
    // Uses the nested path as it stands, without the flat alternative of portable_data_dir, and
    // creates nothing.
    return join_path(program_folder(set, module_file), set.legacy_subpath);
}

void copy_legacy_path_if_needed(const QString& target, const QString& legacy)
{
    try {
        const fs::path target_fs = to_fs(target);
        const fs::path legacy_fs = to_fs(legacy);
        std::error_code ec;
        // Looks at the link itself, so a target that is a dangling link counts as present and is
        // left alone.
        const bool target_exists = fs::exists(fs::symlink_status(target_fs, ec));
        if (target_exists || !fs::exists(legacy_fs, ec)) {
            return;
        }
        if (resolved(target) == resolved(legacy)) {
            return;
        }
        make_dirs(parent_of(target));
        copy_tree(legacy_fs, target_fs);
    } catch (...) {
        // Best effort: whatever was copied before the error stays.
    }
}

QString data_path(const DataPathSet& set, const QString& filename, const QString& module_file)
{
    const QString target = join_path(data_dir(set, module_file), filename);
    if (legacy_migration_disabled(set, module_file)) {
        return target;
    }
    // The order of these calls is the priority: once one of them has created the target, the later
    // ones find it and return.
    copy_legacy_path_if_needed(target, join_path(project_root(set, module_file), filename));
    if (is_frozen_build()) {
        copy_legacy_path_if_needed(target, join_path(executable_folder(), filename));
    }
    copy_legacy_path_if_needed(target, join_path(legacy_data_dir(set, module_file), filename));
    return target;
}

QString temp_data_path(const DataPathSet& set, const QString& filename)
{
    // Only the folder is created, not the file; a name with subfolders gets those too.
    const QString path = join_path(join_path(QDir::tempPath(), set.folder_name), filename);
    make_dirs(parent_of(path));
    return path;
}

bool legacy_migration_disabled(const DataPathSet& set, const QString& module_file)
{
    // Portable mode ignores the marker, so older files are still brought in there.
    if (portable_mode(set)) {
        return false;
    }
    try {
        return QFileInfo::exists(
            join_path(data_dir(set, module_file), QString::fromLatin1(LEGACY_MIGRATION_DISABLED_MARKER)));
    } catch (...) {
        return false;
    }
}

QString disable_legacy_migration(const DataPathSet& set, const QString& module_file)
{
    const QString marker = join_path(data_dir(set, module_file), QString::fromLatin1(LEGACY_MIGRATION_DISABLED_MARKER));
    make_dirs(parent_of(marker));
    QFile file(marker);
    // Only the marker's presence is tested, so writing it again changes nothing. The path is
    // returned even when the file cannot be opened.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        file.write(LEGACY_MIGRATION_MARKER_TEXT);
        file.close();
    }
    return marker;
}

QString resolve_settings_path(const DataPathSet& set, const QString& filename, const QString& module_file,
                              const QStringList& legacy_paths)
{
    QString target;
    try {
        target = data_path(set, filename, module_file);
    } catch (...) {
        // If working out the data path throws, the settings go to the temporary folder instead.
        target = temp_data_path(set, filename);
    }
    if (legacy_paths.isEmpty() || legacy_migration_disabled(set, module_file)) {
        return target;
    }
    for (const QString& legacy : legacy_paths) {
        // The target is tested again for each candidate, because data_path may already have
        // brought a file in. An existing target is never replaced, and the first candidate copied
        // in full ends the search.
        if (legacy.isEmpty() || !QFileInfo::exists(legacy) || QFileInfo::exists(target)) {
            continue;
        }
        QFile source(legacy);
        if (QFileInfo(legacy).isDir() || !source.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray content = source.readAll();
        if (source.error() != QFileDevice::NoError) {
            continue;
        }
        make_dirs(parent_of(target));
        QFile out(target);
        // NewOnly makes the open fail if the target has appeared since the test above, so it is
        // not overwritten.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            continue;
        }
        const bool ok = out.write(content) == content.size();
        out.close();
        if (ok) {
            break;
        }
        out.remove();  // a half-written copy must not shadow the next candidate
    }
    return target;
}

}  // namespace shared
