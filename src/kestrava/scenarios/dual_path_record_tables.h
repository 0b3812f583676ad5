/*
 * Binds each JSON key of the scenario file to the record member it fills, with the kind of value
 * and, where given, its rule. The tables nest: SCENARIO_TABLE takes in STOCK_LANE_TABLE and,
 * through OptionLaneMember, OPTION_LANE_TABLE, whose legs use LEG_TABLE, so an inner table has to
 * be declared before the one that uses it. The quoted keys are the stored format: a C++ member can
 * be renamed together with its pointer here, but a changed key no longer matches files already
 * written. The two retired keys carry no member pointer, as no field of the record holds them.
 */
#pragma once
// The "What IF?" scenario's records as their tables (trade/record_table.h): the members of a stock
// lane, an option lane and a scenario in the order the scenario file holds them. A new member of
// one of these records is one line here.
#include "kestrava/scenarios/dual_path_models.h"
#include "trade/record_table.h"
#include "trade/trade_record_tables.h"

#include <type_traits>

namespace kestrava::record_table {

// These tables are made of the record tables' own kinds of member.
using namespace trade::record_table;

// clang-format off
inline constexpr auto STOCK_LANE_TABLE = table("stock lane", "mapping", &DualPathStockLaneRecord::unknown_fields,
    text("position_side", &DualPathStockLaneRecord::position_side, TextRule::Choice, u"long"),
    text("label", &DualPathStockLaneRecord::label, TextRule::Label, u"Long Stock"),
    real("budget", &DualPathStockLaneRecord::budget),
    optional_real("entry_price", &DualPathStockLaneRecord::entry_price),
    optional_real("current_price", &DualPathStockLaneRecord::current_price),
    optional_real("share_quantity", &DualPathStockLaneRecord::share_quantity),
    optional_real("target_price", &DualPathStockLaneRecord::target_price),
    optional_real("target_move_value", &DualPathStockLaneRecord::target_move_value),
    optional_real("target_move_pct", &DualPathStockLaneRecord::target_move_pct),
    optional_real("current_pnl", &DualPathStockLaneRecord::current_pnl),
    optional_real("thesis_pnl", &DualPathStockLaneRecord::thesis_pnl),
    text("max_loss_text", &DualPathStockLaneRecord::max_loss_text, TextRule::Trimmed),
    text("summary", &DualPathStockLaneRecord::summary, TextRule::Trimmed),
    texts("pros", &DualPathStockLaneRecord::pros),
    texts("cons", &DualPathStockLaneRecord::cons));

inline constexpr auto OPTION_LANE_TABLE = table("option lane", "mapping", &DualPathOptionLaneRecord::unknown_fields,
    text("strategy_key", &DualPathOptionLaneRecord::strategy_key, TextRule::Trimmed),
    text("strategy_code", &DualPathOptionLaneRecord::strategy_code, TextRule::Trimmed),
    text("label", &DualPathOptionLaneRecord::label, TextRule::Trimmed),
    text("conviction_profile", &DualPathOptionLaneRecord::conviction_profile, TextRule::Trimmed),
    text("conviction_label", &DualPathOptionLaneRecord::conviction_label, TextRule::Trimmed),
    text("entry_type", &DualPathOptionLaneRecord::entry_type, TextRule::Trimmed),
    text("risk_type", &DualPathOptionLaneRecord::risk_type, TextRule::Given, u"defined"),
    whole("contracts", &DualPathOptionLaneRecord::contracts, scenario_as_int, 1, 1),
    text("expiration", &DualPathOptionLaneRecord::expiration, TextRule::Trimmed),
    optional_real("entry_net_price", &DualPathOptionLaneRecord::entry_net_price),
    optional_real("current_net_price", &DualPathOptionLaneRecord::current_net_price),
    optional_real("max_risk", &DualPathOptionLaneRecord::max_risk),
    optional_real("target_pnl", &DualPathOptionLaneRecord::target_pnl),
    optional_real("current_pnl", &DualPathOptionLaneRecord::current_pnl),
    text("profit_window", &DualPathOptionLaneRecord::profit_window, TextRule::Trimmed),
    text("max_risk_text", &DualPathOptionLaneRecord::max_risk_text, TextRule::Trimmed),
    text("max_profit_text", &DualPathOptionLaneRecord::max_profit_text, TextRule::Trimmed),
    text("summary", &DualPathOptionLaneRecord::summary, TextRule::Trimmed),
    texts("reasons", &DualPathOptionLaneRecord::reasons),
    texts("pros", &DualPathOptionLaneRecord::pros),
    texts("cons", &DualPathOptionLaneRecord::cons),
    records("legs", &DualPathOptionLaneRecord::legs, LEG_TABLE));
// clang-format on

// The scenario's option lane; a scenario of the older layout, which has none, builds it from its
// option candidates ("option_candidates", "selected_strategy_key").
struct OptionLaneMember
    : Nested<DualPathScenarioRecord, DualPathOptionLaneRecord, std::remove_cvref_t<decltype(OPTION_LANE_TABLE)>> {
    // Takes the scenario's whole object, not just the value under "option_lane", because the older
    // layout's keys are siblings of that key and couldn't be reached from inside it. The struct
    // has to stay an aggregate: SCENARIO_TABLE builds it with double braces, the inner pair going
    // to the Nested base, and a constructor, a private data member or a virtual function added
    // here would break that initialization. In the base, remove_cvref_t strips the const that
    // decltype reports for a constexpr variable, so that Nested is named with the plain table
    // type.
    void read(const Json& d, DualPathScenarioRecord& s, const ReadNotes& notes) const;
};

// clang-format off
inline constexpr auto SCENARIO_TABLE = table("scenario", "mapping", &DualPathScenarioRecord::unknown_fields,
    text("scenario_id", &DualPathScenarioRecord::scenario_id, TextRule::FreshId),
    text("created_at", &DualPathScenarioRecord::created_at, TextRule::Stamp),
    text("updated_at", &DualPathScenarioRecord::updated_at, TextRule::Stamp),
    text("tracking_status", &DualPathScenarioRecord::tracking_status, TextRule::Choice, u"open"),
    text("closed_at", &DualPathScenarioRecord::closed_at, TextRule::Trimmed),
    text("collection_key", &DualPathScenarioRecord::collection_key, TextRule::Choice, u"my_trades"),
    text("symbol", &DualPathScenarioRecord::symbol, TextRule::Upper),
    text("company_name", &DualPathScenarioRecord::company_name, TextRule::Trimmed),
    real("budget", &DualPathScenarioRecord::budget),
    text("direction", &DualPathScenarioRecord::direction, TextRule::Choice, u"up"),
    text("thesis_text", &DualPathScenarioRecord::thesis_text, TextRule::Trimmed),
    non_negative_real("move_value", &DualPathScenarioRecord::move_value),
    text("move_unit", &DualPathScenarioRecord::move_unit, TextRule::Choice, u"pct"),
    text("timeframe_mode", &DualPathScenarioRecord::timeframe_mode, TextRule::Choice, u"end_of_week"),
    whole("timeframe_weeks", &DualPathScenarioRecord::timeframe_weeks, scenario_as_int, 2, 1),
    text("timeframe_label", &DualPathScenarioRecord::timeframe_label, TextRule::Trimmed),
    text("target_date", &DualPathScenarioRecord::target_date, TextRule::Trimmed),
    whole("horizon_days", &DualPathScenarioRecord::horizon_days, scenario_as_int, 0, 0),
    text("conviction_profile", &DualPathScenarioRecord::conviction_profile, TextRule::Choice, u"balanced"),
    text("conviction_label", &DualPathScenarioRecord::conviction_label, TextRule::Trimmed),
    optional_real("entry_spot_price", &DualPathScenarioRecord::entry_spot_price),
    optional_real("close_spot_price", &DualPathScenarioRecord::close_spot_price),
    optional_real("spot_price", &DualPathScenarioRecord::spot_price),
    optional_real("previous_close", &DualPathScenarioRecord::previous_close),
    text("basket_window_id", &DualPathScenarioRecord::basket_window_id, TextRule::Trimmed),
    text("basket_window_label", &DualPathScenarioRecord::basket_window_label, TextRule::Trimmed),
    mapping("entry_snapshot", &DualPathScenarioRecord::entry_snapshot),
    mapping("live_snapshot", &DualPathScenarioRecord::live_snapshot),
    history("snapshot_history", &DualPathScenarioRecord::snapshot_history),
    nested("stock_lane", &DualPathScenarioRecord::stock_lane, STOCK_LANE_TABLE),
    OptionLaneMember{{"option_lane", &DualPathScenarioRecord::option_lane, &OPTION_LANE_TABLE}},
    retired<DualPathScenarioRecord>("option_candidates"),
    retired<DualPathScenarioRecord>("selected_strategy_key"));
// clang-format on

}  // namespace kestrava::record_table
