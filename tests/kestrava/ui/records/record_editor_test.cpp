/*
 * Drives the trade record editor, its leg and journal entry rows and the trade summary dialog as a
 * user would, by setting child widgets and clicking buttons, then checks the records that come
 * out. The first tests stay inside the editor: a Save either fills record() or adds one warning
 * and leaves it empty. The later ones open an editor from the summary, whose save callback writes
 * to a TradeStore on a temporary file, so both the stored trade and the summary's own copy can be
 * compared. Refused writes and repeated key presses are covered there too.
 */
#include "kestrava/ui/records/record_edit_rows.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "kestrava/ui/records/trade_record_summary_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "kestrava/ui/kit/saving_dialog.h"
#include "support/held_return.h"
#include "find_child.h"
#include "support/modal_press.h"
#include "support/outside_lock.h"
#include "warning_log.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>

#include <memory>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// The click runs the dialog's save handling before it returns, so record() and the collected
// warnings can be read on the next line. The dialog must have a button box with a Save button,
// since neither pointer is checked.
void click_save(TradeRecordEditDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
}

// Builds the one option trade that the tests share. Several values are awkward on purpose of the
// checks below: a lower-case symbol, a premium with more decimals than money needs, half a day in
// a timeline field, and keys such as "extra_key", "plan_key" and "hidden" that have to survive an
// edit.
TradeRecord option_trade()
{
    Json raw = {
        {"trade_id", "abc123"},
        {"asset_type", "option"},
        {"symbol", "qqq"},
        {"company_name", "Invesco <QQQ>"},
        {"fees", 1.25},
        {"live_snapshot", Json{{"spot_price", 440.0}}},
        {"entry_snapshot", Json{{"spot_price", 430.0}, {"extra_key", "kept"}}},
        {"thesis_payload", Json{{"plan_key", Json{{"nested", 1}}}, {"timeline_low_days", 0.5}}},
        {"option_legs", Json::array({Json{{"side", "sell"},
                                          {"contracts", 2},
                                          {"right", "call"},
                                          {"strike", 160.0},
                                          {"expiration", "2025-01-17"},
                                          {"entry_price", 1.2345678}}})},
        {"journal_entries", Json::array({Json{{"entry_id", "e1"},
                                              {"created_at", "2025-01-02T10:00:00Z"},
                                              {"kind", "stock_transaction"},
                                              {"title", "t"},
                                              {"note", "n"},
                                              {"payload", Json{{"action", "buy"}, {"hidden", true}}}}})},
    };
    return TradeRecord::from_dict(raw);
}

}  // namespace

