/*
 * Supplies the dialogs and the market lookup that stand behind the journal window's hooks. Each
 * dialog hook builds its dialog on the stack, runs it with exec() and returns once it has closed.
 * The four that record something on an existing trade hand the answer to the caller's `save`,
 * while the summary and new-trade dialogs are given the store itself. The refresh works on the one
 * record it is passed and opens no dialog.
 */
#include "kestrava/ui/journal/journal_dialog_hooks.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/refresh/market_data.h"
#include "base/values.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/kit/saving_dialog.h"
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/records/trade_record_summary_dialog.h"

namespace kestrava {

using trade::TradeRecord;

// Everything is gathered in `live` and moved into the trade by the last statement, so a lookup
// that throws on the way leaves the old snapshot whole.
void refresh_trade_live_snapshot(TradeRecord& trade)
{
    Json live = require_live_snapshot(trade.symbol);
    if (trade.is_option()) {
        Json marks = Json::array();
        Json rows = Json::array();
        for (qsizetype i = 0; i < trade.option_legs.size(); ++i) {
            const trade::OptionLegRecord& leg = trade.option_legs[i];
            // A closed leg still gets its entry, with a null mark, so that positions in both
            // arrays match those in `option_legs`.
            Json info = leg.exit_price
                            ? Json{{"mark", nullptr}, {"source", "closed"}, {"detail", "Leg is closed"}}
                            : option_leg_mark_snapshot(trade.symbol, leg.to_dict(), live, trade.entry_snapshot, true);
            const auto mark = base::safe_float(base::json_member(info, "mark"));
            // A field that is not a string becomes an empty text; get<std::string>() on it would
            // throw and lose the whole refresh.
            auto text_of = [&info](const char* key) {
                const Json& v = base::json_member(info, key);
                return v.is_string() ? v.get<std::string>() : std::string();
            };
            marks.push_back(base::json_or_null(mark));
            Json row = Json::object();
            row["index"] = static_cast<int>(i);
            row["key"] = journal::option_leg_key(leg).toStdString();
            row["label"] = journal::option_leg_label(leg, static_cast<int>(i)).toStdString();
            row["mark"] = base::json_or_null(mark);
            row["source"] = text_of("source");
            row["detail"] = text_of("detail");
            row["closed"] = leg.exit_price.has_value();
            rows.push_back(std::move(row));
        }
        // An option trade without legs gets two empty arrays here; a trade that is not an option
        // gets neither key from this function.
        live["option_marks"] = std::move(marks);
        live["option_leg_marks"] = std::move(rows);
    }
    trade.live_snapshot = std::move(live);
}

// The hooks run after this function has returned, so their lambdas hold copies of `prompts` and
// `scale`.
JournalDialogHooks JournalDialogHooks::standard(const UiPrompts& prompts, double scale)
{
    JournalDialogHooks hooks;
    hooks.journal_note = [prompts, scale](const TradeRecord& trade, QWidget* parent,
                                          const SaveAnswer<trade::JournalEntryRecord>& save) {
        // `save` can be captured by reference because exec() returns before the hook does. The
        // entry is read from the dialog at each attempt, so a retry after a failed save takes what
        // the user has typed by then.
        SavingDialog<JournalNoteDialog> dialog([&save](JournalNoteDialog& d) { return save(d.entry(), &d); }, trade,
                                               parent, prompts, scale);
        dialog.exec();
    };
    hooks.stock_transaction = [prompts, scale](const TradeRecord& trade, QWidget* parent,
                                               const SaveAnswer<Json>& save) {
        SavingDialog<StockTransactionDialog> dialog(
            [&save](StockTransactionDialog& d) { return save(d.payload(), &d); }, trade, parent, prompts, scale);
        dialog.exec();
    };
    hooks.add_option_leg = [prompts, scale](const TradeRecord& trade, QWidget* parent,
                                            const SaveAnswer<std::pair<trade::OptionLegRecord, QString>>& save) {
        SavingDialog<OptionLegDialog> dialog(
            [&save](OptionLegDialog& d) { return save(std::make_pair(d.leg(), d.note()), &d); }, trade, parent, prompts,
            scale);
        dialog.exec();
    };
    hooks.close_option_leg = [prompts, scale](const TradeRecord& trade, QWidget* parent,
                                              const SaveAnswer<CloseLeg>& save) {
        SavingDialog<CloseOptionLegDialog> dialog(
            [&save](CloseOptionLegDialog& d) {
                // CloseLeg is filled by position: the order has to stay that of its fields.
                return save(CloseLeg{d.leg_index(), d.exit_price(), d.note()}, &d);
            },
            trade, parent, prompts, scale);
        dialog.exec();
    };
    hooks.trade_summary = [prompts](TradeStore& store, const TradeRecord& trade, const UiSettings& ui_settings,
                                    QWidget* parent) {
        TradeRecordSummaryDialog dialog(store, trade, ui_settings, parent, prompts);
        dialog.exec();
        // `changed` is read after exec() has returned, while the dialog still exists.
        return dialog.changed;
    };
    hooks.new_trade = [](TradeStore& store, const UiSettings& ui_settings, QWidget* parent) -> std::optional<QString> {
        TradeEntryDialog dialog(store, ui_settings, parent);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        // An accepted dialog that created no trade gives an empty id and not nullopt, so that the
        // caller can tell it from a cancelled one.
        return dialog.created_trade() ? dialog.created_trade()->trade_id : QString();
    };
    hooks.refresh_trade = &refresh_trade_live_snapshot;
    return hooks;
}

}  // namespace kestrava
