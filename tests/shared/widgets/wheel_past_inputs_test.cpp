/*
 * Sends made-up wheel turns to spin boxes and combo boxes and checks whether the input takes the
 * turn or leaves it. A covered input must ignore the wheel until it has the keyboard focus, also
 * when it joins the page after the call. Inputs outside the covered root, or after a call with a
 * null root, must keep Qt's own behaviour. In all three tests a line edit is given the focus
 * first, so the inputs start without it.
 */
#include "shared/widgets/wheel_past_inputs.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>

#include "support/event_pump.h"

namespace {

// One notch of the wheel turned up over `w`; whether `w` took it.
bool turn_wheel_up(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // An angle of 120 is one notch, 15 degrees in eighths of a degree. QApplication offers a wheel
    // that `w` ignores to its parents, but those are plain widgets that ignore it too, so
    // acceptance speaks for `w` alone.
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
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
    // Turning up moves a combo box towards its first entry, so starting at 1 leaves room for an
    // unwanted step to show.
    combo->setCurrentIndex(1);
    layout->addWidget(spin);
    layout->addWidget(combo);
    shared::pass_wheel_past_unfocused_inputs(&page);
    page.show();
    page.activateWindow();
    edit->setFocus();
    test_support::pump_for(50);

    // StrongFocus takes focus by Tab and click but not by wheel; with Qt's WheelFocus a turn over
    // the input could focus it.
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(turn_wheel_up(spin));
    EXPECT_FALSE(turn_wheel_up(combo));
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(combo->currentIndex(), 1);

    spin->setFocus();
    test_support::pump_for(20);
    // Stands after the unfocused checks, so those count even on a platform where the rest is
    // skipped.
    if (!spin->hasFocus()) {
        GTEST_SKIP() << "this platform gives no keyboard focus to the window";
    }
    EXPECT_TRUE(turn_wheel_up(spin));
    EXPECT_EQ(spin->value(), 6);
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST(WheelPastInputs, InputsAddedLaterAreCoveredAndThoseOutsideTheRootAreNot)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* page = new QWidget(&window);
    auto* page_layout = new QVBoxLayout(page);
    auto* outside = new QSpinBox(&window);
    outside->setRange(0, 100);
    outside->setValue(5);
    layout->addWidget(edit);
    layout->addWidget(page);
    layout->addWidget(outside);
    shared::pass_wheel_past_unfocused_inputs(page);
    window.show();

    // A card with its own inputs, built after the call as the add buttons of the forms do.
    auto* card = new QWidget();
    auto* card_layout = new QVBoxLayout(card);
    auto* price = new QDoubleSpinBox(card);
    price->setValue(5.0);
    auto* side = new QComboBox(card);
    side->addItems({"buy", "sell"});
    card_layout->addWidget(price);
    card_layout->addWidget(side);
    // Only here does the card get a parent, with both inputs already inside it, so the covering
    // must reach a whole subtree that joins at once.
    page_layout->addWidget(card);
    window.activateWindow();
    edit->setFocus();
    test_support::pump_for(50);

    EXPECT_EQ(price->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(side->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(turn_wheel_up(price));
    EXPECT_FALSE(turn_wheel_up(side));
    EXPECT_EQ(price->value(), 5.0);
    EXPECT_EQ(side->currentIndex(), 0);
    // Outside the covered page the toolkit's own behaviour stays.
    EXPECT_EQ(outside->focusPolicy(), Qt::WheelFocus);
    // Taken without focus: 5 becomes 6, in contrast to the two covered inputs above.
    EXPECT_TRUE(turn_wheel_up(outside));
    EXPECT_EQ(outside->value(), 6);
}

// A null root covers nothing: inputs shown before and after the call keep the toolkit's own
// wheel behaviour, and a wheel turn over an unfocused one changes its value.
TEST(WheelPastInputs, NoRootIsNoHarm)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* before = new QSpinBox(&window);
    before->setRange(0, 100);
    before->setValue(5);
    layout->addWidget(edit);
    layout->addWidget(before);
    window.show();
    window.activateWindow();
    edit->setFocus();
    test_support::pump_for(50);

    shared::pass_wheel_past_unfocused_inputs(nullptr);
    auto* after = new QComboBox(&window);
    after->addItems({"one", "two", "three"});
    after->setCurrentIndex(1);
    layout->addWidget(after);
    test_support::pump_for(50);

    for (QWidget* input : std::initializer_list<QWidget*>{before, after}) {
        SCOPED_TRACE(input->metaObject()->className());
        EXPECT_EQ(input->focusPolicy(), Qt::WheelFocus);
        EXPECT_FALSE(input->hasFocus());
        EXPECT_TRUE(turn_wheel_up(input));
    }
    // One notch up raises the spin box from 5 to 6 but takes the combo box back from entry 1 to 0.
    EXPECT_EQ(before->value(), 6);
    EXPECT_EQ(after->currentIndex(), 0);
}
