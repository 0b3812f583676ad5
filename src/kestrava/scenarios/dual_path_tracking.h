#pragma once
// Live re-marking of a "What IF?" scenario: fetch the underlying's live data, settle the option
// lane when every leg is due, else re-mark both lanes, and keep one dated snapshot per market day
// (at most 40). Blocks on network requests; callers run it on a copy of the stored scenario.
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <optional>

namespace kestrava::dual_path {

inline constexpr int SNAPSHOT_HISTORY_LIMIT = 40;

struct RefreshOptions {
    // The caller's lookup of the symbol, used for the company name; looked up when absent.
    std::optional<SymbolLookupResult> symbol_context;
    bool capture_history = true;
    // A tracked refresh without a current price is a failure (LiveSnapshotUnavailable is thrown
    // and the scenario is left as it was). A new scenario's first marking passes false.
    bool require_live_price = true;
};

// Appends a history entry, or replaces the last one when it is of the same market date.
void capture_snapshot_history(DualPathScenarioRecord& scenario);

// Re-marks or settles `scenario` in place and returns it. A scenario settled before is returned
// unchanged: its settled figures and snapshot stay.
DualPathScenarioRecord& refresh_dual_path_scenario_live(DualPathScenarioRecord& scenario, const ScenarioMarket& market,
                                                        const RefreshOptions& options = {});

}  // namespace kestrava::dual_path
