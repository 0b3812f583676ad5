#pragma once
// The application's data folder and the files in it (journal, scenarios, settings, exports,
// backups, logs). Rules in shared/data_paths.h; variable and folder names from app_identity.h.
#include "shared/data_paths.h"

namespace kestrava {

using shared::LEGACY_MIGRATION_DISABLED_MARKER;

const shared::DataPathSet& app_path_set();

QString data_dir(const QString& module_file = {});
QString data_path(const QString& filename, const QString& module_file = {});
QString temp_data_path(const QString& filename);
bool legacy_migration_disabled(const QString& module_file = {});
QString disable_legacy_migration(const QString& module_file = {});
QString project_root(const QString& module_file = {});
QString legacy_data_dir(const QString& module_file = {});

}  // namespace kestrava
