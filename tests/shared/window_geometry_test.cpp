/*
 * Pins the window arithmetic with plain numbers, so no screen or widget is needed. Sizes are
 * bounded first by the available area, origins are then pulled into it, and the adaptive variant
 * scales a base and minimum size before bounding them. The last two tests cover the text values
 * that switch the guard on and that identify a Wayland session.
 */
#include "shared/window_geometry.h"

#include <gtest/gtest.h>

using shared::AdaptiveGeometryArgs;
using shared::bounded_window_origin;
using shared::bounded_window_size;
using shared::WindowOrigin;
using shared::WindowSize;

TEST(WindowGeometry, BoundedSizeTable)
{
    // Arguments run width, height, minimum width, minimum height, available width, available
    // height; the result has the same first four. For 1920 x 1080 the caps equal 98 % and 94 %,
    // cut to whole pixels: 1881 and 1015.
    struct Case {
        const char* name;
        shared::BoundedSizeArgs args;
        WindowSize expected;
    };
    const Case cases[] = {
        // Caps on 800 x 600: the 24-pixel margin is tighter in width, the ratio in height.
        {"oversized window on 800x600", {2000, 2000, 0, 0, 800, 600}, {776, 564, 0, 0}},
        {"small screen keeps the 320 floor", {500, 400, 0, 0, 300, 200}, {320, 320, 0, 0}},
        {"minimum bounded too", {900, 700, 850, 650, 800, 600}, {776, 564, 776, 564}},
        {"fitting window unchanged", {500, 400, 0, 0, 800, 600}, {500, 400, 0, 0}},
        {"missing width takes the minimum", {std::nullopt, 400, 300, 0, 800, 600}, {300, 400, 300, 0}},
        {"large screen uses the ratio", {4000, 4000, 0, 0, 1920, 1080}, {1881, 1015, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bounded_window_size(c.args), c.expected);
    }
}

TEST(WindowGeometry, BoundedOriginTable)
{
    // Arguments run x, y, width, height, then the area's left, top, width and height. A y of 700
    // with height 400 on 600 becomes 600 - 400 = 200. When the window is wider than the area, the
    // left edge wins over the right one.
    struct Case {
        const char* name;
        shared::BoundedOriginArgs args;
        WindowOrigin expected;
    };
    const Case cases[] = {
        {"pulled back onto 800x600", {-50, 700, 600, 400, 0, 0, 800, 600}, {0, 200}},
        {"wider than the area lands left", {300, 10, 900, 400, 0, 0, 800, 600}, {0, 10}},
        {"second screen to the right", {700, 0, 600, 400, 800, 0, 800, 600}, {800, 0}},
        {"inside stays", {100, 50, 600, 400, 0, 0, 800, 600}, {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bounded_window_origin(c.args), c.expected);
    }
}

TEST(WindowGeometry, AdaptiveGeometry)
{
    // Just the scale varies, so differences between the results below come from it alone.
    auto args = [](std::optional<double> scale) {
        AdaptiveGeometryArgs a;
        a.scale = scale;
        a.base_width = 600;
        a.base_height = 500;
        a.min_width = 400;
        a.min_height = 300;
        a.available_width = 800;
        a.available_height = 600;
        return a;
    };
    EXPECT_EQ(shared::adaptive_window_geometry(args(1.0)), (WindowSize{600, 500, 400, 300}));
    // Scaling gives 900 x 750 with minimum 600 x 450, and all four numbers hit a bound: 768 and
    // 570 are 96 % and 95 % of 800 x 600, 576 and 408 are 72 % and 68 %.
    EXPECT_EQ(shared::adaptive_window_geometry(args(1.5)), (WindowSize{768, 570, 576, 408}));
    // Zero and a missing scale both act as 1.0, while a negative one is raised to a tenth: 600
    // becomes 60.
    EXPECT_EQ(shared::adaptive_window_geometry(args(0.0)), (WindowSize{600, 500, 400, 300}));
    EXPECT_EQ(shared::adaptive_window_geometry(args(std::nullopt)), (WindowSize{600, 500, 400, 300}));
    EXPECT_EQ(shared::adaptive_window_geometry(args(-1.0)), (WindowSize{60, 50, 40, 30}));
}

TEST(WindowGeometry, EnableSwitch)
{
    struct Case {
        std::optional<QString> value;
        bool enabled;
    };
    // Unset or blank means on. Text is trimmed and compared without case, and a word that is not
    // recognised, such as "enabled", switches the guard off.
    const Case cases[] = {
        {std::nullopt, true}, {"", true},   {"   ", true},  {" Yes ", true}, {"1", true},        {"TRUE", true},
        {"on", true},         {"0", false}, {"off", false}, {"no", false},   {"enabled", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>").toStdString());
        EXPECT_EQ(shared::window_guard_enabled_value(c.value), c.enabled);
    }
}

TEST(WindowGeometry, WaylandTest)
{
    // One of the three hints is enough: session type, display name or platform name. The session
    // type is trimmed and compared without case, and a display name of blanks does not count.
    EXPECT_TRUE(shared::is_wayland_session_for("Wayland ", "", QString("xcb")));
    EXPECT_TRUE(shared::is_wayland_session_for("x11", "wayland-0", QString("xcb")));
    EXPECT_TRUE(shared::is_wayland_session_for("", "", QString("wayland-egl")));
    EXPECT_FALSE(shared::is_wayland_session_for("", "", QString("xcb")));
    EXPECT_FALSE(shared::is_wayland_session_for("", "", QString("windows")));
    EXPECT_FALSE(shared::is_wayland_session_for("", "  ", std::nullopt));
}
