#include "shared/widgets/held_key_guard.h"
#include "support/held_return.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog whose Ok saves (and leaves it open): a field, then the button box, whose Ok is the
// default button. The guard, when asked for, is set before the box is placed in the dialog, as
// dialogs often do.
struct SavingDialog {
    QDialog dialog;
    QLineEdit* field = new QLineEdit(&dialog);
    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    int saves = 0;

    explicit SavingDialog(bool guarded)
    {
        if (guarded) {
            shared::ignore_held_return(ok());
        }
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(buttons);
        QObject::connect(ok(), &QPushButton::clicked, [this] { ++saves; });
        dialog.show();
    }
    QPushButton* ok() const { return buttons->button(QDialogButtonBox::Ok); }

    // Return held down on `target`: its first press, then the keyboard's repeats.
    void hold_return(QWidget* target, int repeats = 3)
    {
        target->setFocus();
        for (int i = 0; i <= repeats; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), i > 0);
            QApplication::sendEvent(target, &press);
        }
    }
};

}  // namespace

TEST(IgnoreHeldReturn, OnlyTheFirstPressOfAHeldReturnClicks)
{
    struct Case {
        const char* what;
        bool guarded;
        bool on_button;  // else on the field, whose dialog clicks its default button
        int saves;
    };
    const Case cases[] = {
        {"on the focused button", true, true, 1},
        {"on a field", true, false, 1},
        {"on the focused button, unguarded", false, true, 4},  // what the guard is for
        {"on a field, unguarded", false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavingDialog d(c.guarded);
        ASSERT_TRUE(d.ok()->isDefault());
        d.hold_return(c.on_button ? static_cast<QWidget*>(d.ok()) : d.field);
        EXPECT_EQ(d.saves, c.saves);
        d.hold_return(d.field, 0);  // pressed again: one more
        EXPECT_EQ(d.saves, c.saves + 1);
    }
}

// On X a held key's repeats can arrive as a release and a fresh press, both stamped with the same
// time: they are repeats all the same. A hand's own release and press, a tenth of a second apart,
// click again.
TEST(IgnoreHeldReturn, RepeatsThatXHandsOverAsFreshPressesDoNotClick)
{
    for (const bool on_button : {true, false}) {
        SCOPED_TRACE(on_button ? "on the focused button" : "on a field");
        SavingDialog d(true);
        QWidget* target = on_button ? static_cast<QWidget*>(d.ok()) : d.field;
        test_support::hold_return_as_x_sends(target, 5, true, 100000);
        EXPECT_EQ(d.saves, 1);

        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        release.setTimestamp(200000);
        QApplication::sendEvent(target, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        press.setTimestamp(200120);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(d.saves, 2);
    }
    SavingDialog unguarded(false);
    test_support::hold_return_as_x_sends(unguarded.ok(), 5, true);
    EXPECT_EQ(unguarded.saves, 6);  // what the guard is for
}

// Space clicks a button on its release, so repeats that X hands over as releases and fresh presses
// clicked it once each; a guarded button clicks once. A text browser whose links are guarded
// still pages down for every repeat of a held Space.
TEST(IgnoreHeldReturn, AHeldSpaceClicksOnceAndStillScrollsAText)
{
    SavingDialog d(true);
    test_support::hold_key(d.ok(), Qt::Key_Space, test_support::HeldRepeats::AsXSends, 5);
    EXPECT_EQ(d.saves, 1);
    SavingDialog unguarded(false);
    test_support::hold_key(unguarded.ok(), Qt::Key_Space, test_support::HeldRepeats::AsXSends, 5);
    EXPECT_EQ(unguarded.saves, 6);  // what the guard is for

    QTextBrowser browser;
    shared::ignore_held_return(&browser);
    browser.setPlainText(QStringLiteral("line\n").repeated(400));
    browser.resize(300, 200);
    browser.show();
    QScrollBar* bar = browser.verticalScrollBar();
    for (const auto kind : {test_support::HeldRepeats::Flagged, test_support::HeldRepeats::AsXSends}) {
        bar->setValue(0);
        test_support::hold_key(&browser, Qt::Key_Space, kind, 3);
        EXPECT_EQ(bar->value(), 4 * bar->pageStep());
    }
}
