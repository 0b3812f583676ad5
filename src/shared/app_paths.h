#pragma once
// A product's data folder and the files in it (journal, scenarios, settings, exports, backups,
// logs) under one parameter set; the rules are in shared/data_paths.h. The shared modules' set
// (shared log, options data log, shared settings, update files) takes the variable names and
// folder name below; the application's is `kestrava::app_paths()` (kestrava/app/app_identity.h).
#include "shared/data_paths.h"

namespace shared {

inline constexpr char APP_DATA_DIR_ENV[] = "VANTRELAPP_DATA_DIR";
inline constexpr char PORTABLE_DATA_ENV[] = "VANTRELAPP_PORTABLE_DATA";
inline constexpr char APP_DATA_FOLDER_NAME[] = "Vantrelisk";

class AppPaths {
public:
    explicit AppPaths(DataPathSet set);

    const DataPathSet& set() const { return set_; }

    QString data_dir(const QString& module_file = {}) const;
    QString data_path(const QString& filename, const QString& module_file = {}) const;
    QString temp_data_path(const QString& filename) const;
    bool legacy_migration_disabled(const QString& module_file = {}) const;
    QString disable_legacy_migration(const QString& module_file = {}) const;
    QString project_root(const QString& module_file = {}) const;
    QString legacy_data_dir(const QString& module_file = {}) const;

private:
    DataPathSet set_;
};

// The shared modules' data folder and files.
const AppPaths& shared_paths();

}  // namespace shared
