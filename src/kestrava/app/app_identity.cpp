/*
 * Builds the application's AppPaths object on the first call and returns that same object
 * afterwards; C++ runs the initialisation once even when threads race.
 */
#include "kestrava/app/app_identity.h"

#include "shared/app_paths.h"

namespace kestrava {

const shared::AppPaths& app_paths()
{
    static const shared::AppPaths paths(shared::DataPathSet{
        APP_DATA_DIR_ENV,
        PORTABLE_DATA_ENV,
        QString::fromLatin1(APP_DATA_FOLDER_NAME),
        QStringLiteral("kestrava/data"),
        {QStringLiteral("kestrava")},
        {},
    });
    return paths;
}

}  // namespace kestrava
