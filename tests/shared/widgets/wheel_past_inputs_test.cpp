#include "shared/widgets/wheel_past_inputs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/event_pump.h"

namespace {

// One notch of the wheel turned up over `w`; whether `w` took it.
bool turn_wheel_up(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    return wheel.isAccepted();
}

}  // namespace

TEST(WheelPastInputs, AnUnfocusedInputLeavesTheWheelToThePageAndAFocusedOneTakesIt)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* edit = new QLineEdit(&page);  // holds the keyboard focus first
    layout->addWidget(edit);
    auto* spin = new QSpinBox(&page);
    spin->setRange(0, 100);
    spin->setValue(5);
    auto* combo = new QComboBox(&page);
    combo->addItems({"one", "two", "three"});
    combo->setCurrentIndex(1);
    layout->addWidget(spin);
    layout->addWidget(combo);
    common::pass_wheel_past_unfocused_inputs(&page);
    page.show();
    page.activateWindow();
    edit->setFocus();
    test_support::pump_for(50);

    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(turn_wheel_up(spin));
    EXPECT_FALSE(turn_wheel_up(combo));
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(combo->currentIndex(), 1);

    spin->setFocus();
    test_support::pump_for(20);
    if (!spin->hasFocus()) {
        GTEST_SKIP() << "this platform gives no keyboard focus to the window";
    }
    EXPECT_TRUE(turn_wheel_up(spin));
    EXPECT_EQ(spin->value(), 6);
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST(WheelPastInputs, NoRootIsNoHarm)
{
    common::pass_wheel_past_unfocused_inputs(nullptr);
}
