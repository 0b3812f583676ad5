#pragma once
// Where the program's user files live: the data folder, files in it with a one-time copy-forward
// from the places older builds used, a fallback in the system temporary folder, and the marker
// that switches the copy-forward off. One implementation serves two parameter sets: the
// application's and the shared modules' (shared/app_paths.h).
#include <QString>
#include <QStringList>

namespace shared {

inline constexpr char LEGACY_MIGRATION_DISABLED_MARKER[] = ".legacy_migration_disabled";
inline constexpr char LEGACY_MIGRATION_MARKER_TEXT[] = "Legacy user-data migration disabled by app reset.\n";

enum class OsKind { Windows, MacOs, Other };

// The compiled-for operating system.
OsKind current_os();

struct DataPathSet {
    const char* data_dir_env;         // override variable, e.g. KESTRAVA_DATA_DIR
    const char* portable_env;         // portable switch, e.g. KESTRAVA_PORTABLE_DATA
    QString folder_name;              // per-user and temporary folder name
    QString legacy_subpath;           // legacy data folder below the program folder
    QStringList root_markers;         // a project root holds all of these subfolders
    QStringList root_fallback_names;  // start folder names whose parent is taken when no root is found
};

// "~" or "~user" at the start of a path expanded to the home folder; other paths unchanged.
// Throws std::runtime_error when the home folder is needed and cannot be determined.
QString expand_user(const QString& path);

// Joins a folder and a relative name with one slash.
QString join_path(const QString& folder, const QString& name);

// The override folder, else the per-user folder of `os` / folder name.
QString platform_user_data_root(const DataPathSet& set, OsKind os = current_os());

// The per-user folder of `os` / folder name, ignoring the override variable.
QString default_user_data_root(const DataPathSet& set, OsKind os = current_os());

bool portable_mode(const DataPathSet& set);
QString data_dir(const DataPathSet& set, const QString& module_file = {});
QString data_path(const DataPathSet& set, const QString& filename, const QString& module_file = {});
QString temp_data_path(const DataPathSet& set, const QString& filename);
bool legacy_migration_disabled(const DataPathSet& set, const QString& module_file = {});
QString disable_legacy_migration(const DataPathSet& set, const QString& module_file = {});
QString project_root(const DataPathSet& set, const QString& module_file = {});
QString legacy_data_dir(const DataPathSet& set, const QString& module_file = {});
// The folder the legacy data folder is found in: the executable's folder of a packaged program,
// else the project root.
QString program_folder(const DataPathSet& set, const QString& module_file = {});
// The portable data folder below `program_folder`: the legacy subpath, unless its first folder
// cannot be one because a file (the executable) has that name; then the subpath with "_" for
// "/" ("kestrava_data"). An existing folder on the legacy subpath is always kept.
QString portable_data_dir(const DataPathSet& set, const QString& program_folder);

// Copies `legacy` (file or whole folder tree) to `target` when target is missing and legacy
// exists and is another path. Errors end the copy silently.
void copy_legacy_path_if_needed(const QString& target, const QString& legacy);

// The settings file `filename` in the data folder (temporary folder when the data folder cannot
// be resolved), copied once from the first existing legacy path while it is missing.
QString resolve_settings_path(const DataPathSet& set, const QString& filename, const QString& module_file = {},
                              const QStringList& legacy_paths = {});

}  // namespace shared
