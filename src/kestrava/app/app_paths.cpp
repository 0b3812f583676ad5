/*
 * Binds the shared data-path rules to this application: each wrapper hands the one set built in
 * app_path_set() to its shared:: namesake and returns the result unchanged.
 */
#include "kestrava/app/app_paths.h"

#include "kestrava/app/app_identity.h"

namespace kestrava {

const shared::DataPathSet& app_path_set()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // usable by later callers. The initializers are matched to the fields of shared::DataPathSet
    // by position: their order must follow that type's.
    static const shared::DataPathSet set{
        APP_DATA_DIR_ENV,
        PORTABLE_DATA_ENV,
        QString::fromLatin1(APP_DATA_FOLDER_NAME),
        QStringLiteral("kestrava/data"),
        {QStringLiteral("kestrava")},
        {},
    };
    return set;
}

QString data_dir(const QString& module_file)
{
    return shared::data_dir(app_path_set(), module_file);
}
QString data_path(const QString& filename, const QString& module_file)
{
    return shared::data_path(app_path_set(), filename, module_file);
}
QString temp_data_path(const QString& filename)
{
    return shared::temp_data_path(app_path_set(), filename);
}
bool legacy_migration_disabled(const QString& module_file)
{
    return shared::legacy_migration_disabled(app_path_set(), module_file);
}
QString disable_legacy_migration(const QString& module_file)
{
    return shared::disable_legacy_migration(app_path_set(), module_file);
}
QString project_root(const QString& module_file)
{
    return shared::project_root(app_path_set(), module_file);
}
QString legacy_data_dir(const QString& module_file)
{
    return shared::legacy_data_dir(app_path_set(), module_file);
}

}  // namespace kestrava
