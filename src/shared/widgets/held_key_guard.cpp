#include "shared/widgets/held_key_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace shared {
namespace {

constexpr quint64 REPRESS_MS = 15;  // less than any hand takes between letting go and pressing

bool is_return(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The keyboard's last release, wherever it went: a field takes the release of a key whose press
// it hands on to its window, so the window alone would not see it. One filter for the application.
class KeyReleases : public QObject {
public:
    explicit KeyReleases(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

    static KeyReleases* instance()
    {
        static QPointer<KeyReleases> releases;
        if (!releases && QCoreApplication::instance() != nullptr) {
            releases = new KeyReleases(QCoreApplication::instance());
        }
        return releases;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            last_key_ = key->key();
            last_ms_ = key->timestamp();
        }
        return QObject::eventFilter(watched, event);
    }

    // Events made by a program rather than the window system carry no time: their flag says all.
    bool presses_again(const QKeyEvent* press) const
    {
        const quint64 at = press->timestamp();
        return at != 0 && last_ms_ != 0 && press->key() == last_key_ && at >= last_ms_ && at - last_ms_ <= REPRESS_MS;
    }

private:
    int last_key_ = 0;
    quint64 last_ms_ = 0;
};

// Watches the widget and, for a button, the window it is in; the window is looked up again
// whenever the button moves or is shown, as a button is often made before it is placed in its
// dialog. A link is never a window's default button: its window is left alone.
class HeldReturnFilter : public QObject {
public:
    explicit HeldReturnFilter(QWidget* widget)
        : QObject(widget), widget_(widget), button_(qobject_cast<QAbstractButton*>(widget) != nullptr)
    {
        widget->installEventFilter(this);
        watch_window();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
            watch_window();
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (does_work(key, watched == widget_) && is_held_key_repeat(key)) {
                event->accept();
                return true;
            }
        }
        return false;
    }

private:
    // A button clicks on Space too, on its release: a repeat that comes as a release and a fresh
    // press would click once for each. A text browser scrolls on Space, as long as it is held.
    bool does_work(const QKeyEvent* key, bool on_widget) const
    {
        return is_return(key) || (on_widget && button_ && key->key() == Qt::Key_Space);
    }

    void watch_window()
    {
        QWidget* window = widget_->window();
        if (!button_ || window == widget_ || window == window_) {
            return;
        }
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        window_->installEventFilter(this);
    }

    QWidget* widget_;
    const bool button_;
    QPointer<QWidget> window_;
};

}  // namespace

void note_key_releases()
{
    KeyReleases::instance();
}

bool is_held_key_repeat(const QKeyEvent* press)
{
    if (press->isAutoRepeat()) {
        return true;
    }
    const KeyReleases* releases = KeyReleases::instance();
    return releases != nullptr && releases->presses_again(press);
}

void ignore_held_return(QWidget* widget)
{
    if (widget) {
        note_key_releases();
        new HeldReturnFilter(widget);  // the widget's child
    }
}

}  // namespace shared
