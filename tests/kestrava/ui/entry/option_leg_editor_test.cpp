/*
 * Exercises the card that edits one option leg. A record or a contract from the chain goes in, and
 * the summary line, the fields and to_record() are read back; further tests cover how the
 * expiration text and its date picker stay in step, and the colours and sizes taken from the theme
 * and scale. Most cards are examined without being shown, so these tests rely on state and size
 * hints; the last test shows its card because it needs real widths under the application style.
 */
#include "kestrava/ui/entry/option_leg_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "support/option_leg_record.h"

using kestrava::OptionLegEditor;
using trade::OptionLegRecord;

using test_support::option_leg;

namespace {

// Settings that differ from the defaults just in theme and scale, the two values these tests vary.
shared::UiSettings ui(const char* theme = "dark_graphite", double scale = 1.0)
{
    shared::UiSettings s;
    s.theme = QString::fromLatin1(theme);
    s.scale = scale;
    return s;
}

}  // namespace

TEST(OptionLegEditor, SummaryLines)
{
    struct Case {
        // Without a record the card starts empty, and the summary puts question marks where strike
        // and expiration are missing.
        std::optional<OptionLegRecord> leg;
        const char* expected;
    };
    // The amount is price x 100 x contracts: 2.50 x 100 x 2 = $500.00, a debit for a buy and a
    // credit for a sell. It uses the unrounded price, so 2.3456 shows as 2.35 but gives $234.56,
    // not $235.00. Side and right ignore case, the unknown side "short" falls back to Buy, and 0
    // contracts become 1. With no entry price both price and amount are left out.
    const Case cases[] = {
        {std::nullopt, "Buy 1 Call strike? exp expiration?"},
        {option_leg("buy", 2, "call", 150, "2025-01-17", 2.5), "Buy 2 Call 150 exp 2025-01-17 @ 2.50 | $500.00 debit"},
        {option_leg("sell", 1, "put", 95, "2025-01-17", 1.2), "Sell 1 Put 95 exp 2025-01-17 @ 1.20 | $120.00 credit"},
        {option_leg("SELL", 1, "Put", 1234.5678, "", 2.3456),
         "Sell 1 Put 1234.57 exp expiration? @ 2.35 | $234.56 credit"},
        {option_leg("short", 0, "call", 1000000, "2025-01-17", std::nullopt), "Buy 1 Call 1e+06 exp 2025-01-17"},
    };
    for (const auto& c : cases) {
        OptionLegEditor card(c.leg, ui());
        EXPECT_EQ(card.summary_label()->text().toStdString(), c.expected);
    }
    // A count above the spin box's maximum is cut to 10000 rather than refused.
    OptionLegEditor big(option_leg("buy", 25000, "call", 1, "", 1.0), ui());
    EXPECT_EQ(big.contracts_spin()->value(), 10000);
}

TEST(OptionLegEditor, ReadsBackRecords)
{
    OptionLegEditor card(option_leg("sell", 3, "put", 0, " 2025-01-17 ", std::nullopt, 3.5), ui());
    // The argument says whether the exit price belongs in the record. With false it is left out
    // although the card holds 3.5. The missing entry price stays empty instead of turning into 0,
    // and the expiration loses its padding.
    OptionLegRecord out = card.to_record(false);
    EXPECT_EQ(out.side, QStringLiteral("sell"));
    EXPECT_EQ(out.contracts, 3);
    EXPECT_EQ(out.right, QStringLiteral("put"));
    EXPECT_EQ(out.strike, 0.0);
    EXPECT_EQ(out.expiration, QStringLiteral("2025-01-17"));
    EXPECT_FALSE(out.entry_price);
    EXPECT_FALSE(out.exit_price);
    EXPECT_EQ(card.to_record(true).exit_price, 3.5);

    // An exit price of 0 is a value in its own right and must come back as 0, not as empty.
    card.exit_price_spin()->setValue(0.0);
    EXPECT_EQ(card.to_record(true).exit_price, 0.0);
    card.entry_price_spin()->setValue(0.05);
    EXPECT_EQ(card.to_record(false).entry_price, 0.05);

    card.set_exit_visible(false);
    // isHidden() is used because the card itself isn't shown, and isVisible() would then be false
    // in either case.
    EXPECT_TRUE(card.exit_price_label()->isHidden());
    EXPECT_FALSE(card.exit_price_spin()->isEnabled());
    // Hiding disables the field but does not drop its value: to_record(true) still reads it, so
    // the caller decides through the argument.
    card.exit_price_spin()->setValue(1.5);
    EXPECT_EQ(card.to_record(true).exit_price, 1.5);
}

TEST(OptionLegEditor, ChainContractsAndNonFiniteValues)
{
    OptionLegEditor card(option_leg("sell", 4, "call", 100, "2025-01-17", 1.0), ui());
    int changed = 0;
    QObject::connect(&card, &OptionLegEditor::changed, [&] { ++changed; });
    card.apply_contract({{"expiration", "2025-03-21"}, {"right", "put"}, {"strike", 410}, {"entry_price", 3.15}});
    // Side and count stay as they were, since a contract has neither: 3.15 x 100 x 4 = $1,260.00.
    EXPECT_EQ(card.summary_label()->text(), QStringLiteral("Sell 4 Put 410 exp 2025-03-21 @ 3.15 | $1,260.00 credit"));
    // Applying a contract sets several fields, so more than one signal is allowed.
    EXPECT_GE(changed, 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    card.apply_contract({{"expiration", "2025-03-21"}, {"right", "put"}, {"strike", nan}, {"entry_price", nan}});
    EXPECT_EQ(card.strike_spin()->value(), 410.0);  // not 1,000,000
    EXPECT_EQ(card.entry_price_spin()->value(), 3.15);
    // An infinite strike and an entry price of 0 are skipped like NaN, and the earlier 410 and
    // 3.15 stay.
    card.apply_contract({{"expiration", "2025-03-21"}, {"strike", inf}, {"entry_price", 0}});
    EXPECT_EQ(card.strike_spin()->value(), 410.0);
    EXPECT_EQ(card.entry_price_spin()->value(), 3.15);
    EXPECT_EQ(card.right_buttons()->current_value(), QStringLiteral("call"));  // a missing right gives Call
    // A strike that arrives as text is read as a number.
    card.apply_contract({{"strike", "152.5"}});
    EXPECT_EQ(card.strike_spin()->value(), 152.5);
    EXPECT_TRUE(card.expiration_edit()->text().isEmpty());  // a missing expiration clears the field
    EXPECT_EQ(card.side_buttons()->current_value(), QStringLiteral("sell"));
    EXPECT_EQ(card.contracts_spin()->value(), 4);
}

TEST(OptionLegEditor, ExpirationTextAndPickerFollowEachOther)
{
    OptionLegEditor card(std::nullopt, ui());
    EXPECT_EQ(card.expiration_picker()->date(), QDate::currentDate());
    card.expiration_edit()->setText(QStringLiteral("2025-06-20"));
    EXPECT_EQ(card.expiration_picker()->date(), QDate(2025, 6, 20));
    EXPECT_EQ(card.expiration_edit()->text(), QStringLiteral("2025-06-20"));
    // While a date is half typed the picker keeps the last complete one instead of jumping.
    card.expiration_edit()->setText(QStringLiteral("2025-06"));
    EXPECT_EQ(card.expiration_picker()->date(), QDate(2025, 6, 20));

    // Connected only now, so the text edits above aren't counted.
    int changed = 0;
    QObject::connect(&card, &OptionLegEditor::changed, [&] { ++changed; });
    card.expiration_picker()->setDate(QDate(2025, 3, 21));
    EXPECT_EQ(card.expiration_edit()->text(), QStringLiteral("2025-03-21"));
    // The picker writes the text, and the text in turn sets the picker. That echo must not raise a
    // second signal.
    EXPECT_EQ(changed, 1);

    // A text that can never settle is kept as typed but marked on the field.
    card.expiration_edit()->setText(QStringLiteral("Jan 17"));
    EXPECT_FALSE(card.expiration_is_valid());
    EXPECT_TRUE(card.expiration_edit()->property("invalid").toBool());
    EXPECT_FALSE(card.expiration_edit()->toolTip().isEmpty());
    EXPECT_EQ(card.to_record(false).expiration, QStringLiteral("Jan 17"));
    // The shape is right but February has no 30th, so the check has to go by the calendar and not
    // just by the pattern.
    card.expiration_edit()->setText(QStringLiteral("2025-02-30"));
    EXPECT_FALSE(card.expiration_is_valid());
    // An empty field means that no expiration is chosen yet; it is valid, and the mark has to go
    // away again.
    card.expiration_edit()->setText(QString());
    EXPECT_TRUE(card.expiration_is_valid());
    EXPECT_FALSE(card.expiration_edit()->property("invalid").toBool());
}

TEST(OptionLegEditor, AdviceButtonsAndScale)
{
    OptionLegEditor dark(std::nullopt, ui("dark_graphite"));
    // The text is trimmed, and the second argument selects the warning colours.
    dark.set_advice_text(QStringLiteral("  Wide spread  "), true);
    EXPECT_EQ(dark.advice_label()->text(), QStringLiteral("Wide spread"));
    EXPECT_EQ(
        dark.advice_label()->styleSheet(),
        QStringLiteral("padding: 2px 6px; border-radius: 6px; background-color: #3a2d1f; border: 1px solid #7a5a32;"));
    OptionLegEditor light(std::nullopt, ui("dark_night"));
    // Called without the warning argument and with no text, the label still receives a complete
    // style sheet.
    light.set_advice_text(QString());
    EXPECT_EQ(
        light.advice_label()->styleSheet(),
        QStringLiteral("padding: 2px 6px; border-radius: 6px; background-color: #e7f6ea; border: 1px solid #9fd3aa;"));

    std::vector<OptionLegEditor*> removed;
    std::vector<OptionLegEditor*> chain;
    // Each signal carries the card that sent it, so one handler can serve several cards.
    QObject::connect(&dark, &OptionLegEditor::remove_requested, [&](OptionLegEditor* c) { removed.push_back(c); });
    QObject::connect(&dark, &OptionLegEditor::chain_requested, [&](OptionLegEditor* c) { chain.push_back(c); });
    dark.remove_button()->click();
    dark.chain_button()->click();
    EXPECT_EQ(removed, std::vector<OptionLegEditor*>{&dark});
    EXPECT_EQ(chain, std::vector<OptionLegEditor*>{&dark});
    EXPECT_EQ(dark.objectName(), QStringLiteral("detailCard"));

    // The width is 128 times the scale, cut to whole pixels: 128 x 0.8 = 102.4 gives 102. A scale
    // of 0 counts as 1.0, otherwise the picker and the margins would shrink to nothing.
    EXPECT_EQ(dark.expiration_picker()->width(), 128);
    OptionLegEditor small(std::nullopt, ui("dark_graphite", 0.8));
    EXPECT_EQ(small.expiration_picker()->width(), 102);
    OptionLegEditor zero(std::nullopt, ui("dark_graphite", 0.0));
    EXPECT_EQ(zero.expiration_picker()->width(), 128);
    EXPECT_EQ(zero.layout()->contentsMargins(), QMargins(8, 6, 8, 6));
}

TEST(OptionLegEditor, FitsTheEntryColumnAtEveryScale)
{
    for (const double scale : {1.0, 1.4}) {
        OptionLegEditor card(option_leg("buy", 2, "call", 150, "2025-01-17", 2.5), ui("light_day", scale));
        card.set_title(QStringLiteral("Leg 1"));
        card.set_advice_text(QStringLiteral("Defined risk"));
        // The minimum hint is the narrowest the layout can get; above these limits the card would
        // no longer fit its column.
        EXPECT_LE(card.minimumSizeHint().width(), scale == 1.0 ? 1000 : 1340) << scale;
        if (scale == 1.0) {
            card.resize(980, card.sizeHint().height());
            const QByteArray shots = qgetenv("KESTRAVA_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                card.grab().save(QString::fromUtf8(shots) + QStringLiteral("/leg-card.png"));
            }
        }
    }
}

// In the entry column of a 1024-pixel screen at 1.0 and of a 1366-pixel one at 1.4, under the
// application style: the expiration box holds a whole date, and a hidden exit column leaves no gap.
TEST(OptionLegEditor, ExpirationBoxHoldsADateAndNoBlankColumnRemains)
{
    // apply_app_style() changes the whole application, so the earlier sheet is kept and put back
    // after the loop.
    const QString sheet_before = qApp->styleSheet();
    const std::pair<double, int> cases[] = {{1.0, 900}, {1.4, 1240}};
    for (const auto& [scale, width] : cases) {
        SCOPED_TRACE(scale);
        kestrava::apply_app_style(qApp, ui("dark_graphite", scale));
        OptionLegEditor card(option_leg("buy", 2, "call", 150, "2026-12-18", 2.5), ui("dark_graphite", scale));
        card.set_title(QStringLiteral("Leg 1"));
        card.set_exit_visible(false);
        card.resize(width, card.sizeHint().height());
        card.show();
        // Showing the card and processing events gives the widgets their final fonts and sizes;
        // measuring earlier would read provisional ones.
        QApplication::processEvents();
        QLineEdit* expiration = card.expiration_edit();
        const int date_width = expiration->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-18"));
        EXPECT_GT(expiration->width(), date_width) << expiration->width() << " " << date_width;
        QWidget* entry = card.entry_price_spin();
        // The right edge of the entry price box in the card's own coordinates. It must come within
        // 2 pixels of the right margin; a hidden exit column that kept its space would leave it
        // well short.
        const int entry_right = entry->mapTo(&card, QPoint(entry->width(), 0)).x();
        EXPECT_GE(entry_right, card.width() - card.layout()->contentsMargins().right() - 2);
    }
    qApp->setStyleSheet(sheet_before);
}
