#pragma once
// Work a window starts on opening (its open-time refresh), held until a widget has first painted
// what the user waits for: starting workers and listing records would otherwise come before that
// paint. Once armed it runs once, on the turn of the event loop after the widget's paint; on the
// next turn when the widget is not visible by then (never shown, or on a page not in view); and
// one second after arming at the latest, should the paint never come.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kestrava {

class FirstPaintTrigger : public QObject {
public:
    FirstPaintTrigger(QWidget* watched, std::function<void()> run, QObject* parent);

    void arm();
    // Drops the work, as when it has been started by other means or the window closes.
    void cancel();
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();

    QPointer<QWidget> watched_;
    std::function<void()> run_;
    bool pending_ = false;
    quint64 armed_ = 0;  // tells a timer of an earlier arming from the current one's
};

}  // namespace kestrava
