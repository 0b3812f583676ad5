#include "kestrava/ui/journal/journal_dialog_hooks.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/refresh/market_data.h"
#include "base/values.h"

namespace kestrava {

namespace {

const QString UNAVAILABLE = QStringLiteral("This feature is not available yet.");

// Stand-in for a record dialog that has not arrived: says so and changes nothing.
template <typename Result>
auto not_yet(const UiPrompts& prompts, const QString& title)
{
    return [prompts, title](const TradeRecord&, QWidget* parent) -> std::optional<Result> {
        if (prompts.information) {
            prompts.information(parent, title, UNAVAILABLE);
        }
        return std::nullopt;
    };
}

}  // namespace

void refresh_trade_live_snapshot(TradeRecord& trade)
{
    Json live = require_live_snapshot(trade.symbol);
    if (trade.is_option()) {
        Json marks = Json::array();
        Json rows = Json::array();
        for (size_t i = 0; i < trade.option_legs.size(); ++i) {
            const OptionLegRecord& leg = trade.option_legs[i];
            Json info = leg.exit_price
                            ? Json{{"mark", nullptr}, {"source", "closed"}, {"detail", "Leg is closed"}}
                            : option_leg_mark_snapshot(trade.symbol, leg.to_dict(), live, trade.entry_snapshot, true);
            const auto mark = journal::as_float(common::json_member(info, "mark"));
            auto text_of = [&info](const char* key) {
                const Json& v = common::json_member(info, key);
                return v.is_string() ? v.get<std::string>() : std::string();
            };
            marks.push_back(common::json_or_null(mark));
            Json row = Json::object();
            row["index"] = static_cast<int>(i);
            row["key"] = journal::option_leg_key(leg).toStdString();
            row["label"] = journal::option_leg_label(leg, static_cast<int>(i)).toStdString();
            row["mark"] = common::json_or_null(mark);
            row["source"] = text_of("source");
            row["detail"] = text_of("detail");
            row["closed"] = leg.exit_price.has_value();
            rows.push_back(std::move(row));
        }
        live["option_marks"] = std::move(marks);
        live["option_leg_marks"] = std::move(rows);
    }
    trade.live_snapshot = std::move(live);
}

JournalDialogHooks JournalDialogHooks::standard(const UiPrompts& prompts)
{
    JournalDialogHooks hooks;
    hooks.journal_note = not_yet<JournalEntryRecord>(prompts, QStringLiteral("Journal Entry"));
    hooks.stock_transaction = not_yet<Json>(prompts, QStringLiteral("Stock Transaction"));
    hooks.add_option_leg = not_yet<std::pair<OptionLegRecord, QString>>(prompts, QStringLiteral("Add Option Leg"));
    hooks.close_option_leg = not_yet<CloseLeg>(prompts, QStringLiteral("Close Option Leg"));
    hooks.trade_summary = [prompts](TradeStore&, const TradeRecord&, const UiSettings&, QWidget* parent) {
        if (prompts.information) {
            prompts.information(parent, QStringLiteral("Trade Summary"), UNAVAILABLE);
        }
        return false;
    };
    hooks.new_trade = [prompts](TradeStore&, const UiSettings&, QWidget* parent) -> std::optional<QString> {
        if (prompts.information) {
            prompts.information(parent, QStringLiteral("New Trade"), UNAVAILABLE);
        }
        return std::nullopt;
    };
    hooks.refresh_trade = &refresh_trade_live_snapshot;
    return hooks;
}

}  // namespace kestrava
