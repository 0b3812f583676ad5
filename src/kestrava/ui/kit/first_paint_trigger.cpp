/*
 * Runs a callback once per arming, from whichever comes first of a watched widget's paint, a check
 * for an invisible widget and a time limit. Each of these queues a timer carrying the arming's
 * number, and fire() runs the work just while that arming is current.
 */
#include "kestrava/ui/kit/first_paint_trigger.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace kestrava {

FirstPaintTrigger::FirstPaintTrigger(QWidget* watched, std::function<void()> run, QObject* parent)
    : QObject(parent), watched_(watched), run_(std::move(run))
{}

void FirstPaintTrigger::arm()
{
    if (pending_ || watched_ == nullptr) {
        return;
    }
    pending_ = true;
    const quint64 arming = ++armed_;
    watched_->installEventFilter(this);
    QTimer::singleShot(0, this, [this, arming] {
        if (arming == armed_ && (watched_ == nullptr || !watched_->isVisible())) {
            fire();
        }
    });
    QTimer::singleShot(1000, this, [this, arming] {
        if (arming == armed_) {
            fire();
        }
    });
}

void FirstPaintTrigger::cancel()
{
    if (!pending_) {
        return;
    }
    pending_ = false;
    // Makes timers already queued stale: those armed as 1 find 2 here, and the next arm() uses 3.
    ++armed_;
    if (watched_ != nullptr) {
        watched_->removeEventFilter(this);
    }
}

void FirstPaintTrigger::fire()
{
    if (!pending_) {
        return;
    }
    // Disarmed before the work runs, so the work may call arm() again.
    cancel();
    run_();
}

bool FirstPaintTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (pending_ && watched == watched_ && event->type() == QEvent::Paint) {
        // After this paint pass, not inside it.
        QTimer::singleShot(0, this, [this, arming = armed_] {
            if (arming == armed_) {
                fire();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrava
