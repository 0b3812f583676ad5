// A trade written by a newer version (or another tool) carries keys this one does not know, at the
// top level, in its legs and in its journal entries. Every record dialog, with the step that stores
// its result, must write them back unchanged.
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "find_child.h"
#include "warning_log.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// The three sets go to the trade, its leg and its journal entry. They mix nested objects, lists,
// numbers and a null, so a dialog that keeps only plain text values would be caught.
const Json kTradeExtra = Json{{"schema_hint", 3}, {"broker", Json{{"account", "X-1"}, {"tags", {1, 2}}}}};
const Json kLegExtra = Json{{"leg_uid", "L-77"}, {"greeks", Json{{"delta", 0.41}}}};
const Json kEntryExtra = Json{{"attachments", {"chart.png"}}, {"mood", nullptr}};

// Works on its own copy of the object and returns it. A key that is already there is overwritten
// by the one from extra.
Json with_members(Json object, const Json& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        object[it.key()] = *it;
    }
    return object;
}

// Builds either trade as raw JSON, since the extra keys have no field in a record to be set
// through. "snap_extra" and "thesis_extra" sit inside the entry snapshot and the thesis, so keys
// within those nested objects are covered as well.
Json stored_trade(bool option)
{
    Json trade = {
        {"trade_id", option ? "opt" : "stk"},
        {"asset_type", option ? "option" : "stock"},
        {"symbol", "QQQ"},
        {"entry_snapshot", Json{{"spot_price", 430.0}, {"snap_extra", "kept"}}},
        {"thesis_payload", Json{{"summary", "s"}, {"thesis_extra", 1}}},
        {"journal_entries", Json::array({with_members(Json{{"entry_id", "e1"},
                                                           {"created_at", "2025-01-02T10:00:00Z"},
                                                           {"kind", "note"},
                                                           {"title", "First"},
                                                           {"note", "n"},
                                                           {"payload", Json::object()}},
                                                      kEntryExtra)})},
    };
    if (option) {
        // The leg has an entry price but no exit price, so it is still open and can be closed in
        // the last block of the dialog test.
        trade["option_legs"] = Json::array({with_members(Json{{"side", "sell"},
                                                              {"contracts", 1},
                                                              {"right", "call"},
                                                              {"strike", 460.0},
                                                              {"expiration", "2027-01-15"},
                                                              {"entry_price", 1.2}},
                                                         kLegExtra)});
    } else {
        trade["stock_quantity"] = 100.0;
        trade["stock_entry_price"] = 10.0;
    }
    return with_members(trade, kTradeExtra);
}

void expect_members(const Json& object, const Json& extra, const std::string& where)
{
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // The presence check comes first because reading a missing key from a const JSON object is
        // not allowed. It also tells a stored null, such as "mood", from a key that was lost. A
        // failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(object.contains(it.key())) << where << ": " << it.key();
        EXPECT_EQ(object[it.key()], *it) << where << ": " << it.key();
    }
}

// The trade as the journal file holds it after the dialog's result was stored.
void expect_all_kept(TradeStore& store, const QString& id, bool option)
{
    // Reads the trade back from the store instead of taking the test's own copy, so a key dropped
    // while storing is noticed too.
    const std::optional<TradeRecord> trade = store.get_trade(id);
    ASSERT_TRUE(trade);
    const Json d = trade->to_dict();
    expect_members(d, kTradeExtra, "trade");
    EXPECT_EQ(d["entry_snapshot"]["snap_extra"], "kept");
    EXPECT_EQ(d["thesis_payload"]["thesis_extra"], 1);
    ASSERT_FALSE(d["journal_entries"].empty());
    // The original entry has to stay first, with the entries made by the dialogs placed behind it.
    // The same holds for the leg below: an added leg comes after it, and a closed leg stays in the
    // list.
    expect_members(d["journal_entries"][0], kEntryExtra, "entry");
    if (option) {
        ASSERT_FALSE(d["option_legs"].empty());
        expect_members(d["option_legs"][0], kLegExtra, "leg");
    }
}

// The order of the members matters. The store's path comes from dir, so dir must be built first,
// and it is destroyed last, after the store is gone.
struct Journal {
    QTemporaryDir dir;
    TradeStore store{dir.filePath(QStringLiteral("trade_journal.json"))};

