/*
 * Computes window sizes and origins as plain integer arithmetic, and reads the guard's switch and
 * the platform from text or build macros. The size and origin functions touch no widget and hold
 * no state, so the caller passes in the available area and applies the result. A bounded size
 * should be settled before its origin, because the origin's limits depend on the final width and
 * height.
 */
#include "shared/window_geometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace shared {

namespace {

int trunc_times(int value, double ratio)
{
    return static_cast<int>(std::trunc(static_cast<double>(value) * ratio));
}

}  // namespace

WindowSize bounded_window_size(const BoundedSizeArgs& a)
{
    // An available width of 1920 gives min(1881, 1896) = 1881, while 1000 gives min(980, 976) =
    // 976, so the margin decides on narrow areas. The outer floor means an area under 320 still
    // yields a cap of 320, wider than the area itself.
    const int max_width =
        std::max(MIN_DIMENSION_PX, std::min(trunc_times(a.available_width, MAX_WIDTH_RATIO),
                                            std::max(MIN_DIMENSION_PX, a.available_width - EDGE_MARGIN_PX)));
    const int max_height =
        std::max(MIN_DIMENSION_PX, std::min(trunc_times(a.available_height, MAX_HEIGHT_RATIO),
                                            std::max(MIN_DIMENSION_PX, a.available_height - EDGE_MARGIN_PX)));
    const int min_w = std::max(0, std::min(a.min_width.value_or(0), max_width));
    const int min_h = std::max(0, std::min(a.min_height.value_or(0), max_height));
    // The minimum was capped first, so raising the size to it cannot pass the cap; a missing or
    // negative width ends at the minimum.
    const int width = std::max(min_w, std::min(a.width.value_or(0), max_width));
    const int height = std::max(min_h, std::min(a.height.value_or(0), max_height));
    return {width, height, min_w, min_h};
}

WindowOrigin bounded_window_origin(const BoundedOriginArgs& a)
{
    // The inner max keeps max_x from falling below left. With left 100, available 800 and width
    // 600, max_x is 300: x 500 becomes 300 and x 50 becomes 100.
    const int max_x = a.left + std::max(0, a.available_width - a.width);
    const int max_y = a.top + std::max(0, a.available_height - a.height);
    return {std::min(std::max(a.x, a.left), max_x), std::min(std::max(a.y, a.top), max_y)};
}

WindowSize adaptive_window_geometry(const AdaptiveGeometryArgs& a)
{
    // A scale of zero counts as not given and becomes 1.0; other values below 0.1, negatives
    // included, are raised to 0.1.
    const double scale = (!a.scale || *a.scale == 0.0) ? 1.0 : *a.scale;
    const double f = std::max(0.1, scale);
    const int scaled_width = trunc_times(std::max(0, a.base_width), f);
    const int scaled_height = trunc_times(std::max(0, a.base_height), f);
    const int scaled_min_width = trunc_times(std::max(0, a.min_width), f);
    const int scaled_min_height = trunc_times(std::max(0, a.min_height), f);
    const int avail_w = std::max(0, a.available_width);
    const int avail_h = std::max(0, a.available_height);
    const int width_cap = std::max(MIN_DIMENSION_PX, trunc_times(avail_w, a.max_width_ratio));
    const int height_cap = std::max(MIN_DIMENSION_PX, trunc_times(avail_h, a.max_height_ratio));
    const int width = std::min(scaled_width, width_cap);
    const int height = std::min(scaled_height, height_cap);
    const int adaptive_min_w =
        std::min(scaled_min_width, std::max(MIN_DIMENSION_PX, trunc_times(avail_w, a.min_width_ratio)));
    const int adaptive_min_h =
        std::min(scaled_min_height, std::max(MIN_DIMENSION_PX, trunc_times(avail_h, a.min_height_ratio)));
    // Base 1000 at scale 1.5 in a 1280 area is 1500 cut to 1228, and a minimum of 900 becomes 1350
    // cut to 921. The last min keeps the minimum from exceeding the size.
    return {width, height, std::min(width, adaptive_min_w), std::min(height, adaptive_min_h)};
}

bool window_guard_enabled_value(const std::optional<QString>& value)
{
    const QString v = value.value_or(QString()).trimmed().toLower();
    if (v.isEmpty()) {
        return true;
    }
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") ||
           v == QLatin1String("on");
}

bool window_guard_enabled()
{
    if (!qEnvironmentVariableIsSet("VT_ENABLE_WINDOW_SCREEN_GUARD")) {
        return window_guard_enabled_value(std::nullopt);
    }
    return window_guard_enabled_value(qEnvironmentVariable("VT_ENABLE_WINDOW_SCREEN_GUARD"));
}

bool is_wayland_session_for(const QString& xdg_session_type, const QString& wayland_display,
                            const std::optional<QString>& platform_name)
{
    // The first positive sign wins and none can veto: a session type of "x11" with a display name
    // set still counts as Wayland.
    if (xdg_session_type.trimmed().toLower() == QLatin1String("wayland")) {
        return true;
    }
    if (!wayland_display.trimmed().isEmpty()) {
        return true;
    }
    if (!platform_name) {
        return false;
    }
    return platform_name->trimmed().toLower().contains(QLatin1String("wayland"));
}

QString platform_identifier()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QStringLiteral("linux");
#endif
}

}  // namespace shared
