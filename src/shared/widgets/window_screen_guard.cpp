/*
 * Keeps top-level windows within the available area of their screen and works out sizes for
 * windows and tables. An application-wide event filter picks out the windows to guard and hands
 * each to the clamp, which first bounds the size and then, outside Wayland, the position. Code
 * that opens a window can use the sizing half alone, before the window is shown. The arithmetic is
 * left to helpers that take plain numbers; the code here reads the widget and screen state and
 * applies the result.
 */
#include "shared/widgets/window_screen_guard.h"

#include "shared/app_logging.h"
#include "shared/app_style.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace shared {

namespace {

// Set on a window while its clamp runs, so that the events the clamp causes do not start another.
const char* const GUARD_ACTIVE_PROPERTY = "_screen_guard_active";
// A window carrying this property as true is left alone; it is read at each event, so it may be
// set or cleared at any time.
const char* const GUARD_DISABLED_PROPERTY = "_disable_window_screen_guard";

std::shared_ptr<spdlog::logger> guard_log()
{
    return get_logger("common.window_geometry");
}

}  // namespace

// Before an application object exists there is no platform name to ask for: the optional stays
// empty and only the two environment variables carry information.
bool is_wayland_session()
{
    std::optional<QString> platform;
    if (QGuiApplication::instance() != nullptr) {
        platform = QGuiApplication::platformName();
    }
    return is_wayland_session_for(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                                  platform);
}

// Can still return null when no screen is connected, so callers check the result.
QScreen* target_widget_screen(const QWidget* widget)
{
    if (widget == nullptr) {
        return QGuiApplication::primaryScreen();
    }
    if (QScreen* own = widget->screen()) {
        return own;
    }
    if (QScreen* at = QGuiApplication::screenAt(widget->frameGeometry().center())) {
        return at;
    }
    return QGuiApplication::primaryScreen();
}

// True means the window was measured against a valid screen, not that its size changed.
bool clamp_top_level_widget_size(QWidget* widget)
{
    if (widget == nullptr || !widget->isWindow()) {
        return false;
    }
    if (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return false;
    }
    QScreen* screen = target_widget_screen(widget);
    if (screen == nullptr) {
        return false;
    }
    const QRect area = screen->availableGeometry();
    if (!area.isValid()) {
        return false;
    }
    const WindowSize bounded = bounded_window_size({widget->width(), widget->height(), widget->minimumWidth(),
                                                    widget->minimumHeight(), area.width(), area.height()});
    // The minimum goes first because resize() cannot go below it: with a minimum width of 1200, a
    // resize to 1000 would leave the window at 1200.
    if (widget->minimumWidth() != bounded.min_width || widget->minimumHeight() != bounded.min_height) {
        widget->setMinimumSize(bounded.min_width, bounded.min_height);
    }
    if (widget->width() != bounded.width || widget->height() != bounded.height) {
        widget->resize(bounded.width, bounded.height);
    }
    return true;
}

void clamp_top_level_widget_to_screen(QWidget* widget)
{
    if (!clamp_top_level_widget_size(widget)) {
        return;
    }
    if (is_wayland_session()) {
        return;  // Wayland windows may be resized but never positioned by the client.
    }
    // The clamp above returned true, so a screen exists here. The frame is read after the resize,
    // and includes the title bar, as move() positions the frame and not the contents.
    const QRect area = target_widget_screen(widget)->availableGeometry();
    const QRect frame = widget->frameGeometry();
    const WindowOrigin origin = bounded_window_origin(
        {frame.x(), frame.y(), frame.width(), frame.height(), area.left(), area.top(), area.width(), area.height()});
    if (frame.x() != origin.x || frame.y() != origin.y) {
        widget->move(origin.x, origin.y);
    }
}

void size_window_for_scale(QWidget* window, QSize design, double scale, QSize design_minimum)
{
    if (window == nullptr) {
        return;
    }
    // A default QSize is -1 by -1 and so not valid: the window then keeps the minimum it has.
    if (design_minimum.isValid()) {
        window->setMinimumSize(scaled_px(design_minimum.width(), scale), scaled_px(design_minimum.height(), scale));
    }
    window->resize(scaled_px(design.width(), scale), scaled_px(design.height(), scale));
    clamp_top_level_widget_size(window);
}

