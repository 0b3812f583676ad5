#pragma once
// Keeps top-level windows inside the available area of their screen: the clamp, and an
// application-wide event filter that applies it on show, resize, move and window-state changes.
// Main windows and dialogs, modal or not, are kept in; tool tips, pop-ups and opted-out windows
// are left alone.
#include "shared/window_geometry.h"

#include <QEvent>
#include <QObject>
#include <QSet>
#include <QSize>

class QApplication;
class QScreen;
class QTableView;
class QWidget;

namespace shared {

// Live Wayland test over the environment and the running application's platform name.
bool is_wayland_session();

// The screen a widget belongs to: its own, else the one under its frame's centre, else the primary.
QScreen* target_widget_screen(const QWidget* widget);

// Resizes (and outside Wayland moves) a top-level window into its screen's available area.
// Maximised and full-screen windows, child widgets and null are left unchanged.
void clamp_top_level_widget_to_screen(QWidget* widget);

// The clamp's first half: the size and least size held inside the screen's available area, the
// place left alone. False when the clamp leaves the window unchanged (see above) or finds no screen.
bool clamp_top_level_widget_size(QWidget* widget);

// Sizes a top-level window for the UI scale: its design size, and its least size when one is
// given, times `scale` as the style sheet scales its lengths (scaled_px), then held inside its
// screen by the clamp's bounds. Every window that grows with the UI size opens by this one rule.
// A window not yet shown keeps its place, so a dialog still opens centred over its parent (the
// screen guard keeps it inside the screen when it shows).
void size_window_for_scale(QWidget* window, QSize design, double scale, QSize design_minimum = QSize());

struct AdaptiveWidgetGeometryArgs {
    std::optional<double> scale;
    int base_width = 0;
    int base_height = 0;
    int min_width = 0;
    int min_height = 0;
    int fallback_width = 1600;
    int fallback_height = 900;
    double max_width_ratio = 0.96;
    double max_height_ratio = 0.95;
    double min_width_ratio = 0.72;
    double min_height_ratio = 0.68;
};
WindowSize adaptive_window_geometry_for_widget(const QWidget* widget, const AdaptiveWidgetGeometryArgs& a);

// Height that shows `visible_rows` rows of a table with its header and frame.
int table_minimum_height_for_rows(const QTableView* table, int visible_rows = 10, int extra_padding = 0);

class WindowScreenGuard : public QObject {
    Q_OBJECT
public:
    explicit WindowScreenGuard(QObject* parent = nullptr, bool enabled = true);

    bool is_enabled() const { return enabled_; }
    const QSet<QEvent::Type>& allowed_events() const { return allowed_events_; }
    static bool is_trackable_window(QObject* obj);

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool enabled_;
    QSet<QEvent::Type> allowed_events_;
};

// Creates a guard owned by `app`; when VT_ENABLE_WINDOW_SCREEN_GUARD allows it, the guard becomes
// the application's event filter, otherwise one info line says it is disabled.
WindowScreenGuard* install_window_screen_guard(QApplication* app);

}  // namespace shared
