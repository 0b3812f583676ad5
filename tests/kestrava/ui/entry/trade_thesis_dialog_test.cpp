/*
 * Drives the trade thesis dialog from outside: a payload goes in at construction, fields are
 * changed through the accessors, and the payload, the summary text and the status label are read
 * back. The text tests turn on two states: a generated summary follows the fields, while a
 * hand-edited one stays as typed until it is regenerated. The remaining tests cover size,
 * scrolling and button icons. The last two change the style sheet of the application object, which
 * all tests in the process share, so they keep the old sheet and put it back.
 */
#include "kestrava/ui/entry/trade_thesis_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>

#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/settings/choice_buttons.h"

using kestrava::TradeThesisDialog;

namespace {

// The two texts of the status label: kAuto while the summary is generated, kCustom once it differs
// from the generated sentence. They are compared in full, so rewording them in the dialog means
// changing them here too.
const QString kAuto = QStringLiteral("Auto-updating from setup fields.");
const QString kCustom = QStringLiteral("Custom thesis text. Use Regenerate Text to rebuild it from the fields.");
const char* kDefaultSentence = "I am bullish on this setup over roughly 7-14 days.";

}  // namespace

TEST(TradeThesisDialog, DefaultsAndTheirPayload)
{
    TradeThesisDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Trade Thesis Builder"));
    EXPECT_EQ(d.summary_edit()->toPlainText().toStdString(), kDefaultSentence);
    EXPECT_EQ(d.summary_status_label()->text(), kAuto);
    EXPECT_TRUE(d.timeline_low_spin()->isEnabled());
    EXPECT_EQ(d.use_button()->text(), QStringLiteral("Use Thesis"));
    // Compared as one whole object, so a missing or an additional key fails as well as a changed
    // default.
    EXPECT_EQ(d.thesis_payload(), (Json{{"direction_label", "Bullish"},
                                        {"move_low", 0.0},
                                        {"move_high", 0.0},
                                        {"move_unit", "%"},
                                        {"timeline_mode", "range"},
                                        {"timeline_low_days", 7},
                                        {"timeline_high_days", 14},
                                        {"tags", Json::array()},
                                        {"note", ""},
                                        {"summary", kDefaultSentence}}));
}

TEST(TradeThesisDialog, LoadsPayloadsLeniently)
{
    // Most entries are off in their own way: an unknown direction and unit, a word and an array
    // where numbers belong, a mode spelled like a label, a tag with blanks around it, and a tag
    // and a key the dialog doesn't know.
    const Json stored = {{"direction_label", "sideways"},
                         {"move_low", "abc"},
                         {"move_high", Json::array({1})},
                         {"move_unit", "EUR"},
                         {"timeline_low_days", 30},
                         {"timeline_mode", "Long Hold"},
                         {"tags", {"breakout", " earnings ", "not_a_tag"}},
                         {"other", "dropped"}};
    TradeThesisDialog d(stored);
    EXPECT_EQ(d.direction_buttons()->current_value(), QStringLiteral("Bullish"));
    EXPECT_EQ(d.move_unit_buttons()->current_value(), QStringLiteral("%"));
    EXPECT_EQ(d.timeline_low_spin()->value(), 30);
    // The payload names no high end. The default of 14 would lie below the low end of 30, so 30 is
    // expected at both ends.
    EXPECT_EQ(d.timeline_high_spin()->value(), 30);
    EXPECT_EQ(d.timeline_mode_buttons()->current_value(), QStringLiteral("long_hold"));
    // A long hold has no day range, so its fields are disabled and the sentence leaves the days
    // out; the payload still carries the 30 days.
    EXPECT_FALSE(d.timeline_low_spin()->isEnabled());
    EXPECT_FALSE(d.timeline_high_label()->isEnabled());
    EXPECT_TRUE(d.tag_button("breakout")->isChecked());
    EXPECT_TRUE(d.tag_button("earnings")->isChecked());

    const Json out = d.thesis_payload();
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out["move_low"], 0.0);  // unconvertible: the default
    EXPECT_EQ(out["move_high"], 0.0);
    EXPECT_EQ(out["tags"], Json::array({"breakout", "earnings"}));
    EXPECT_EQ(out["timeline_low_days"], 30);
    EXPECT_FALSE(out.contains("other"));
    EXPECT_EQ(out["summary"], "I am bullish on this setup as a long-hold. Thesis tags: Breakout, Earnings.");
}

TEST(TradeThesisDialog, RoundTripsItsOwnPayloadInTheGeneratedState)
{
    TradeThesisDialog first;
    first.direction_buttons()->set_current_value(QStringLiteral("Bearish"));
    first.move_low_spin()->setValue(5);
    first.move_high_spin()->setValue(10);
    first.timeline_low_spin()->setValue(30);
    first.timeline_high_spin()->setValue(30);
    first.tag_button("hedge")->setChecked(true);
    first.note_edit()->setPlainText(QStringLiteral("Stop below 410."));
    const Json payload = first.thesis_payload();
    // Equal ends shorten to "the next 30 days", where 30 and 45 would read "roughly 30-45 days".
    // The note comes last, after the tags.
    EXPECT_EQ(payload["summary"], "I am bearish on this setup over the next 30 days, with an expected move of about "
                                  "5.00% to 10.00%. Thesis tags: Hedge. Stop below 410.");

    TradeThesisDialog second(payload);
    // The payload has no key for the edited state, so the second dialog can tell it only from the
    // stored summary, which here equals the sentence its fields generate.
    EXPECT_FALSE(second.summary_manually_edited());
    EXPECT_EQ(second.thesis_payload(), payload);
    second.timeline_high_spin()->setValue(45);  // generated state: the text follows
    EXPECT_TRUE(second.summary_edit()->toPlainText().contains(QStringLiteral("over roughly 30-45 days")));
}

