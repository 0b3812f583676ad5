#pragma once
// Sizing arithmetic that keeps top-level windows inside their screen's available area, and the
// environment switches of the window screen guard. All sizes are integer logical pixels; a product
// of a size and a ratio is truncated toward zero. The widget side (clamp, guard) is in
// shared/widgets/window_screen_guard.h.
#include <QString>

#include <optional>

namespace shared {

inline constexpr int MIN_DIMENSION_PX = 320;
inline constexpr int EDGE_MARGIN_PX = 24;
inline constexpr double MAX_WIDTH_RATIO = 0.98;
inline constexpr double MAX_HEIGHT_RATIO = 0.94;

struct WindowSize {
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;

    bool operator==(const WindowSize&) const = default;
};

struct WindowOrigin {
    int x = 0;
    int y = 0;

    bool operator==(const WindowOrigin&) const = default;
};

struct BoundedSizeArgs {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> min_width;
    std::optional<int> min_height;
    int available_width = 0;
    int available_height = 0;
};
// Size and minimum size capped to the larger of 320 and the smaller of 98 % (94 % in height) of
// the available extent and the extent less 24; missing values count as 0.
WindowSize bounded_window_size(const BoundedSizeArgs& a);

struct BoundedOriginArgs {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int available_width = 0;
    int available_height = 0;
};
// Origin moved into the area; a frame larger than the area lands at its left (top) edge.
WindowOrigin bounded_window_origin(const BoundedOriginArgs& a);

struct AdaptiveGeometryArgs {
    std::optional<double> scale;
    int base_width = 0;
    int base_height = 0;
    int min_width = 0;
    int min_height = 0;
    int available_width = 0;
    int available_height = 0;
    double max_width_ratio = 0.96;
    double max_height_ratio = 0.95;
    double min_width_ratio = 0.72;
    double min_height_ratio = 0.68;
};
WindowSize adaptive_window_geometry(const AdaptiveGeometryArgs& a);

// Whether VT_ENABLE_WINDOW_SCREEN_GUARD switches the guard on: unset or blank means on; otherwise
// one of "1", "true", "yes", "on" (trimmed, any case).
bool window_guard_enabled_value(const std::optional<QString>& value);
bool window_guard_enabled();

// Wayland test: XDG_SESSION_TYPE "wayland", a non-blank WAYLAND_DISPLAY, or (with an application)
// a platform name containing "wayland". The live test is in shared/widgets/window_screen_guard.h.
bool is_wayland_session_for(const QString& xdg_session_type, const QString& wayland_display,
                            const std::optional<QString>& platform_name);

// Platform identifier for log lines ("linux", "darwin", "win32").
QString platform_identifier();

}  // namespace shared
