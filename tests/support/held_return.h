#pragma once
// Return held down, as the keyboard repeats it. A dialog opened by the press of a held key gets
// only its repeats; QApplication::sendEvent passes a key press on to the parents until one takes
// it, as a real one is, so a press on a field reaches the dialog, which clicks its default button.
// Include as "support/held_return.h".
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace test_support {

// Sends `first` (a fresh press) and then `repeats` repeated presses of Return to `target`.
inline void hold_return(QWidget* target, int repeats = 3, bool first = false)
{
    target->setFocus();
    for (int i = first ? -1 : 0; i < repeats; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), i >= 0);
        QApplication::sendEvent(target, &press);
    }
}

// Return held down as X hands it over when Qt misses the pairing of its repeats: after the first
// press (sent when `first`), each repeat comes as a release and a press with the same time stamp
// and no repeat flag, 40 ms after the one before. Events of the window system carry its time;
// these start at `from_ms`.
inline void hold_return_as_x_sends(QWidget* target, int repeats = 3, bool first = false, quint64 from_ms = 100000)
{
    target->setFocus();
    quint64 at = from_ms;
    const auto send = [&](QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        key.setTimestamp(at);
        QApplication::sendEvent(target, &key);
    };
    if (first) {
        send(QEvent::KeyPress);
    }
    for (int i = 0; i < repeats; ++i) {
        at += 40;
        send(QEvent::KeyRelease);
        send(QEvent::KeyPress);
    }
}

// The two ways a held key's repeats arrive: flagged as repeats, or as X hands them over when Qt
// misses the pairing, each a release and a fresh press of the same time stamp.
enum class HeldRepeats { Flagged, AsXSends };

// `key` (Return, Enter or Space) pressed on `target`, held for `repeats` repeats 40 ms apart and
// let go. Flagged repeats come as X pairs them, a release and a press both flagged. Each hold
// starts a second after the last one ended, so one hold's release never passes for a repeat of
// the next one's press.
inline void hold_key(QWidget* target, Qt::Key key, HeldRepeats kind, int repeats = 5)
{
    static quint64 clock = 500000;
    target->setFocus();
    quint64 at = clock;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    const auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
        event.setTimestamp(at);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        at += 40;
        send(QEvent::KeyRelease, kind == HeldRepeats::Flagged);
        send(QEvent::KeyPress, kind == HeldRepeats::Flagged);
    }
    at += 40;
    send(QEvent::KeyRelease, false);
    clock = at + 1000;
}

// How often `button` is clicked by repeats of Return held on it (focused) and then on `field`.
inline int clicks_from_held_return(QAbstractButton* button, QWidget* field)
{
    int clicks = 0;
    const QMetaObject::Connection counting =
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    hold_return(button);
    if (field) {
        hold_return(field);
    }
    QObject::disconnect(counting);
    return clicks;
}

}  // namespace test_support
