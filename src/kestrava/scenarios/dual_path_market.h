#pragma once
// The market data a scenario is tracked with, as replaceable functions: the live ones ask the
// quote service (blocking); tests hand in their own.
#include "base/json.h"
#include "kestrava/refresh/market_data.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kestrava::dual_path {

struct ScenarioMarket {
    std::function<SymbolLookupResult(const QString& symbol)> lookup_symbol_context;
    std::function<Json(const QString& symbol)> refresh_live_snapshot;
    // (symbol, leg dictionary, live snapshot, entry snapshot, allow live lookup) -> {mark, source, detail}
    std::function<Json(const QString&, const Json&, const Json&, const Json&, bool)> option_leg_mark_snapshot;
    std::function<std::optional<double>(const QString& symbol, const QDate& day)> underlying_close_on_date;
    std::function<std::optional<double>(const QString& symbol)> underlying_last;
};

// The quote-service implementations.
ScenarioMarket live_scenario_market();

}  // namespace kestrava::dual_path
