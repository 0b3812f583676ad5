#include "shared/widgets/held_key_guard.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace shared {
namespace {

bool is_held_return(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

// Watches the button and the window it is in; the window is looked up again whenever the button
// moves or is shown, as a button is often made before it is placed in its dialog.
class HeldReturnFilter : public QObject {
public:
    explicit HeldReturnFilter(QAbstractButton* button) : QObject(button), button_(button)
    {
        button->installEventFilter(this);
        watch_window();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
            watch_window();
        }
        if (is_held_return(event)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    void watch_window()
    {
        QWidget* window = button_->window();
        if (window == button_ || window == window_) {
            return;
        }
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        window_->installEventFilter(this);
    }

    QAbstractButton* button_;
    QPointer<QWidget> window_;
};

}  // namespace

void ignore_held_return(QAbstractButton* button)
{
    if (button) {
        new HeldReturnFilter(button);  // the button's child
    }
}

}  // namespace shared
