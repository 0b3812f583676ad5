#pragma once
// A mouse wheel turn delivered as the application delivers a real one: to the widget under the
// point, then on to its parents until one takes it or one keeps mouse events from its parents. Sending the event straight to a widget stops
// at that widget, so a page behind it would never see the turn. Include as "support/wheel_turn.h".
#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace test_support {

// One notch (positive `notches` away from the user, as "up") over the middle of `target`; the
// widget that took the turn, or nullptr when none did.
inline QWidget* turn_wheel_over(QWidget* target, int notches)
{
    QWidget* window = target->window();
    const QPoint in_window = target->mapTo(window, target->rect().center());
    QWidget* w = window->childAt(in_window);
    if (w == nullptr) {
        w = window;
    }
    const QPoint global = window->mapToGlobal(in_window);
    for (; w != nullptr; w = w->parentWidget()) {
        const QPointF local = w->mapFromGlobal(global);
        QWheelEvent wheel(local, QPointF(global), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted()) {
            return w;
        }
        if (w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) {
            break;
        }
    }
    return nullptr;
}

}  // namespace test_support