TEST(RecordEditRows, LegCardReadsAndRefuses)
{
    // The row index counts from zero and the heading from one, so index 3 reads "Leg 4". A leg
    // without a strike shows an empty field instead of a zero.
    OptionLegEditRow row(trade::OptionLegRecord{}, 3);
    EXPECT_EQ(child<QLabel>(row, "sectionLabel")->text(), QStringLiteral("Leg 4"));
    EXPECT_EQ(child<QLineEdit>(row, "strikeEdit")->text(), QString());
    // Each case sets all three fields of the same row, so nothing is left over from the case
    // before. The third one gets past the strike check with "$1,250" and fails on the blank
    // expiration, which shows that the dollar sign and comma are accepted and that the strike is
    // checked first. "nan" and "inf" can be read as floating-point values, so the row has to
    // refuse them expressly.
    const struct {
        const char* strike;
        const char* expiration;
        const char* entry;
        const char* problem;
    } cases[] = {
        {"", "2025-01-17", "", "Each option leg needs a strike greater than zero."},
        {"abc", "2025-01-17", "", "Leg strike must be a number."},
        {"$1,250", "  ", "", "Each option leg needs an expiration."},
        {"100", "2025-01-17", "nan", "Entry premium must be a number."},
        {"100", "2025-01-17", "inf", "Entry premium must be a number."},
    };
    for (const auto& c : cases) {
        child<QLineEdit>(row, "strikeEdit")->setText(QString::fromLatin1(c.strike));
        child<QLineEdit>(row, "expirationEdit")->setText(QString::fromLatin1(c.expiration));
        child<QLineEdit>(row, "entryEdit")->setText(QString::fromLatin1(c.entry));
        // leg() reports bad input by throwing, and its message is the text meant for the user.
        // Reaching the line after the call means that the input was accepted, which fails the
        // case.
        try {
            row.leg();
            ADD_FAILURE() << c.problem;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.problem);
        }
    }
    // The expiration still holds 2025-01-17 from the last case, so only the strike and the premium
    // need new text. A premium of blanks reads as no value, which is different from a premium of
    // zero.
    child<QLineEdit>(row, "strikeEdit")->setText(QStringLiteral("$1,250"));
    child<QLineEdit>(row, "entryEdit")->setText(QStringLiteral("   "));
    const auto leg = row.leg();
    EXPECT_DOUBLE_EQ(leg.strike, 1250.0);
    EXPECT_EQ(leg.entry_price, std::nullopt);

    // The kind is trimmed and lower-cased, while the entry id and the payload have to come back as
    // they went in. With the created field emptied, entry() still has to supply a time.
    trade::JournalEntryRecord entry;
    entry.entry_id = QStringLiteral("keep");
    entry.payload = Json{{"x", 1}};
    JournalEntryEditRow card(entry, 0);
    child<QLineEdit>(card, "kindEdit")->setText(QStringLiteral("  Journal_Review "));
    child<QLineEdit>(card, "createdEdit")->clear();
    const auto read = card.entry();
    EXPECT_EQ(read.kind, QStringLiteral("journal_review"));
    EXPECT_EQ(read.entry_id, QStringLiteral("keep"));
    EXPECT_EQ(read.payload, entry.payload);
    EXPECT_FALSE(read.created_at.isEmpty());
}

TEST(TradeRecordEditDialog, UnchangedRoundTripKeepsEveryStoredKey)
{
    const TradeRecord trade = option_trade();
    Warnings warnings;
    TradeRecordEditDialog dialog(trade, nullptr, warnings.prompts());
    // The stored low of 0.5 days appears as 1 in a spin box of whole numbers. No high is stored,
    // so the editor shows 14.
    EXPECT_EQ(child<QSpinBox>(dialog, "timelineLowSpin")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(dialog, "timelineHighSpin")->value(), 14);
    // No field is touched before Save, so a difference in the legs, snapshots or entries would
    // come from the editor itself. If the save is refused, the assertion prints the warnings as
    // the reason.
    click_save(dialog);
    ASSERT_TRUE(dialog.record().has_value()) << warnings.seen.join(QLatin1Char('\n')).toStdString();
    const TradeRecord& saved = *dialog.record();
    EXPECT_EQ(saved.option_legs, trade.option_legs);  // 1.2345678 survives its text field
    EXPECT_EQ(saved.live_snapshot, trade.live_snapshot);
    EXPECT_EQ(saved.entry_snapshot, trade.entry_snapshot);
    EXPECT_EQ(saved.journal_entries, trade.journal_entries);
    EXPECT_EQ(saved.thesis_payload["plan_key"], (Json{{"nested", 1}}));
    // The symbol is the exception to an unchanged round trip: "qqq" ends up as "QQQ". The move low
    // field was blank, and a blank field must not add a "move_low" key to the thesis.
    EXPECT_EQ(saved.symbol, QStringLiteral("QQQ"));
    EXPECT_DOUBLE_EQ(saved.fees, 1.25);
    EXPECT_FALSE(saved.thesis_payload.contains("move_low"));
}

