/*
 * Pairs the key text of every listed member with a pointer to that member and with the rule,
 * fallback text or element table that goes with it. The tables nest: LEG_TABLE and ENTRY_TABLE are
 * arguments of TRADE_TABLE, so both have to stay declared above it. Next to its rows, each table
 * also names the unknown_fields member of its record. As inline constexpr objects they are one
 * shared constant for all sources that include the header, with no start-up order to mind.
 */
#pragma once
// The journal's records as their tables (record_table.h): the members of an option leg, a journal
// entry and a trade in the order the journal file holds them. A new member of one of these records
// is one line here.
#include "trade/record_table.h"
#include "trade/trade_models.h"

namespace trade::record_table {

// clang-format off
inline constexpr auto LEG_TABLE = table("option leg", "dictionary", &OptionLegRecord::unknown_fields,
    text("side", &OptionLegRecord::side, TextRule::Choice, u"buy"),
    whole("contracts", &OptionLegRecord::contracts, journal_as_int, 1, 1),
    text("right", &OptionLegRecord::right, TextRule::Choice, u"call"),
    real("strike", &OptionLegRecord::strike),
    text("expiration", &OptionLegRecord::expiration, TextRule::Trimmed),
    optional_real("entry_price", &OptionLegRecord::entry_price),
    optional_real("exit_price", &OptionLegRecord::exit_price));

// The payload row passes a second text, which the dictionary rows of the trade leave out. The kind
// row is a Choice and so carries a text of its own, as the Choice rows of the other two tables do.
inline constexpr auto ENTRY_TABLE = table("journal entry", "dictionary", &JournalEntryRecord::unknown_fields,
    text("entry_id", &JournalEntryRecord::entry_id, TextRule::FreshId),
    text("created_at", &JournalEntryRecord::created_at, TextRule::Stamp),
    text("kind", &JournalEntryRecord::kind, TextRule::Choice, u"note"),
    text("title", &JournalEntryRecord::title, TextRule::Trimmed),
    text("note", &JournalEntryRecord::note, TextRule::Trimmed),
    dictionary("payload", &JournalEntryRecord::payload, "journal entry payload"));

// closed_at is Trimmed where the other three times are Stamp, so the four rows are not
// interchangeable. Quantity and stock prices are optional_real but fees is a plain real; the kind
// of a row has to change together with the type of its member. The journal_entries row names two
// members of the trade, unlike option_legs, which names one.
inline constexpr auto TRADE_TABLE = table("trade", "dictionary", &TradeRecord::unknown_fields,
    text("trade_id", &TradeRecord::trade_id, TextRule::FreshId),
    text("created_at", &TradeRecord::created_at, TextRule::Stamp),
    text("updated_at", &TradeRecord::updated_at, TextRule::Stamp),
    text("asset_type", &TradeRecord::asset_type, TextRule::Choice, u"stock"),
    text("symbol", &TradeRecord::symbol, TextRule::Symbol),
    text("company_name", &TradeRecord::company_name, TextRule::Trimmed),
    text("status", &TradeRecord::status, TextRule::Status),
    text("opened_at", &TradeRecord::opened_at, TextRule::Stamp),
    text("closed_at", &TradeRecord::closed_at, TextRule::Trimmed),
    text("strategy_template", &TradeRecord::strategy_template, TextRule::Trimmed),
    texts("thesis_tags", &TradeRecord::thesis_tags),
    text("thesis_summary", &TradeRecord::thesis_summary, TextRule::Trimmed),
    dictionary("thesis_payload", &TradeRecord::thesis_payload),
    text("thesis_notes", &TradeRecord::thesis_notes, TextRule::Trimmed),
    text("notes", &TradeRecord::notes, TextRule::Trimmed),
    dictionary("entry_snapshot", &TradeRecord::entry_snapshot),
    dictionary("live_snapshot", &TradeRecord::live_snapshot),
    text("stock_position_side", &TradeRecord::stock_position_side, TextRule::Choice, u"long"),
    optional_real("stock_quantity", &TradeRecord::stock_quantity),
    optional_real("stock_entry_price", &TradeRecord::stock_entry_price),
    optional_real("stock_exit_price", &TradeRecord::stock_exit_price),
    real("fees", &TradeRecord::fees),
    records("option_legs", &TradeRecord::option_legs, LEG_TABLE),
    records_keeping_unreadable("journal_entries", &TradeRecord::journal_entries,
                               &TradeRecord::unreadable_entries, ENTRY_TABLE));
// clang-format on

}  // namespace trade::record_table
