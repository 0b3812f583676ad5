/*
 * Binds one DataPathSet to the free path functions, so callers pass only a file name or module
 * path and the stored set is supplied for them. Nothing is cached between calls, and
 * shared_paths() hands out the one instance built from the shared names.
 */
#include "shared/app_paths.h"

#include <utility>

namespace shared {

AppPaths::AppPaths(DataPathSet set) : set_(std::move(set)) {}

QString AppPaths::data_dir(const QString& module_file) const
{
    // The qualification is needed: inside the class the bare name finds the member and hides the
    // free function.
    return shared::data_dir(set_, module_file);
}
QString AppPaths::data_path(const QString& filename, const QString& module_file) const
{
    return shared::data_path(set_, filename, module_file);
}
QString AppPaths::temp_data_path(const QString& filename) const
{
    return shared::temp_data_path(set_, filename);
}
bool AppPaths::legacy_migration_disabled(const QString& module_file) const
{
    return shared::legacy_migration_disabled(set_, module_file);
}
QString AppPaths::disable_legacy_migration(const QString& module_file) const
{
    return shared::disable_legacy_migration(set_, module_file);
}
QString AppPaths::project_root(const QString& module_file) const
{
    return shared::project_root(set_, module_file);
}
QString AppPaths::legacy_data_dir(const QString& module_file) const
{
    return shared::legacy_data_dir(set_, module_file);
}

const AppPaths& shared_paths()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the values fill the record by position.
    static const AppPaths paths(DataPathSet{
        APP_DATA_DIR_ENV,
        PORTABLE_DATA_ENV,
        QString::fromLatin1(APP_DATA_FOLDER_NAME),
        QStringLiteral("data"),
        {QStringLiteral("common"), QStringLiteral("analyzer")},
        {QStringLiteral("common"), QStringLiteral("analyzer"), QStringLiteral("trade")},
    });
    return paths;
}

}  // namespace shared
