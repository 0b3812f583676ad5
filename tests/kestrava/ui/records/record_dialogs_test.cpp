/*
 * Works the record dialogs the way a user does: it finds widgets by object name, sets them,
 * presses the buttons and reads back previews, warnings and results. A test builds a record in
 * memory and makes a dialog on it with the prompts of a Warnings object, whose `seen` list
 * collects the refusals. A refused press adds one message there and leaves the dialog unaccepted,
 * while an accepted one is followed by reading the entry, payload or leg. The Warnings object is
 * declared before the dialogs that use its prompts, so it outlives them.
 */
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "support/held_return.h"
#include "support/option_leg_record.h"
#include "find_child.h"
#include "warning_log.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextEdit>

#include <functional>
#include <memory>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// The dialog must have a button box, because findChild gives null when there is none and the
// result is used at once.
QPushButton* ok_button(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// All legs share one expiration. A leg with an exit price counts as closed, and one without is
// open.
trade::OptionLegRecord leg(const char* side, int contracts, const char* right, double strike,
                           std::optional<double> entry, std::optional<double> exit = std::nullopt)
{
    return test_support::option_leg(side, contracts, right, strike, "2025-01-17", entry, exit);
}

// Leaves the live snapshot empty, so a test that needs option marks adds them to the returned
// record.
TradeRecord option_trade(trade::OptionLegList legs)
{
    TradeRecord trade;
    trade.asset_type = QStringLiteral("option");
    trade.symbol = QStringLiteral("QQQ");
    trade.option_legs = std::move(legs);
    return trade;
}

}  // namespace

