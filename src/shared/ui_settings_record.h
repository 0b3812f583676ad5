#pragma once
// The appearance settings value shared by the application and the shared widgets: a theme key and
// a UI scale factor. Loading and saving live in shared/ui_settings.h and kestrava/app/ui_settings.h.
#include <QString>

#include <cmath>

namespace shared {

struct UiSettings {
    QString theme = QStringLiteral("dark_graphite");
    double scale = 1.0;

    bool operator==(const UiSettings& other) const = default;
};

// The scale to lay a window out with: the settings' factor, 1.0 for zero or a value that is not a
// number.
inline double ui_scale_of(const UiSettings& settings)
{
    const double s = settings.scale;
    return (s == 0.0 || std::isnan(s)) ? 1.0 : s;
}

}  // namespace shared
