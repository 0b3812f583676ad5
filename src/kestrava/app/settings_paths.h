#pragma once
// Location of the application's settings files: the file in the data folder, copied forward
// once from the first existing legacy path while the data folder lacks it.
#include <QString>
#include <QStringList>

namespace kestrava {

QString resolve_settings_path(const QString& filename, const QString& module_file = {},
                              const QStringList& legacy_paths = {});

}  // namespace kestrava