// One dialog goes through five refused saves and then a good one. Each correction uncovers the
// next check, so the list of warnings also fixes their order: ticker, fees, option legs, move low.
TEST(TradeRecordEditDialog, RefusalsInOrderAndLegChangesClearLiveSnapshot)
{
    Warnings warnings;
    TradeRecordEditDialog dialog(option_trade(), nullptr, warnings.prompts());
    child<QLineEdit>(dialog, "symbolEdit")->setText(QStringLiteral("   "));
    click_save(dialog);
    child<QLineEdit>(dialog, "symbolEdit")->setText(QStringLiteral(" aapl "));
    child<QLineEdit>(dialog, "feesEdit")->setText(QStringLiteral("NaN"));
    click_save(dialog);
    child<QLineEdit>(dialog, "feesEdit")->setText(QStringLiteral("12 dollars"));
    click_save(dialog);
    child<QLineEdit>(dialog, "feesEdit")->setText(QStringLiteral("$1,250.50"));
    // The added leg has no strike, so the next Save stops at the legs even though the fees of
    // "$1,250.50" are now readable.
    dialog.add_option_leg_row(trade::OptionLegRecord{});
    click_save(dialog);
    // Removing the blank leg lets the next Save pass the leg check and reach the move low field.
    // New rows are added at the end, so back() is the blank one.
    child<QLineEdit>(dialog, "moveLowEdit")->setText(QStringLiteral("inf"));
    child<QPushButton>(*dialog.option_rows().back(), "removeButton")->click();
    click_save(dialog);
    EXPECT_EQ(warnings.seen,
              (QStringList{QStringLiteral("Edit Trade: Ticker is required."),
                           QStringLiteral("Edit Trade: Fees must be a number."),
                           QStringLiteral("Edit Trade: Fees must be a number."),
                           QStringLiteral("Edit Trade: Each option leg needs a strike greater than zero."),
                           QStringLiteral("Edit Trade: Move low must be a number.")}));
    EXPECT_FALSE(dialog.record().has_value());

    child<QLineEdit>(dialog, "moveLowEdit")->setText(QStringLiteral("3"));
    // An exit price changes the leg, and the saved record must then drop its live snapshot, which
    // described the trade before the change. With unchanged legs the snapshot is kept, as the
    // round trip test above checks.
    child<QLineEdit>(*dialog.option_rows().front(), "exitEdit")->setText(QStringLiteral("0.4"));
    // A low of 10 above a high of 3 is not refused. The saved high is raised to the low, so
    // "timeline_high_days" becomes 10.
    child<QSpinBox>(dialog, "timelineLowSpin")->setValue(10);
    child<QSpinBox>(dialog, "timelineHighSpin")->setValue(3);
    click_save(dialog);
    ASSERT_TRUE(dialog.record().has_value());
    const auto& saved = *dialog.record();
    EXPECT_EQ(saved.symbol, QStringLiteral("AAPL"));
    EXPECT_DOUBLE_EQ(saved.fees, 1250.5);
    EXPECT_EQ(saved.option_legs.size(), 1u);
    EXPECT_EQ(saved.option_legs[0].exit_price, 0.4);
    EXPECT_TRUE(saved.live_snapshot.empty());
    EXPECT_EQ(saved.thesis_payload["timeline_high_days"], 10);
    // A removed row stays in option_rows() but is left out of the saved record: two rows here, one
    // saved leg. Code that walks the rows cannot take their number for the number of legs.
    EXPECT_EQ(dialog.option_rows().size(), 2u);
    // Tags are trimmed and empty parts dropped, while order and duplicates stay, so " a, b,, a "
    // gives a, b, a.
    EXPECT_EQ(TradeRecordEditDialog::split_tags(QStringLiteral(" a, b,, a ")), (QStringList{"a", "b", "a"}));
}

