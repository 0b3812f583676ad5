/*
 * Raises a window at once, then arms a one-shot watcher that repeats the raise after a delay. The
 * watcher filters the application's events in between, and a top-level window shown meanwhile
 * cancels the repeat. It is a child of the raised window, so it and its timer die with that window
 * and the reference it holds cannot outlive it.
 */
#include "kestrava/ui/shell/window_forward.h"

#include "kestrava/app/app_logging.h"
#include "shared/app_logging.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace kestrava {
namespace {

// Watches the application's windows from the first call to the second: whether one other than
// the main window was shown meanwhile.
class LaterForward : public QObject {
public:
    LaterForward(QWidget& window, std::function<bool()> closing, int after_ms)
        : QObject(&window), window_(window), closing_(std::move(closing))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(after_ms, this, [this] {
            qApp->removeEventFilter(this);
            if (!other_shown_) {
                force_window_visible(window_, closing_());
            }
            deleteLater();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Child widgets get Show events too, hence the isWindow test; a tool tip is a window but
        // does not count.
        if (event->type() == QEvent::Show && watched != &window_ && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->isWindow() && widget->windowType() != Qt::ToolTip) {
                other_shown_ = true;
            }
        }
        // The base filter returns false, so the watched events still reach their targets.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    std::function<bool()> closing_;
    bool other_shown_ = false;
};

}  // namespace

void force_window_visible(QWidget& window, bool closing)
{
    try {
        if (closing) {
            return;
        }
        if (!window.isVisible()) {
            window.show();
        }
        // A minimized window can still count as visible, so this is tested separately from the
        // show above.
        if (window.isMinimized()) {
            window.showNormal();
        }
        window.raise();
        window.activateWindow();
    } catch (...) {
        // The entry's line, in the entry's log.
        static const auto log = get_logger("kestrava.main");
        shared::log_exception(log, "Failed forcing main window visible");
    }
}

void bring_window_forward(QWidget& window, const std::function<bool()>& closing, int again_after_ms)
{
    force_window_visible(window, closing());
    new LaterForward(window, closing, again_after_ms);
}

}  // namespace kestrava
