#pragma once
// Data folder and file paths of the shared modules (shared log, options data log, shared
// settings, update files). Same rules as the application's set in kestrava/app/app_paths.h, under
// the shared modules' variable names and folder name.
#include "shared/data_paths.h"

namespace shared {

inline constexpr char APP_DATA_DIR_ENV[] = "VANTRELAPP_DATA_DIR";
inline constexpr char PORTABLE_DATA_ENV[] = "VANTRELAPP_PORTABLE_DATA";
inline constexpr char APP_DATA_FOLDER_NAME[] = "Vantrelisk";

const DataPathSet& shared_path_set();

QString data_dir(const QString& module_file = {});
QString data_path(const QString& filename, const QString& module_file = {});
QString temp_data_path(const QString& filename);
bool legacy_migration_disabled(const QString& module_file = {});
QString disable_legacy_migration(const QString& module_file = {});
QString project_root(const QString& module_file = {});
QString legacy_data_dir(const QString& module_file = {});

}  // namespace shared
