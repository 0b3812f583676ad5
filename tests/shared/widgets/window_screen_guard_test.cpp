/*
 * Checks that oversized or off-screen top-level windows are fitted into the available screen area,
 * first by calling the clamp directly and then through an application-wide event filter. SetUp
 * computes the area and the largest permitted size once per test, and the expectations are built
 * from those two, so the tests do not depend on a particular resolution. The session variables in
 * the environment are shared state: SetUp clears them, and tests that need Wayland set them for a
 * short stretch. Real widgets are created, so a QApplication must exist before the tests run.
 */
#include "shared/widgets/window_screen_guard.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

using shared::clamp_top_level_widget_to_screen;
using shared::WindowScreenGuard;

namespace {

// Works on whatever screen the platform offers (the offscreen platform's is 800 x 800 at (0, 0));
// `cap` is the largest size a window may keep there.
class ScreenGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable screen there is nothing to measure against; skipping in SetUp also
        // keeps the test body from running.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr || !screen->availableGeometry().isValid()) {
            GTEST_SKIP() << "no screen";
        }
        area = screen->availableGeometry();
        // A request far larger than a normal screen, with no minimum, comes back as the bound
        // itself. On 800 x 800 the width is 800 - 24 = 776.
        const auto b = shared::bounded_window_size({100000, 100000, 0, 0, area.width(), area.height()});
        cap = QSize(b.width, b.height);
        // A developer's own Wayland session would otherwise leak in and turn off the moves that
        // the position checks expect.
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
    }
    QRect area;
    QSize cap;
};

}  // namespace

TEST_F(ScreenGuardTest, ClampResizesAndMovesIntoTheArea)
{
    QWidget w;
    // The minimum exceeds the area too. Qt does not let a widget shrink below its minimum size, so
    // the minimum has to come down to the cap before the resize can take effect.
    w.setMinimumSize(area.width() + 50, area.height() + 50);
    w.resize(area.width() + 100, area.height() + 100);
    w.move(area.left() - 50, area.bottom() + 100);
    clamp_top_level_widget_to_screen(&w);
    EXPECT_EQ(w.minimumSize(), cap);
    EXPECT_EQ(w.size(), cap);
    // The window started left of and below the area, so it lands on the left edge with its bottom
    // on the area's bottom. The sum is used because QRect::bottom() is one less than top + height.
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(area.left(), area.top() + area.height() - cap.height()));

    QWidget fits;
    fits.resize(500, 400);
    fits.move(area.left() + 100, area.top() + 50);
    clamp_top_level_widget_to_screen(&fits);
    EXPECT_EQ(fits.size(), QSize(500, 400));
    // A window that already fits must not gain a minimum size as a side effect.
    EXPECT_EQ(fits.minimumSize(), QSize(0, 0));
    EXPECT_EQ(fits.pos(), QPoint(area.left() + 100, area.top() + 50));
}

TEST_F(ScreenGuardTest, ClampLeavesChildrenMaximisedAndNullAlone)
{
    clamp_top_level_widget_to_screen(nullptr);
    QWidget parent;
    auto* child = new QWidget(&parent);
    child->resize(2000, 2000);
    // A child's geometry is relative to its parent, so screen limits do not apply to it.
    clamp_top_level_widget_to_screen(child);
    EXPECT_EQ(child->size(), QSize(2000, 2000));

    QWidget maxed;
    maxed.resize(2000, 1500);
    // The state is set without showing the widget, so the size stays at 2000 x 1500 and any change
    // would come from the clamp.
    maxed.setWindowState(Qt::WindowMaximized);
    clamp_top_level_widget_to_screen(&maxed);
    EXPECT_EQ(maxed.size(), QSize(2000, 1500));
}

TEST_F(ScreenGuardTest, WaylandResizesWithoutMoving)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    QWidget w;
    w.resize(2000, 2000);
    // Under Wayland the size is still capped, but the off-screen position has to survive the call
    // unchanged.
    w.move(-300, -300);
    clamp_top_level_widget_to_screen(&w);
    qunsetenv("XDG_SESSION_TYPE");
    EXPECT_EQ(w.size(), cap);
    EXPECT_EQ(w.pos(), QPoint(-300, -300));
}