    // Returns the trade as read back from the store, so each dialog starts from a record that has
    // already been through storage once.
    TradeRecord put(bool option)
    {
        TradeRecord trade = TradeRecord::from_dict(stored_trade(option));
        store.upsert_trade(trade);
        return *store.get_trade(trade.trade_id);
    }
    void save(TradeRecord trade) { store.upsert_trade(trade); }
};

// button() returns null for a standard button that the box does not have. This lets the record
// editor, which has Save, and the dialogs with OK share one helper.
QPushButton* ok_button(QDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    return ok != nullptr ? ok : box->button(QDialogButtonBox::Save);
}

}  // namespace

TEST(RecordUnknownKeys, TheRecordEditorKeepsThemAtEveryLevel)
{
    Warnings warnings;
    // Each pass has its own journal in its own directory, so the option trade and the stock trade
    // cannot affect each other.
    for (const bool option : {true, false}) {
        Journal journal;
        const TradeRecord trade = journal.put(option);
        TradeRecordEditDialog editor(trade, nullptr, warnings.prompts());
        // Nothing is edited, so a key missing afterwards was lost by the editor's own reading and
        // writing of the record.
        ok_button(editor)->click();
        ASSERT_TRUE(editor.record()) << warnings.seen.join(QLatin1Char('\n')).toStdString();
        journal.save(*editor.record());
        expect_all_kept(journal.store, trade.trade_id, option);
    }
}

TEST(RecordUnknownKeys, EveryEntryDialogKeepsThem)
{
    // The blocks follow one pattern: store a trade, fill in a dialog, accept it, apply its result
    // to the trade, save and compare. Acceptance is asserted before the result is read, because a
    // refused dialog has no valid result to apply.
    Warnings warnings;
    {
        Journal journal;
        TradeRecord trade = journal.put(true);
        JournalNoteDialog dialog(trade, nullptr, warnings.prompts());
        child<QTextEdit>(dialog, "noteEdit")->setPlainText(QStringLiteral("Holding."));
        ok_button(dialog)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // The dialog only hands over the new entry. Appending it to the trade is left to the
        // caller.
        trade.journal_entries.push_back(dialog.entry());
        journal.save(trade);
        expect_all_kept(journal.store, trade.trade_id, true);
    }
    {
        Journal journal;
        TradeRecord trade = journal.put(false);
        StockTransactionDialog dialog(trade, nullptr, warnings.prompts());
        child<QDoubleSpinBox>(dialog, "priceSpin")->setValue(11.0);
        ok_button(dialog)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // The payload describes the transaction, and this call changes the trade by it. The check
        // therefore covers the dialog and the journal step together.
        journal::apply_stock_transaction(trade, dialog.payload());
        journal.save(trade);
        expect_all_kept(journal.store, trade.trade_id, false);
    }
    {
        Journal journal;
        TradeRecord trade = journal.put(true);
        OptionLegDialog dialog(trade, nullptr, warnings.prompts());
        // The new leg gets a strike of 470 next to the stored 460. The stored leg remains at index
        // 0, where its extra keys are looked for.
        child<QDoubleSpinBox>(dialog, "strikeSpin")->setValue(470);
        child<QLineEdit>(dialog, "expirationEdit")->setText(QStringLiteral("2027-01-15"));
        child<QDoubleSpinBox>(dialog, "entrySpin")->setValue(0.5);
        ok_button(dialog)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        journal::add_option_leg(trade, dialog.leg(), dialog.note());
        journal.save(trade);
        expect_all_kept(journal.store, trade.trade_id, true);
    }
    {
        Journal journal;
        TradeRecord trade = journal.put(true);
        CloseOptionLegDialog dialog(trade, nullptr, warnings.prompts());
        child<QDoubleSpinBox>(dialog, "exitSpin")->setValue(0.4);
        ok_button(dialog)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // The call reports whether the leg could be closed. Without this assertion, a leg that was
        // never closed would still pass the check for kept keys.
        ASSERT_TRUE(journal::close_option_leg(trade, dialog.leg_index(), dialog.exit_price(), dialog.note()));
        journal.save(trade);
        expect_all_kept(journal.store, trade.trade_id, true);
        // The closing entry records the leg with its own extra keys.
        const Json closing = journal.store.get_trade(trade.trade_id)->journal_entries.back().payload.get();
        expect_members(closing["leg"], kLegExtra, "closed leg");
    }
    // The log is shared by all four blocks, so one check at the end shows that none of the dialogs
    // gave a warning.
    EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join(QLatin1Char('\n')).toStdString();
}