WindowSize adaptive_window_geometry_for_widget(const QWidget* widget, const AdaptiveWidgetGeometryArgs& a)
{
    QScreen* screen = widget != nullptr ? target_widget_screen(widget) : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // The fallback size counts only when neither the widget's screen nor the primary one gives a
    // valid area.
    int avail_w = a.fallback_width;
    int avail_h = a.fallback_height;
    if (screen != nullptr && screen->availableGeometry().isValid()) {
        avail_w = screen->availableGeometry().width();
        avail_h = screen->availableGeometry().height();
    }
    AdaptiveGeometryArgs args;
    args.scale = a.scale;
    args.base_width = a.base_width;
    args.base_height = a.base_height;
    args.min_width = a.min_width;
    args.min_height = a.min_height;
    args.available_width = avail_w;
    args.available_height = avail_h;
    args.max_width_ratio = a.max_width_ratio;
    args.max_height_ratio = a.max_height_ratio;
    args.min_width_ratio = a.min_width_ratio;
    args.min_height_ratio = a.min_height_ratio;
    return adaptive_window_geometry(args);
}

// The table must not be null. With a frame of 1, a header of 24, five rows of 30 and a padding of
// 4, the result is 2 + 24 + 150 + 4 = 180. Zero or negative rows count as one, and negative
// padding as none.
int table_minimum_height_for_rows(const QTableView* table, int visible_rows, int extra_padding)
{
    const int rows = std::max(1, visible_rows);
    int row_height = table->verticalHeader() ? table->verticalHeader()->defaultSectionSize() : 0;
    if (row_height <= 0) {
        row_height = std::max(MIN_DIMENSION_PX / 12, table->fontMetrics().height() + 8);
    }
    const int header_height = table->horizontalHeader() ? table->horizontalHeader()->sizeHint().height() : 0;
    const int frame_height = 2 * table->frameWidth();
    return frame_height + header_height + row_height * rows + std::max(0, extra_padding);
}

WindowScreenGuard::WindowScreenGuard(QObject* parent, bool enabled) : QObject(parent), enabled_(enabled)
{
    // The session type is read once, here; later changes do not alter the events watched.
    if (is_wayland_session()) {
        allowed_events_ = {QEvent::Show, QEvent::WindowStateChange};
    } else {
        allowed_events_ = {QEvent::Show, QEvent::Resize, QEvent::Move, QEvent::WindowStateChange};
    }
}

bool WindowScreenGuard::is_trackable_window(QObject* obj)
{
    auto* widget = qobject_cast<QWidget*>(obj);
    if (widget == nullptr || !widget->isWindow()) {
        return false;
    }
    if (widget->property(GUARD_DISABLED_PROPERTY).toBool()) {
        return false;
    }
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::ToolTip || type == Qt::Popup) {
        return false;
    }
    // Modal dialogs too: a modal window whose buttons lie off-screen cannot even be closed.
    return true;
}

// Returns false on every path, so the window still receives the event, after the clamp has run.
bool WindowScreenGuard::eventFilter(QObject* obj, QEvent* event)
{
    if (!enabled_ || event == nullptr || !allowed_events_.contains(event->type())) {
        return false;
    }
    if (!is_trackable_window(obj)) {
        return false;
    }
    if (obj->property(GUARD_ACTIVE_PROPERTY).toBool()) {
        return false;  // the clamp's own resize and move come back here
    }
    // Resizing and moving run the window's own handlers at once, and those may delete it; the
    // QPointer then turns null and the flag is not written to a dead object.
    QPointer<QObject> guarded(obj);
    obj->setProperty(GUARD_ACTIVE_PROPERTY, true);
    try {
        clamp_top_level_widget_to_screen(qobject_cast<QWidget*>(obj));
    } catch (const std::exception& e) {
        guard_log()->debug("WindowScreenGuard clamp failed for {}: {}", obj->metaObject()->className(), e.what());
    }
    if (guarded) {
        guarded->setProperty(GUARD_ACTIVE_PROPERTY, false);
    }
    return false;
}

// Returns a guard even when disabled, but then no filter is installed and it does nothing. The
// application owns it as its parent; with a null `app` it has no parent and watches nothing.
WindowScreenGuard* install_window_screen_guard(QApplication* app)
{
    const bool enabled = window_guard_enabled();
    auto* guard = new WindowScreenGuard(app, enabled);
    if (enabled) {
        if (app != nullptr) {
            app->installEventFilter(guard);
        }
    } else {
        guard_log()->info("Window screen guard disabled (platform={}). Set VT_ENABLE_WINDOW_SCREEN_GUARD=1 to "
                          "enable.",
                          platform_identifier().toStdString());
    }
    return guard;
}

}  // namespace shared
