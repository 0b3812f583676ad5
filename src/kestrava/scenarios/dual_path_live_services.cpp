/*
 * Connects scenario building to the real option chain loader, row pruning, strategy ranking and
 * market data. The two local functions translate between this namespace's Qt-based types and the
 * standard-string types of the libraries, and live_build_services hands them out as one set of
 * replaceable functions. Nothing is fetched when the set is made; the work happens when a build
 * calls a member.
 */
#include "kestrava/scenarios/dual_path_build_services.h"

#include "kestrava/scenarios/dual_path_thesis.h"
#include "option_chain/chain_loader.h"
#include "option_chain/row_pruning.h"
#include "strategies/picker_profiles.h"
#include "strategies/picker_ranking.h"

#include <stdexcept>

namespace kestrava::dual_path {
namespace {

LoadedChain load_chain_from_quote_service(const QString& symbol, int days_ahead, const BuildControl& control)
{
    option_chain::ChainLoadOptions options;
    options.days_ahead = days_ahead;
    options.compute_greeks = true;
    options.estimate_missing = true;
    // The load runs under the build's own cancel flag and the time the build has left, not under
    // limits of its own.
    options.cancel = control.cancel_flag();
    options.deadline = control.remaining();
    // Days to expiration count from the same New York date as the target window.
    options.today = new_york_today();
    const option_chain::ChainResult result = option_chain::load_options_chain_year(symbol.toStdString(), options);
    // A chain that could not be listed fails the option lane with the loader's reason.
    if (result.failed()) {
        // Throwing keeps a failed load apart from a chain that was loaded but holds no suitable
        // rows, which build_option_lane reports with its own message.
        throw std::runtime_error(result.error);
    }
    return {result.row_dicts(), result.underlying_price};
}

std::vector<PickerRecommendation> rank_with_strategy_picker(const PickerThesis& thesis, int limit,
                                                            const Json& market_context)
{
    // The fields are copied one by one, so a field added to PickerThesis has no effect on the
    // ranking until it is copied here too.
    strategies::StrategyPickerInputs inputs;
    inputs.symbol = thesis.symbol.toStdString();
    inputs.direction = thesis.direction.toStdString();
    inputs.horizon_days = thesis.horizon_days;
    inputs.horizon_min_days = thesis.horizon_min_days;
    inputs.horizon_max_days = thesis.horizon_max_days;
    inputs.target_move_low = thesis.target_move_low;
    inputs.target_move_high = thesis.target_move_high;
    inputs.target_move_unit = thesis.target_move_unit.toStdString();
    inputs.risk_preference = thesis.risk_preference.toStdString();
    inputs.short_options = thesis.short_options.toStdString();
    inputs.volatility_view = thesis.volatility_view.toStdString();
    inputs.score_priority = thesis.score_priority.toStdString();
    inputs.owns_shares = thesis.owns_shares;
    strategies::PickerRankOptions options;
    options.limit = limit;
    options.market_context = market_context;
    std::vector<PickerRecommendation> out;
    for (const strategies::StrategyPickerRecommendation& rec :
         strategies::rank_strategy_picker_profiles(strategies::build_strategy_picker_thesis(inputs), {}, options)) {
        // Only the key and the reasons are kept, in ranked order; fit_summary finds its structure
        // by that key.
        out.push_back({rec.profile.key, rec.reasons});
    }
    return out;
}

}  // namespace

ScenarioBuildServices live_build_services()
{
    ScenarioBuildServices services;
    services.market = live_scenario_market();
    services.load_chain = load_chain_from_quote_service;
    services.prune_rows = [](const std::vector<Json>& rows) { return option_chain::adaptive_prune_option_rows(rows); };
    services.rank_picker = rank_with_strategy_picker;
    return services;
}

}  // namespace kestrava::dual_path
