#pragma once
// The appearance settings value shared by the application and the shared widgets: a theme key and
// a UI scale factor. Loading and saving live in common/ui_settings.h and kestrava/ui_settings.h.
#include <QString>

namespace common {

struct UiSettings {
    QString theme = QStringLiteral("dark_graphite");
    double scale = 1.0;

    bool operator==(const UiSettings& other) const = default;
};

}  // namespace common
