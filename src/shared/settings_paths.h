#pragma once
// Location of the shared modules' settings files (see shared/data_paths.h).
#include <QString>
#include <QStringList>

namespace shared {

QString resolve_settings_path(const QString& filename, const QString& module_file = {},
                              const QStringList& legacy_paths = {});

}  // namespace shared
