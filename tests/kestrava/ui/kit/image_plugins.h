#pragma once
// Whether this process has loaded any of Qt's image-format plugins (its memory maps name them).
#include <QFile>
#include <QString>

inline bool image_format_plugin_loaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    return maps.readAll().contains("/imageformats/");
}
