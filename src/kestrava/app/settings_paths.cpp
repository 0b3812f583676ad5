/*
 * Resolves a settings file by the shared rules, supplying the path set that app_paths() holds.
 */
#include "kestrava/app/settings_paths.h"

#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"

namespace kestrava {

QString resolve_settings_path(const QString& filename, const QString& module_file, const QStringList& legacy_paths)
{
    return shared::resolve_settings_path(app_paths().set(), filename, module_file, legacy_paths);
}

}  // namespace kestrava
