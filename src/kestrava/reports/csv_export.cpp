/*
 * Turns trades into rows for four CSV exports and hands them to write_csv. Three exports are
 * driven by column tables that pair a header with a function reading one cell, and export_row runs
 * such a table over one source. The sources differ: a trade on its own, a journal entry with its
 * trade, or an option leg with its trade, number and mark. rows_of_trades calls a lambda that
 * appends the rows of one trade, which may be none. The audit export takes its rows from
 * audit_trades instead of a table.
 */
#include "kestrava/reports/csv_export.h"

#include "base/json_io.h"
#include "base/report_math.h"
#include "kestrava/reports/trade_audit.h"
#include "kestrava/reports/trade_slices.h"
#include "trade/trade_pl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrava {

using trade::TradeRecord;

namespace {

// All tags share one cell: "earnings" and "breakout" become "earnings; breakout". The separator
// holds no comma, so it does not by itself make the writer quote the cell.
QString joined_tags(const TradeRecord& trade)
{
    QStringList tags;
    for (const QString& tag : trade.thesis_tags) {
        tags.append(tag);
    }
    return tags.join(QStringLiteral("; "));
}

// One column of an export: its header and its cell for one row's source. A column of an export
// is one line of its table; the header follows the table's order.
template <typename Source>
struct CsvColumn {
    // Points at a string literal in the tables below, which lives as long as the program; nothing
    // here owns or frees it.
    const char* header;
    // A plain function pointer, so only a lambda without captures fits. Whatever a cell needs must
    // therefore be reachable from its Source, which is why entries and legs are wrapped together
    // with their trade.
    Json (*cell)(const Source&);
};

// Sets a key for every column, also when the cell is null, so all rows of one table have the same
// columns. Headers must be unique within a table: a repeated one would overwrite the earlier cell
// instead of adding a column.
template <typename Source, size_t N>
ExportRow export_row(const std::array<CsvColumn<Source>, N>& columns, const Source& source)
{
    ExportRow row = Json::object();
    for (const CsvColumn<Source>& column : columns) {
        row[column.header] = column.cell(source);
    }
    return row;
}

using base::json_optional;
using base::json_text;
using TradeColumn = CsvColumn<TradeRecord>;

// clang-format off
const std::array TRADE_COLUMNS = {
    TradeColumn{"trade_id", [](const TradeRecord& t) { return json_text(t.trade_id); }},
    TradeColumn{"created_at", [](const TradeRecord& t) { return json_text(t.created_at); }},
    TradeColumn{"updated_at", [](const TradeRecord& t) { return json_text(t.updated_at); }},
    TradeColumn{"opened_at", [](const TradeRecord& t) { return json_text(t.opened_at); }},
    TradeColumn{"closed_at", [](const TradeRecord& t) { return json_text(t.closed_at); }},
    TradeColumn{"status", [](const TradeRecord& t) { return json_text(trade::normalize_status(t.status)); }},
    TradeColumn{"asset_type", [](const TradeRecord& t) { return json_text(t.asset_type); }},
    TradeColumn{"symbol", [](const TradeRecord& t) { return json_text(t.symbol); }},
    TradeColumn{"company_name", [](const TradeRecord& t) { return json_text(t.company_name); }},
    TradeColumn{"strategy", [](const TradeRecord& t) { return json_text(t.strategy_label()); }},
    TradeColumn{"thesis_tags", [](const TradeRecord& t) { return json_text(joined_tags(t)); }},
    TradeColumn{"stock_side", [](const TradeRecord& t) { return json_text(t.stock_position_side); }},
    TradeColumn{"stock_quantity", [](const TradeRecord& t) { return json_optional(t.stock_quantity); }},
    TradeColumn{"stock_entry_price", [](const TradeRecord& t) { return json_optional(t.stock_entry_price); }},
    TradeColumn{"stock_exit_price", [](const TradeRecord& t) { return json_optional(t.stock_exit_price); }},
    TradeColumn{"option_legs", [](const TradeRecord& t) { return Json(static_cast<std::int64_t>(t.option_legs.size())); }},
    TradeColumn{"fees", [](const TradeRecord& t) { return Json(t.fees); }},
    TradeColumn{"realized_pl", [](const TradeRecord& t) { return json_optional(trade::realized_pl(t)); }},
    TradeColumn{"open_pl", [](const TradeRecord& t) { return json_optional(trade::open_pl(t)); }},
    TradeColumn{"known_pl", [](const TradeRecord& t) { return json_optional(trade::known_pl(t)); }},
    TradeColumn{"journal_entries", [](const TradeRecord& t) { return Json(static_cast<std::int64_t>(t.journal_entries.size())); }},
    TradeColumn{"notes", [](const TradeRecord& t) { return json_text(t.notes); }},
};
// clang-format on

// A journal entry with the trade it belongs to.
struct EntryOfTrade {
    // References into the caller's trades: the pair is built for one export_row call and must not
    // be kept beyond the trade.
    const TradeRecord& trade;
    const trade::JournalEntryRecord& entry;
};
using EntryColumn = CsvColumn<EntryOfTrade>;

// clang-format off
const std::array ENTRY_COLUMNS = {
    EntryColumn{"trade_id", [](const EntryOfTrade& e) { return json_text(e.trade.trade_id); }},
    EntryColumn{"symbol", [](const EntryOfTrade& e) { return json_text(e.trade.symbol); }},
    EntryColumn{"status", [](const EntryOfTrade& e) { return json_text(trade::normalize_status(e.trade.status)); }},
    EntryColumn{"asset_type", [](const EntryOfTrade& e) { return json_text(e.trade.asset_type); }},
    EntryColumn{"strategy", [](const EntryOfTrade& e) { return json_text(e.trade.strategy_label()); }},
    EntryColumn{"entry_id", [](const EntryOfTrade& e) { return json_text(e.entry.entry_id); }},
    EntryColumn{"created_at", [](const EntryOfTrade& e) { return json_text(e.entry.created_at); }},
    EntryColumn{"kind", [](const EntryOfTrade& e) { return json_text(e.entry.kind); }},
    EntryColumn{"title", [](const EntryOfTrade& e) { return json_text(e.entry.title); }},
    EntryColumn{"note", [](const EntryOfTrade& e) { return json_text(e.entry.note); }},
    EntryColumn{"payload_json", [](const EntryOfTrade& e) {
        // A payload that is not an object is written as an empty object, so a reader of this
        // column can expect a JSON object in every row.
        return Json(base::dump_json_sorted_compact(e.entry.payload.is_object() ? e.entry.payload.get() : Json::object()));
    }},
};
// clang-format on

// An option leg with the trade it belongs to, its place among the trade's legs (from 1) and its
// current mark.
struct LegOfTrade {
    // Refers to the caller's trade and leg without copying them, so it has the same short life as
    // EntryOfTrade.
    const TradeRecord& trade;
    const trade::OptionLegRecord& leg;
    std::int64_t number;
    // Carried in from outside because the marks are worked out for a whole trade at once, while a
    // cell function sees a single leg. Empty when the leg has no mark.
    std::optional<double> mark;
};
using LegColumn = CsvColumn<LegOfTrade>;

// clang-format off
const std::array LEG_COLUMNS = {
    LegColumn{"trade_id", [](const LegOfTrade& l) { return json_text(l.trade.trade_id); }},
    LegColumn{"symbol", [](const LegOfTrade& l) { return json_text(l.trade.symbol); }},
    LegColumn{"status", [](const LegOfTrade& l) { return json_text(trade::normalize_status(l.trade.status)); }},
    LegColumn{"strategy", [](const LegOfTrade& l) { return json_text(l.trade.strategy_label()); }},
    LegColumn{"leg_index", [](const LegOfTrade& l) { return Json(l.number); }},
    LegColumn{"side", [](const LegOfTrade& l) { return json_text(l.leg.side); }},
    LegColumn{"contracts", [](const LegOfTrade& l) { return Json(static_cast<std::int64_t>(l.leg.contracts)); }},
    LegColumn{"right", [](const LegOfTrade& l) { return json_text(l.leg.right); }},
    LegColumn{"strike", [](const LegOfTrade& l) { return Json(l.leg.strike); }},
    LegColumn{"expiration", [](const LegOfTrade& l) { return json_text(l.leg.expiration); }},
    LegColumn{"entry_price", [](const LegOfTrade& l) { return json_optional(l.leg.entry_price); }},
    LegColumn{"exit_price", [](const LegOfTrade& l) { return json_optional(l.leg.exit_price); }},
    LegColumn{"current_mark", [](const LegOfTrade& l) { return json_optional(l.mark); }},
    LegColumn{"leg_key", [](const LegOfTrade& l) { return json_text(trade::option_leg_key(l.leg)); }},
};
// clang-format on

}  // namespace

