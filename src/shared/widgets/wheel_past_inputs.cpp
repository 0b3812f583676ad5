#include "shared/widgets/wheel_past_inputs.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace common {

namespace {

class UnfocusedWheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        auto* input = qobject_cast<QWidget*>(watched);
        if (input == nullptr || input->hasFocus()) {
            return false;
        }
        // Filtered but not accepted: the application hands the wheel on to the parents.
        event->ignore();
        return true;
    }
};

}  // namespace

void pass_wheel_past_unfocused_inputs(QWidget* root)
{
    if (root == nullptr) {
        return;
    }
    auto* filter = new UnfocusedWheelFilter(root);
    const auto guard = [filter](QWidget* input) {
        input->setFocusPolicy(Qt::StrongFocus);  // the wheel alone no longer focuses it
        input->installEventFilter(filter);
    };
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        guard(box);
    }
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        guard(box);
    }
}

}  // namespace common
