#include "shared/widgets/wheel_past_inputs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace shared {

namespace {

// Set on each covered root; inputs below it follow the rule wherever and whenever they are added.
constexpr char COVERED_PROPERTY[] = "passesWheelPastInputs";

bool is_input(const QObject* object)
{
    return qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
           qobject_cast<const QComboBox*>(object) != nullptr;
}

bool is_covered(const QWidget* input)
{
    for (const QWidget* w = input->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (w->property(COVERED_PROPERTY).toBool()) {
            return true;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return false;
}

void guard(QWidget* input)
{
    // A wheel turn alone would otherwise focus the input first and so let it take the turn.
    if (input->focusPolicy() == Qt::WheelFocus) {
        input->setFocusPolicy(Qt::StrongFocus);
    }
}

// One filter on the application: it sees inputs added to a covered page after the call too.
class UnfocusedWheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Show) || !is_input(watched)) {
            return false;
        }
        auto* input = static_cast<QWidget*>(watched);
        if (!is_covered(input)) {
            return false;
        }
        if (type == QEvent::Show) {
            // Shown before the user can reach it, so before any wheel turn over it.
            guard(input);
            return false;
        }
        if (input->hasFocus()) {
            return false;
        }
        // Filtered but not accepted: the application hands the wheel on to the parents.
        event->ignore();
        return true;
    }
};

void install_filter_once()
{
    static QPointer<UnfocusedWheelFilter> filter;
    if (filter == nullptr && qApp != nullptr) {
        filter = new UnfocusedWheelFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

}  // namespace

void pass_wheel_past_unfocused_inputs(QWidget* root)
{
    if (root == nullptr) {
        return;
    }
    install_filter_once();
    root->setProperty(COVERED_PROPERTY, true);
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        guard(box);
    }
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        guard(box);
    }
}

}  // namespace shared