// Each call of the lambda appends exactly one row, whatever the trade's type or status; values
// that do not apply are left to their cells.
std::vector<ExportRow> trade_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        rows.push_back(export_row(TRADE_COLUMNS, trade));
    });
}

// One row per journal entry, with the trade's own fields repeated in each. Two trades with three
// and zero entries give three rows, so a trade without entries does not appear at all.
std::vector<ExportRow> journal_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        for (const trade::JournalEntryRecord& entry : trade.journal_entries) {
            rows.push_back(export_row(ENTRY_COLUMNS, EntryOfTrade{trade, entry}));
        }
    });
}

std::vector<ExportRow> option_leg_export_rows(const std::vector<TradeRecord>& trades)
{
    return rows_of_trades(trades, [](const TradeRecord& trade, std::vector<ExportRow>& rows) {
        // Other trades add no rows, even if they carry legs.
        if (!trade.is_option()) {
            return;
        }
        // Asked for once per trade, before the loop, and matched to the legs by position.
        const std::vector<std::optional<double>> marks = trade::option_marks(trade);
        for (std::size_t i = 0; i < static_cast<std::size_t>(trade.option_legs.size()); ++i) {
            // The list of marks may be shorter than the list of legs: with three legs and two
            // marks, the third leg is still exported, with an empty mark, and nothing is read past
            // the end.
            const std::optional<double> mark = i < marks.size() ? marks[i] : std::nullopt;
            rows.push_back(export_row(LEG_COLUMNS,
                                      LegOfTrade{trade, trade.option_legs[i], static_cast<std::int64_t>(i + 1), mark}));
        }
    });
}

// The result is the number of rows, without the header line. The columns come from the rows
// themselves, so an export without trades has the header "empty" rather than the names of the
// table.
int export_trades_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, trade_export_rows(trades));
}

int export_journal_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, journal_export_rows(trades));
}

// The result counts legs, not trades: one option trade with four legs returns 4, and a list
// without option trades returns 0.
int export_option_legs_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, option_leg_export_rows(trades));
}

// No column table applies here: the header follows from the keys of the audit rows, so a key added
// to those rows becomes a column without a change in this file.
int export_audit_csv(const std::vector<TradeRecord>& trades, const QString& path)
{
    return write_csv(path, audit_trades(trades));
}

}  // namespace kestrava