TEST_F(ScreenGuardTest, GuardClampsTrackedWindowsOnShowAndMove)
{
    WindowScreenGuard guard(nullptr, true);
    // A filter on the application object sees events of widgets created later, so none of the
    // windows below is registered by hand.
    qApp->installEventFilter(&guard);

    QWidget main_window;
    main_window.resize(area.width() * 2, area.height() * 2);
    main_window.show();
    // Checked straight after show() with no event processing between, so the clamp has to happen
    // while the show event is delivered.
    EXPECT_EQ(main_window.size(), cap);
    main_window.move(area.right(), area.bottom());
    // The correction after a move is looked for once pending events have run.
    QCoreApplication::processEvents();
    // The frame (decoration included) is what must fit.
    const QSize frame = main_window.frameGeometry().size();
    EXPECT_EQ(main_window.frameGeometry().topLeft(),
              QPoint(area.left() + area.width() - frame.width(), area.top() + area.height() - frame.height()));
    // The marker must not stay set after the clamp. An unset property also reads as false here.
    EXPECT_FALSE(main_window.property("_screen_guard_active").toBool());

    QDialog modeless;
    modeless.resize(area.width() * 2, area.height() * 2);
    modeless.show();
    EXPECT_EQ(modeless.size(), cap);

    QDialog modal;
    modal.setModal(true);
    modal.resize(area.width() * 2, area.height() * 2);
    modal.show();
    EXPECT_EQ(modal.size(), cap);
    modal.hide();

    QWidget opted_out;
    // Set before show(), because the show event is what triggers the clamp.
    opted_out.setProperty("_disable_window_screen_guard", true);
    opted_out.resize(area.width() * 2, area.height() * 2);
    opted_out.show();
    EXPECT_EQ(opted_out.size(), QSize(area.width() * 2, area.height() * 2));

    QWidget popup(nullptr, Qt::Popup);
    EXPECT_FALSE(WindowScreenGuard::is_trackable_window(&popup));
    QObject plain;
    EXPECT_FALSE(WindowScreenGuard::is_trackable_window(&plain));

    qApp->removeEventFilter(&guard);
}

TEST_F(ScreenGuardTest, DisabledGuardIsNotInstalled)
{
    qputenv("VT_ENABLE_WINDOW_SCREEN_GUARD", "off");
    // A disabled guard is still returned and parented to the application, but it does not filter:
    // the window shown below keeps twice the screen size. The variable is needed just during this
    // call.
    WindowScreenGuard* guard = shared::install_window_screen_guard(qApp);
    qunsetenv("VT_ENABLE_WINDOW_SCREEN_GUARD");
    ASSERT_NE(guard, nullptr);
    EXPECT_FALSE(guard->is_enabled());
    EXPECT_EQ(guard->parent(), qApp);
    QWidget w;
    w.resize(area.width() * 2, area.height() * 2);
    w.show();
    EXPECT_EQ(w.size(), QSize(area.width() * 2, area.height() * 2));
    // Deleted here, as its parent would otherwise keep it until the application ends.
    delete guard;
}

TEST_F(ScreenGuardTest, GuardEventSetFollowsWayland)
{
    EXPECT_EQ(WindowScreenGuard().allowed_events().size(), 4);
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // The event set is settled at construction: the variable is gone again before allowed_events()
    // is read, yet the Wayland set is still reported.
    WindowScreenGuard wayland;
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(wayland.allowed_events(), (QSet<QEvent::Type>{QEvent::Show, QEvent::WindowStateChange}));
}

TEST_F(ScreenGuardTest, AdaptiveGeometryForWidgetUsesTheScreen)
{
    QWidget w;
    shared::AdaptiveWidgetGeometryArgs a;
    a.scale = 1.5;
    a.base_width = 600;
    a.base_height = 500;
    a.min_width = 400;
    a.min_height = 300;
    shared::AdaptiveGeometryArgs expected;
    expected.scale = 1.5;
    expected.base_width = 600;
    expected.base_height = 500;
    expected.min_width = 400;
    expected.min_height = 300;
    // The widget variant takes no available size in its arguments; it must find the screen area
    // itself and then agree with the plain calculation.
    expected.available_width = area.width();
    expected.available_height = area.height();
    EXPECT_EQ(shared::adaptive_window_geometry_for_widget(&w, a), shared::adaptive_window_geometry(expected));
}

TEST_F(ScreenGuardTest, TableMinimumHeight)
{
    QTableView table;
    table.verticalHeader()->setDefaultSectionSize(30);
    const int header = table.horizontalHeader()->sizeHint().height();
    // The frame is drawn on both sides, hence twice its width.
    const int frame = 2 * table.frameWidth();
    EXPECT_EQ(shared::table_minimum_height_for_rows(&table, 10, 0), frame + header + 300);
    // The height is frame + header + rows x 30 + extra. Zero rows count as one and a negative
    // extra as none, giving 30; two rows with 7 extra give 67.
    EXPECT_EQ(shared::table_minimum_height_for_rows(&table, 0, -5), frame + header + 30);
    EXPECT_EQ(shared::table_minimum_height_for_rows(&table, 2, 7), frame + header + 67);
}
