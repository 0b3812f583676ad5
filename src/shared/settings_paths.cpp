/*
 * Resolves a settings file by passing the shared modules' path set to the overload in
 * shared/data_paths.h.
 */
#include "shared/settings_paths.h"

#include "shared/app_paths.h"

namespace shared {

QString resolve_settings_path(const QString& filename, const QString& module_file, const QStringList& legacy_paths)
{
    return resolve_settings_path(shared_paths().set(), filename, module_file, legacy_paths);
}

}  // namespace shared
