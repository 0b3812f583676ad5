/*
 * Fills a ScenarioMarket with thin lambdas that forward to the live market data functions, so no
 * request is made until one of them is called.
 */
#include "kestrava/scenarios/dual_path_market.h"

#include "trade/trade_market_data.h"

namespace kestrava::dual_path {

ScenarioMarket live_scenario_market()
{
    ScenarioMarket market;
    market.lookup_symbol_context = [](const QString& symbol) { return kestrava::lookup_symbol_context(symbol); };
    market.refresh_live_snapshot = [](const QString& symbol) { return kestrava::refresh_live_snapshot(symbol); };
    // Leg, live snapshot and entry snapshot all have the type Json, so swapping two of them would
    // still compile; their order must match the declaration in ScenarioMarket.
    market.option_leg_mark_snapshot = [](const QString& symbol, const Json& leg, const Json& live, const Json& entry,
                                         bool allow_live_lookup) {
        return kestrava::option_leg_mark_snapshot(symbol, leg, live, entry, allow_live_lookup);
    };
    market.underlying_close_on_date = [](const QString& symbol, const QDate& day) {
        return trade::get_underlying_close_on_date(symbol, trade::DateLike(day));
    };
    market.underlying_last = [](const QString& symbol) { return trade::get_underlying_last(symbol); };
    return market;
}

}  // namespace kestrava::dual_path
