#include "shared/app_paths.h"

namespace shared {

const DataPathSet& shared_path_set()
{
    static const DataPathSet set{
        APP_DATA_DIR_ENV,
        PORTABLE_DATA_ENV,
        QString::fromLatin1(APP_DATA_FOLDER_NAME),
        QStringLiteral("data"),
        {QStringLiteral("common"), QStringLiteral("analyzer")},
        {QStringLiteral("common"), QStringLiteral("analyzer"), QStringLiteral("trade")},
    };
    return set;
}

QString data_dir(const QString& module_file)
{
    return data_dir(shared_path_set(), module_file);
}
QString data_path(const QString& filename, const QString& module_file)
{
    return data_path(shared_path_set(), filename, module_file);
}
QString temp_data_path(const QString& filename)
{
    return temp_data_path(shared_path_set(), filename);
}
bool legacy_migration_disabled(const QString& module_file)
{
    return legacy_migration_disabled(shared_path_set(), module_file);
}
QString disable_legacy_migration(const QString& module_file)
{
    return disable_legacy_migration(shared_path_set(), module_file);
}
QString project_root(const QString& module_file)
{
    return project_root(shared_path_set(), module_file);
}
QString legacy_data_dir(const QString& module_file)
{
    return legacy_data_dir(shared_path_set(), module_file);
}

}  // namespace shared