TEST(JournalNoteDialog, BuildsTypedEntryFromQuickButtons)
{
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    Warnings warnings;
    JournalNoteDialog dialog(trade, nullptr, warnings.prompts());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Journal - AAPL"));
    EXPECT_EQ(child<QLineEdit>(dialog, "titleEdit")->text(), QStringLiteral("Review Journal"));
    EXPECT_TRUE(child<QTextBrowser>(dialog, "previousBrowser")
                    ->toHtml()
                    .contains(QStringLiteral("No previous journal entries for this trade.")));

    // Empty note: refused, dialog stays open.
    ok_button(dialog)->click();
    EXPECT_EQ(warnings.seen, QStringList{QStringLiteral("Journal Entry: Entry text is required.")});
    // Rejected is also the value a QDialog starts with, so this says that nothing has accepted the
    // dialog yet.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The buttons are picked by position below, so the count is asserted before any index is used.
    const auto buttons = dialog.quick_buttons();
    ASSERT_EQ(buttons.size(), 12u);
    buttons[0].first->click();  // Thesis Valid
    buttons[6].first->click();  // Hold Plan
    EXPECT_EQ(child<QTextEdit>(dialog, "noteEdit")->toPlainText(),
              QStringLiteral("Thesis is still valid.\nHolding per the original plan."));
    // A quick button is a switch: a second click takes its own line out and leaves the line of
    // button 6 in place.
    buttons[0].first->click();
    EXPECT_EQ(child<QTextEdit>(dialog, "noteEdit")->toPlainText(), QStringLiteral("Holding per the original plan."));
    // Switches the last line off and then two others on, which are the two quick entries expected
    // in the payload at the end.
    buttons[6].first->click();
    buttons[0].first->click();
    buttons[9].first->click();  // No Action

    child<ChoiceButtonGroup>(dialog, "entryTypeButtons")->set_current_value(QStringLiteral("lesson"));
    EXPECT_EQ(child<QLineEdit>(dialog, "titleEdit")->text(), QStringLiteral("Lesson Journal"));
    child<QLineEdit>(dialog, "titleEdit")->selectAll();
    // A key press counts as editing by the user. QLineEdit reports setText() as a change but not
    // as an edit, so clearing the field that way would be a different case.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(child<QLineEdit>(dialog, "titleEdit"), &press);
    child<ChoiceButtonGroup>(dialog, "entryTypeButtons")->set_current_value(QStringLiteral("win"));
    EXPECT_EQ(child<QLineEdit>(dialog, "titleEdit")->text(), QString());  // a user edit stops the automatic title

    ok_button(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The chosen type "win" becomes the kind "journal_win", and the title left empty is replaced
    // by "Journal Entry".
    const auto entry = dialog.entry();
    EXPECT_EQ(entry.kind, QStringLiteral("journal_win"));
    EXPECT_EQ(entry.title, QStringLiteral("Journal Entry"));
    EXPECT_EQ(entry.payload.dump(), R"({"quick_entries":["Thesis is still valid.","No action taken."]})");
}

TEST(JournalNoteDialog, PreviousEntriesNewestFirstEscapedWithNotes)
{
    TradeRecord trade;
    // Makes E0 to E19 in the order they were added. The newest twelve are shown, from E19 down to
    // E8, so E7 is the first one left out.
    for (int i = 0; i < 20; ++i) {
        trade::JournalEntryRecord entry;
        entry.title = QStringLiteral("E%1").arg(i);
        entry.created_at = QStringLiteral("2024-05-01T14:03:22Z");
        trade.journal_entries.push_back(entry);
    }
    // With no title, the heading is made from the kind: "stock_transaction" reads as "Stock
    // Transaction".
    trade.journal_entries.back().title.clear();
    trade.journal_entries.back().kind = QStringLiteral("stock_transaction");
    // Markup in a note must appear as text, so its angle brackets and ampersand are expected in
    // escaped form.
    trade.journal_entries.back().note = QStringLiteral("<b>x</b> & y");
    trade.notes = QStringLiteral("first\nsecond");
    const QString html = JournalNoteDialog::previous_entries_html(trade);
    EXPECT_TRUE(
        html.startsWith(QStringLiteral("<b>2024-05-01 14:03 - Stock Transaction</b><br>&lt;b&gt;x&lt;/b&gt; &amp; y")));
    EXPECT_TRUE(html.contains(QStringLiteral("E18")));
    EXPECT_TRUE(html.contains(QStringLiteral("E8")));
    EXPECT_FALSE(html.contains(QStringLiteral("E7<")));
    // The trade's own notes follow the entries and are not pushed out by their limit. The line
    // break in them becomes a <br>.
    EXPECT_TRUE(html.endsWith(QStringLiteral("<b>Initial Trade Notes</b><br>first<br>second")));
}

TEST(StockTransactionDialog, SellPastLongFlipsAndCarriesRealized)
{
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    trade.live_snapshot = Json{{"spot_price", 12.0}};
    Warnings warnings;
    StockTransactionDialog dialog(trade, nullptr, warnings.prompts());
    // The fields start from the record: the 100 shares held and the spot price of 12.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "sharesSpin")->value(), 100.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "priceSpin")->value(), 12.0);
    const QString current = dialog.current_position_html();
    EXPECT_TRUE(current.contains(QStringLiteral("<b>Position:</b> Long 100 sh")));
    // 100 shares bought at 10 and now worth 12 give (12 - 10) x 100 = 200.
    EXPECT_TRUE(current.contains(QStringLiteral("<b>Current Trade P/L:</b> +$200.00")));
    EXPECT_FALSE(current.contains(QStringLiteral("Buy/Cover")));

    child<ChoiceButtonGroup>(dialog, "actionButtons")->set_current_value(QStringLiteral("sell"));
    // Selling 150 against 100 held closes the 100, which realizes (12 - 10) x 100 = 200. The other
    // 50 open a short at 12, so the average cost goes from 10 to 12.
    child<QDoubleSpinBox>(dialog, "sharesSpin")->setValue(150);
    const QString preview = child<QTextBrowser>(dialog, "previewBrowser")->toPlainText();
    EXPECT_TRUE(preview.contains(QStringLiteral("New Position: Short 50 sh")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Average Cost Change: 10.00 → 12.00")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Estimated Realized P/L on Closed Shares: +$200.00")));
    EXPECT_TRUE(preview.contains(QStringLiteral("This closes the long and opens a short 50 sh position.")));

    child<QTextEdit>(dialog, "noteEdit")->setPlainText(QStringLiteral("  trimmed  "));
    ok_button(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The whole text is compared, which fixes the names, order and number format of the payload
    // along with its values.
    EXPECT_EQ(dialog.payload().dump(),
              R"({"action":"sell","shares":150.0,"price":12.0,"fees":0.0,"note":"trimmed","realized_pl":200.0})");
}

TEST(StockTransactionDialog, ZeroPriceRefusedAndPresets)
{
    TradeRecord trade;
    trade.stock_quantity = 0;
    Warnings warnings;
    StockTransactionDialog dialog(trade, nullptr, warnings.prompts());
    // With no shares held the field falls back to 100, and without a spot price the price stays at
    // 0, which the dialog refuses.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "sharesSpin")->value(), 100.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "priceSpin")->value(), 0.0);
    ok_button(dialog)->click();
    EXPECT_EQ(warnings.seen, QStringList{QStringLiteral("Stock Transaction: Price must be greater than zero.")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A trade that closes no shares has no realized result, and this is stored as null and not as
    // 0.
    EXPECT_TRUE(dialog.payload()["realized_pl"].is_null());

    // The preset is read when a dialog is built, so each quantity needs a new one. 0.25 is raised
    // to 1, and 5000000 is held at 1000000.
    trade.stock_quantity = 0.25;
    StockTransactionDialog small(trade, nullptr, warnings.prompts());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(small, "sharesSpin")->value(), 1.0);
    trade.stock_quantity = 5000000;
    StockTransactionDialog large(trade, nullptr, warnings.prompts());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(large, "sharesSpin")->value(), 1000000.0);
}

TEST(OptionLegDialog, WorkedExampleAndRefusals)
{
    Warnings warnings;
    OptionLegDialog dialog(option_trade({leg("sell", 2, "call", 160, 1.10)}), nullptr, warnings.prompts());
    const QString current = child<QTextBrowser>(dialog, "currentBrowser")->toPlainText();
    EXPECT_TRUE(current.contains(QStringLiteral("Open Contracts: 2")));
    // Two contracts sold at 1.10 for 100 shares each bring in 2 x 1.10 x 100 = 220, a credit.
    EXPECT_TRUE(current.contains(QStringLiteral("Net Entry Basis: $220.00 credit")));
    EXPECT_TRUE(
        child<QTextBrowser>(dialog, "previewBrowser")
            ->toPlainText()
            .contains(QStringLiteral(
                "Needs: Strike is still missing. Expiration is still missing. Entry premium is still missing.")));

    // Each press fills one gap less and gets one message, for the first thing still missing:
    // strike, then expiration, then premium.
    ok_button(dialog)->click();
    child<QDoubleSpinBox>(dialog, "strikeSpin")->setValue(150);
    ok_button(dialog)->click();
    // The spaces around the date are there on purpose: the preview and the stored leg must show it
    // without them.
    child<QLineEdit>(dialog, "expirationEdit")->setText(QStringLiteral("  2025-01-17 "));
    ok_button(dialog)->click();
    EXPECT_EQ(warnings.seen, (QStringList{QStringLiteral("Add Option Leg: Strike is required."),
                                          QStringLiteral("Add Option Leg: Expiration is required."),
                                          QStringLiteral("Add Option Leg: Entry premium must be greater than zero.")}));

    child<QSpinBox>(dialog, "contractsSpin")->setValue(2);
    // The new leg costs 2 x 3.25 x 100 = 650. Less the 220 credit already taken, the net basis
    // becomes a debit of 430, and the open contracts go from 2 to 4.
    child<QDoubleSpinBox>(dialog, "entrySpin")->setValue(3.25);
    const QString preview = child<QTextBrowser>(dialog, "previewBrowser")->toPlainText();
    EXPECT_TRUE(preview.contains(QStringLiteral("New Leg: Buy 2 Call 150 exp 2025-01-17")));
    EXPECT_TRUE(preview.contains(QStringLiteral("New Leg Cash Effect: $650.00 debit")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Projected Net Entry Basis: $430.00 debit")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Projected Open Contracts: 4")));
    EXPECT_FALSE(preview.contains(QStringLiteral("Needs")));

    ok_button(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The side and the right were never touched, so "buy" and "call" are the dialog's starting
    // choices.
    const trade::OptionLegRecord added = dialog.leg();
    EXPECT_EQ(
        added.to_dict().dump(),
        R"({"side":"buy","contracts":2,"right":"call","strike":150.0,"expiration":"2025-01-17","entry_price":3.25,"exit_price":null})");
}

TEST(OptionLegDialog, RefusesExpirationsThatAreNoCalendarDate)
{
    Warnings warnings;
    OptionLegDialog dialog(option_trade({}), nullptr, warnings.prompts());
    // Strike and premium are valid throughout, which leaves the expiration as the one reason to
    // refuse.
    child<QDoubleSpinBox>(dialog, "strikeSpin")->setValue(150);
    child<QDoubleSpinBox>(dialog, "entrySpin")->setValue(2.0);
    // 2027-02-30 has the right shape but no such day exists, and 2027-1-5 is a real day without
    // the leading zeros. 2028 is a leap year, so its February 29 is accepted.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"2027-02-30", false}, {"2027-13-01", false}, {"17/01/2025", false},  {"Jan 17", false},
        {"2027-1-5", false},   {"2028-02-29", true},  {" 2027-01-15 ", true},
    };
    for (const auto& c : cases) {
        // One dialog serves all the cases, so the messages and the result are reset first.
        // Otherwise an Accepted left by one case could let the next pass.
        warnings.seen.clear();
        dialog.setResult(QDialog::Rejected);
        child<QLineEdit>(dialog, "expirationEdit")->setText(QString::fromLatin1(c.text));
        ok_button(dialog)->click();
        if (c.accepted) {
            EXPECT_TRUE(warnings.seen.isEmpty()) << c.text;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text;
            EXPECT_EQ(dialog.leg().expiration, QString::fromLatin1(c.text).trimmed());
        } else {
            EXPECT_EQ(warnings.seen,
                      QStringList{QStringLiteral("Add Option Leg: Each option leg needs an expiration date.")})
                << c.text;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.text;
        }
    }
}

