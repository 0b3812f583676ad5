#include "kestrava/reports/csv_export.h"

#include "base/json_io.h"
#include "base/report_math.h"
#include "kestrava/reports/trade_audit.h"
#include "kestrava/reports/trade_slices.h"
#include "trade/trade_pl.h"

namespace kestrava {
namespace {

QString joined_tags(const TradeRecord& trade)
{
    QStringList tags;
    for (const QString& tag : trade.thesis_tags) {
        tags.append(tag);
    }
    return tags.join(QStringLiteral("; "));
}

}  // namespace

std::vector<ExportRow> trade_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        ExportRow row = Json::object();
        row["trade_id"] = base::json_text(trade.trade_id);
        row["created_at"] = base::json_text(trade.created_at);
        row["updated_at"] = base::json_text(trade.updated_at);
        row["opened_at"] = base::json_text(trade.opened_at);
        row["closed_at"] = base::json_text(trade.closed_at);
        row["status"] = base::json_text(normalize_status(trade.status));
        row["asset_type"] = base::json_text(trade.asset_type);
        row["symbol"] = base::json_text(trade.symbol);
        row["company_name"] = base::json_text(trade.company_name);
        row["strategy"] = base::json_text(trade.strategy_label());
        row["thesis_tags"] = base::json_text(joined_tags(trade));
        row["stock_side"] = base::json_text(trade.stock_position_side);
        row["stock_quantity"] = base::json_optional(trade.stock_quantity);
        row["stock_entry_price"] = base::json_optional(trade.stock_entry_price);
        row["stock_exit_price"] = base::json_optional(trade.stock_exit_price);
        row["option_legs"] = static_cast<std::int64_t>(trade.option_legs.size());
        row["fees"] = trade.fees;
        row["realized_pl"] = base::json_optional(realized_pl(trade));
        row["open_pl"] = base::json_optional(open_pl(trade));
        row["known_pl"] = base::json_optional(known_pl(trade));
        row["journal_entries"] = static_cast<std::int64_t>(trade.journal_entries.size());
        row["notes"] = base::json_text(trade.notes);
        rows.push_back(std::move(row));
    });
}

std::vector<ExportRow> journal_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        for (const JournalEntryRecord& entry : trade.journal_entries) {
            ExportRow row = Json::object();
            row["trade_id"] = base::json_text(trade.trade_id);
            row["symbol"] = base::json_text(trade.symbol);
            row["status"] = base::json_text(normalize_status(trade.status));
            row["asset_type"] = base::json_text(trade.asset_type);
            row["strategy"] = base::json_text(trade.strategy_label());
            row["entry_id"] = base::json_text(entry.entry_id);
            row["created_at"] = base::json_text(entry.created_at);
            row["kind"] = base::json_text(entry.kind);
            row["title"] = base::json_text(entry.title);
            row["note"] = base::json_text(entry.note);
            const Json payload = entry.payload.is_object() ? entry.payload.get() : Json::object();
            row["payload_json"] = base::dump_json_sorted_compact(payload);
            rows.push_back(std::move(row));
        }
    });
}

std::vector<ExportRow> option_leg_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        if (!trade.is_option()) {
            return;
        }
        const std::vector<std::optional<double>> marks = option_marks(trade);
        for (std::size_t i = 0; i < static_cast<std::size_t>(trade.option_legs.size()); ++i) {
            const OptionLegRecord& leg = trade.option_legs[i];
            ExportRow row = Json::object();
            row["trade_id"] = base::json_text(trade.trade_id);
            row["symbol"] = base::json_text(trade.symbol);
            row["status"] = base::json_text(normalize_status(trade.status));
            row["strategy"] = base::json_text(trade.strategy_label());
            row["leg_index"] = static_cast<std::int64_t>(i + 1);
            row["side"] = base::json_text(leg.side);
            row["contracts"] = static_cast<std::int64_t>(leg.contracts);
            row["right"] = base::json_text(leg.right);
            row["strike"] = leg.strike;
            row["expiration"] = base::json_text(leg.expiration);
            row["entry_price"] = base::json_optional(leg.entry_price);
            row["exit_price"] = base::json_optional(leg.exit_price);
            row["current_mark"] = i < marks.size() ? base::json_optional(marks[i]) : Json(nullptr);
            row["leg_key"] = base::json_text(option_leg_key(leg));
            rows.push_back(std::move(row));
        }
    });
}

int export_trades_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, trade_export_rows(trades));
}

int export_journal_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, journal_export_rows(trades));
}

int export_option_legs_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, option_leg_export_rows(trades));
}

int export_audit_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, audit_trades(trades));
}

}  // namespace kestrava