TEST(TradeRecordSummaryDialog, EditSavesAndFailedSaveKeepsState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    TradeStore store(path);
    TradeRecord trade = option_trade();
    // The name and the notes carry markup so that the checks below can tell escaped text from text
    // that reached a page as tags.
    trade.company_name = QStringLiteral("<b>Bold & Co</b>");
    trade.notes = QStringLiteral("<script>x</script>");
    store.upsert_trade(trade);

    Warnings warnings;
    int edits = 0;
    // Takes the place of the modal editor: it changes the symbol and calls save at once. The
    // counter makes each edit distinct, SPY1 and then SPY2, so a later check can tell which edit
    // was kept.
    TradeRecordSummaryDialog::EditorRunner editor = [&](const TradeRecord& current, QWidget*, const shared::UiPrompts&,
                                                        const TradeRecordSummaryDialog::SaveEdit& save) {
        ++edits;
        TradeRecord edited = current;
        edited.symbol = QStringLiteral("SPY%1").arg(edits);
        save(edited, nullptr);
    };
    TradeRecordSummaryDialog dialog(store, trade, UiSettings{}, nullptr, warnings.prompts(), editor);
    EXPECT_EQ(dialog.trade_id(), QStringLiteral("abc123"));
    // The subtitle is a plain text label, so the name is expected there with its tags as typed.
    // The HTML pages have to escape the same text, which the loop below checks.
    EXPECT_EQ(child<QLabel>(dialog, "subtitleLabel")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(child<QLabel>(dialog, "subtitleLabel")
                    ->text()
                    .startsWith(QStringLiteral("<b>Bold & Co</b>  |  Option  |  2 contracts")));
    EXPECT_EQ(child<QTabWidget>(dialog, "summaryTabs")->count(), 5);
    for (const QString& html : {dialog.overview_html(), dialog.thesis_html(), dialog.journal_html()}) {
        EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
        EXPECT_FALSE(html.contains(QStringLiteral("<b>Bold")));
    }
    EXPECT_TRUE(dialog.thesis_html().contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));

    child<QPushButton>(dialog, "editTradeButton")->click();
    EXPECT_TRUE(dialog.changed);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trade Summary - SPY1"));
    EXPECT_EQ(store.get_trade(QStringLiteral("abc123"))->symbol, QStringLiteral("SPY1"));

    // A journal file that cannot be read any more: the store refuses to write over it.
    TradeStore broken(path);
    // The trade is fetched while the file can still be read. The inner block then replaces the
    // content, and closing it destroys the QFile, which flushes the bad text to disk before the
    // edit tries to save.
    TradeRecordSummaryDialog second(broken, *store.get_trade(QStringLiteral("abc123")), UiSettings{}, nullptr,
                                    warnings.prompts(), editor);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{ not json");
    }
    // Drops earlier messages so that the size check counts only what the failed save reports.
    warnings.seen.clear();
    second.edit_stored_fields();
    EXPECT_FALSE(second.changed);
    // The editor did run a second time and offered SPY2. The refused save must leave the dialog on
    // SPY1 and its changed flag unset.
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(second.trade().symbol, QStringLiteral("SPY1"));
    ASSERT_EQ(warnings.seen.size(), 1);
    EXPECT_TRUE(warnings.seen.front().startsWith(QStringLiteral("Edit Trade: ")));
}

// Edit Trade while another copy of the program keeps the journal: the reason is shown over the
// editor, which stays open with the edits, and its next Save, once the other copy let go, saves.
TEST(TradeRecordSummaryDialog, AnEditTheJournalCannotTakeYetStaysInTheEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    TradeStore store(path, TradeStore::Clock(), PriceSearches::InBackground);
    TradeRecord trade = option_trade();
    store.upsert_trade(trade);
    const QString typed = QStringLiteral("Edited while the other copy was saving.");

    const test_support::ShortLockWait short_wait;
    // The trade is stored before this lock is taken, because a save made while it is held is the
    // one expected to fail.
    auto held = std::make_unique<test_support::OutsideLock>(path);
    ASSERT_TRUE(held->locked());
    QStringList warnings;
    QWidget* warned_over = nullptr;
    shared::UiPrompts prompts;
    // Letting go of the lock inside the warning makes the order certain without a timer: the first
    // Save is refused, and the second finds the journal free.
    prompts.warning = [&](QWidget* over, const QString& title, const QString& text) {
        warnings << title + ": " + text;
        warned_over = over;
        held.reset();  // the other copy has saved and lets go
    };
    TradeRecordSummaryDialog summary(store, trade, UiSettings{}, nullptr, prompts);
    QStringList shown;  // the notes each Save found in the editor
    QWidget* editor = nullptr;
    // n counts the passes from zero. The text is typed on the first pass only, so the second one
    // shows whether the editor kept it. A third pass would mean that the editor was still open
    // after a good save; Cancel then ends it, and the extra entry in shown fails the test instead
    // of leaving it hanging.
    const test_support::ModalPress<TradeRecordEditDialog> answer([&](TradeRecordEditDialog& d, int n) {
        auto* notes = d.findChild<QTextEdit*>(QStringLiteral("notesEdit"));
        if (n == 0) {
            notes->setPlainText(typed);
        }
        editor = &d;
        shown << notes->toPlainText();
        if (n >= 2) {
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            return false;
        }
        click_save(d);
        return true;
    });
    summary.findChild<QPushButton*>(QStringLiteral("editTradeButton"))->click();

    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Edit Trade: The journal file ")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("is being saved by another copy of Kestrava")));
    // Only the two addresses are compared. The editor has closed by now, so neither pointer may be
    // used to reach the widget.
    EXPECT_EQ(warned_over, editor) << "the reason is shown over the editor";
    EXPECT_EQ(shown, QStringList({typed, typed})) << "the editor closed or lost the edits";
    EXPECT_EQ(store.get_trade(QStringLiteral("abc123"))->notes, typed);
    EXPECT_TRUE(summary.changed);
    EXPECT_EQ(summary.trade().notes, typed);
}