TEST(TradeThesisDialog, HandEditsAreKeptUntilRegenerated)
{
    Json payload = {{"summary", "My own words."}, {"timeline_low_days", 10}, {"timeline_high_days", 5}};
    TradeThesisDialog d(payload);
    EXPECT_TRUE(d.summary_manually_edited());
    EXPECT_EQ(d.summary_status_label()->text(), kCustom);
    // Unlike a missing high end, a stored one below the low end is shown as it was stored.
    EXPECT_EQ(d.timeline_high_spin()->value(), 5);
    d.move_high_spin()->setValue(3);
    EXPECT_EQ(d.summary_edit()->toPlainText(), QStringLiteral("My own words."));
    // The payload puts the range in order where the field does not: with 10 and 5 in the fields,
    // the high end is written as 10.
    EXPECT_EQ(d.thesis_payload()["timeline_high_days"], 10);

    // Regenerating picks up the move set while the text was custom. With a low of 0 and a high of
    // 3 the sentence names one figure, 3.00%, and the days 10 and 5 read as "the next 10 days".
    d.regenerate_button()->click();
    EXPECT_FALSE(d.summary_manually_edited());
    EXPECT_EQ(d.summary_status_label()->text(), kAuto);
    EXPECT_EQ(
        d.summary_edit()->toPlainText(),
        QStringLiteral("I am bullish on this setup over the next 10 days, with an expected move of about 3.00%."));

    // Editing back to the generated sentence is no edit; clearing the text is one, yet the payload
    // still carries the generated sentence.
    d.summary_edit()->setPlainText(QStringLiteral("  ") + d.build_summary() + QStringLiteral("\n"));
    EXPECT_FALSE(d.summary_manually_edited());
    d.summary_edit()->clear();
    EXPECT_TRUE(d.summary_manually_edited());
    EXPECT_EQ(d.thesis_payload()["summary"], d.build_summary().toStdString());
}

TEST(TradeThesisDialog, FitsSmallScreensWithItsButtonsReachable)
{
    TradeThesisDialog d({{"tags", {"breakout"}}, {"note", "Earnings on the 30th."}});
    const QSize hint = d.minimumSizeHint();
    EXPECT_LE(hint.width(), 1024);
    EXPECT_LE(hint.height(), 600 - 40);  // room for the title bar
    d.resize(760, 560);
    d.show();
    EXPECT_TRUE(d.use_button()->isVisible());
    // Unset or empty, the variable leaves the test without any file output; a picture is saved
    // only on request.
    const QByteArray shots = qgetenv("KESTRAVA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        d.grab().save(QString::fromUtf8(shots) + QStringLiteral("/thesis-builder.png"));
    }
}

// Under the application style the builder opens at its UI size's width, and its form then needs no
// sideways scrolling: on a 1024-pixel screen at 1.0 and on a 1366-pixel one at 1.4.
TEST(TradeThesisDialog, FitsTheScreenWidthAtEachUiSize)
{
    const QString sheet_before = qApp->styleSheet();
    struct Case {
        double scale;
        int screen_width;
        int screen_height;
    };
    const Case cases[] = {{1.0, 1024, 600}, {1.4, 1366, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The style goes on before the dialog is built, and the dialog gets the same scale, so
        // that fonts and the dialog's own sizes match.
        kestrava::apply_app_style(qApp, shared::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        TradeThesisDialog dialog(Json::object(), nullptr, c.scale);
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // What the dialog asks for before any screen clamps it: the form's whole width.
        const int wanted = dialog.preferred_size().width();
        EXPECT_GE(wanted, scroll->widget()->minimumSizeHint().width());
        // Given that width (or the screen's, when less), nothing scrolls sideways.
        const int width = std::min(wanted, c.screen_width * 96 / 100);
        // In whole pixels, the 1024 by 600 screen allows at most 983 by 540, and the 1366 by 768
        // one 1311 by 691.
        dialog.resize(width, c.screen_height * 9 / 10);
        dialog.show();
        // Lets the pending layout and show events run first; before that the scroll bar's
        // visibility says nothing about the final width.
        QApplication::processEvents();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
            << width << " < " << scroll->widget()->minimumSizeHint().width();
        EXPECT_LE(dialog.minimumSizeHint().width(), c.screen_width * 96 / 100);
    }
    qApp->setStyleSheet(sheet_before);
}

TEST(TradeThesisDialog, ButtonsCarryNoStyleIcon)
{
    const QString sheet_before = qApp->styleSheet();
    // Asks for icons through the sheet, so the check doesn't depend on whether the platform's
    // style would draw them.
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    TradeThesisDialog d;
    // Put back before the first assertion, since a failed ASSERT leaves the test at once.
    qApp->setStyleSheet(sheet_before);
    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    // The loop below would pass on an empty box, so the number of buttons is checked first.
    ASSERT_EQ(box->buttons().size(), 2);
    for (QAbstractButton* button : box->buttons()) {
        // The style's icon is drawn dark and vanishes on the dark themes.
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
}