TEST(OptionLegDialog, NoTradeAndEscapedLabels)
{
    // Without a trade there are no legs to list, and the dialog must still open and say so.
    OptionLegDialog empty;
    EXPECT_EQ(empty.current_structure_html(), QStringLiteral("<i>No existing option legs.</i>"));
    auto odd = leg("buy", 1, "put", 100, 1.0);
    // The text is put straight into the record, past the dialog's own date check, because a stored
    // leg may hold anything and its label is built as HTML.
    odd.expiration = QStringLiteral("<&>");
    OptionLegDialog dialog(option_trade({odd}));
    EXPECT_TRUE(dialog.current_structure_html().contains(QStringLiteral("exp &lt;&amp;&gt;")));
}

TEST(CloseOptionLegDialog, ProjectionsAndChoices)
{
    // The first and third legs have exit prices and are closed, so only positions 1 and 3 can be
    // chosen.
    auto trade = option_trade({leg("buy", 1, "call", 150, 2.0, 3.0), leg("sell", 1, "call", 160, 1.20),
                               leg("buy", 2, "put", 100, 2.50, 1.00), leg("buy", 2, "put", 90, 2.50)});
    // Marks are matched to legs by position. Only the second leg has one, so it alone gets a
    // preset exit price from here.
    trade.live_snapshot = Json{{"option_marks", Json::array({nullptr, 0.40, nullptr, nullptr})}};
    Warnings warnings;
    CloseOptionLegDialog dialog(trade, nullptr, warnings.prompts());
    // The dialog starts on the first open leg. The index counts from 0, while the preview's "Leg
    // 2" counts from 1.
    EXPECT_EQ(dialog.leg_index(), 1);
    EXPECT_DOUBLE_EQ(dialog.exit_price(), 0.40);  // preset from the stored mark
    const QString preview = child<QTextBrowser>(dialog, "previewBrowser")->toPlainText();
    EXPECT_TRUE(preview.contains(QStringLiteral("Selected Leg: Leg 2: Sell 1 Call 160 exp 2025-01-17")));
    // Sold at 1.20 and bought back at 0.40, one contract earns (1.20 - 0.40) x 100 = 80. The two
    // contracts of the last leg stay open, so the trade remains active.
    EXPECT_TRUE(preview.contains(QStringLiteral("Estimated P/L on This Close: +$80.00")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Remaining Open Contracts: 2")));
    EXPECT_TRUE(preview.contains(QStringLiteral("Projected Trade Status: Active")));

    // The value of a choice is the leg's index as text, counted from 0.
    child<ChoiceButtonGroup>(dialog, "legButtons")->set_current_value(QStringLiteral("3"));
    EXPECT_EQ(dialog.leg_index(), 3);
    // Two contracts bought at 2.50 and sold at 1.00 lose (2.50 - 1.00) x 2 x 100 = 300.
    child<QDoubleSpinBox>(dialog, "exitSpin")->setValue(1.0);
    EXPECT_TRUE(child<QTextBrowser>(dialog, "previewBrowser")
                    ->toPlainText()
                    .contains(QStringLiteral("Estimated P/L on This Close: -$300.00")));
    EXPECT_TRUE(child<QPushButton>(dialog, "closeButton")->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(warnings.seen.isEmpty());
}

TEST(CloseOptionLegDialog, NothingToCloseDisablesAndWarns)
{
    Warnings warnings;
    CloseOptionLegDialog dialog(option_trade({leg("buy", 1, "call", 150, 2.0, 3.0)}), nullptr, warnings.prompts());
    // -1 means that no leg is selected, and callers must not use it as an index.
    EXPECT_EQ(dialog.leg_index(), -1);
    EXPECT_FALSE(child<QPushButton>(dialog, "closeButton")->isEnabled());
    EXPECT_EQ(child<QTextBrowser>(dialog, "previewBrowser")
                  ->toHtml()
                  .contains(QStringLiteral("Select an open option leg to close.")),
              true);
    EXPECT_TRUE(dialog.current_structure_html().contains(QStringLiteral("| exit 3.00 | closed")));
    // accept() is called directly because a click on a disabled button does nothing. The dialog
    // has to refuse by itself as well.
    dialog.accept();
    EXPECT_EQ(warnings.seen, QStringList{QStringLiteral("Close Option Leg: There are no open option legs to close.")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// A dialog opened by a press of Return that is still held gets only its repeats: none clicks the
// button that saves, whether it or a field has the focus. A fresh press still does.
TEST(RecordDialogs, RepeatsOfAHeldReturnNeverSave)
{
    TradeRecord stock;
    stock.symbol = QStringLiteral("AAPL");
    stock.stock_quantity = 100;
    stock.stock_entry_price = 10;
    stock.live_snapshot = Json{{"spot_price", 12.0}};
    const TradeRecord options = option_trade({leg("sell", 1, "call", 160, 1.20)});
    Warnings warnings;
    struct Case {
        const char* what;
        // A function and not a finished dialog, so that each one is built in its own turn and is
        // gone before the next is shown. The lambdas refer to the records and warnings above,
        // which outlive the table.
        std::function<std::unique_ptr<QDialog>()> make;
        // The record editor saves with Save and the others with Ok, so the button is part of the
        // case.
        QDialogButtonBox::StandardButton save;
        const char* field;
    };
    const Case cases[] = {
        {"stock transaction",
         [&] { return std::make_unique<StockTransactionDialog>(stock, nullptr, warnings.prompts()); },
         QDialogButtonBox::Ok, "sharesSpin"},
        {"journal note", [&] { return std::make_unique<JournalNoteDialog>(stock, nullptr, warnings.prompts()); },
         QDialogButtonBox::Ok, "titleEdit"},
        {"add leg", [&] { return std::make_unique<OptionLegDialog>(options, nullptr, warnings.prompts()); },
         QDialogButtonBox::Ok, "strikeSpin"},
        {"close leg", [&] { return std::make_unique<CloseOptionLegDialog>(options, nullptr, warnings.prompts()); },
         QDialogButtonBox::Ok, "exitSpin"},
        {"record editor", [&] { return std::make_unique<TradeRecordEditDialog>(options, nullptr, warnings.prompts()); },
         QDialogButtonBox::Save, "symbolEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(c.save);
        // A QDialog hands Return from a field to its default button. If the save button were not
        // the default, a count of zero clicks would prove nothing.
        ASSERT_TRUE(save->isDefault());
        EXPECT_EQ(test_support::clicks_from_held_return(save, child<QWidget>(*dialog, c.field)), 0);
        EXPECT_TRUE(dialog->isVisible());
        // No click alone is not enough: a dialog could also accept from its own key handling.
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        int clicks = 0;
        // Connected after the held presses, so the counter sees only the new one.
        QObject::connect(save, &QPushButton::clicked, [&clicks] { ++clicks; });
        // The same dialog, still open, takes a new press, and exactly one click shows that Return
        // still saves.
        test_support::hold_return(save, 0, true);
        EXPECT_EQ(clicks, 1);
    }
}