// Edit Trade, Fees changed and Return held: the editor's Save takes the key's first press and
// closes the editor, the focus goes back to Edit Trade, and the key's repeats arrive there (flagged
// as repeats, or on X possibly as releases and fresh presses of the same time). They opened a new
// editor each; the editor opens once, and a new press opens it again.
TEST(TradeRecordSummaryDialog, AHeldReturnOpensTheEditorOnce)
{
    for (const bool as_x_sends : {false, true}) {
        SCOPED_TRACE(as_x_sends ? "repeats as X may hand them over" : "flagged repeats");
        // repeats is the number of repeated presses to send, and first says whether the key's own
        // first press comes before them.
        const auto hold = [as_x_sends](QWidget* target, int repeats, bool first) {
            if (as_x_sends) {
                test_support::hold_return_as_x_sends(target, repeats, first);
            } else {
                test_support::hold_return(target, repeats, first);
            }
        };
        QTemporaryDir dir;
        TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
        TradeRecord trade = option_trade();
        store.upsert_trade(trade);
        Warnings warnings;
        int editors = 0;
        TradeRecordSummaryDialog::EditorRunner editor = [&](const TradeRecord& current, QWidget* parent,
                                                            const shared::UiPrompts& prompts,
                                                            const TradeRecordSummaryDialog::SaveEdit& save) {
            ++editors;
            // The callback returns true when there is no record to store, and otherwise the result
            // of save. It passes the dialog along so that a message can be shown over it.
            SavingDialog<TradeRecordEditDialog> dialog(
                [&save](TradeRecordEditDialog& d) { return !d.record() || save(*d.record(), &d); }, current, parent,
                prompts);
            dialog.show();
            auto* fees = child<QLineEdit>(dialog, "feesEdit");
            fees->setText(QStringLiteral("3.50"));
            // Only the first editor sees the key go down; a later one gets its repeats alone.
            hold(fees, 3, editors == 1);
        };
        TradeRecordSummaryDialog summary(store, trade, UiSettings{}, nullptr, warnings.prompts(), editor);
        summary.show();
        auto* edit = child<QPushButton>(summary, "editTradeButton");
        // The click returns only after the runner has finished, so the editor has opened, taken
        // the key and been destroyed before the count is checked.
        edit->click();
        ASSERT_EQ(editors, 1);
        EXPECT_TRUE(summary.changed);
        EXPECT_DOUBLE_EQ(store.get_trade(QStringLiteral("abc123"))->fees, 3.5);

        // Forty repeats without a first press stand for the key still being down once the focus is
        // back on the button. None of them may open an editor.
        hold(edit, 40, false);
        EXPECT_EQ(editors, 1);
        EXPECT_TRUE(warnings.seen.isEmpty());

        // A fresh press without repeats has to work again, so the guard against repeats must not
        // outlast the held key.
        test_support::hold_return(edit, 0, true);
        EXPECT_EQ(editors, 2);
    }
}
