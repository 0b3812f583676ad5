#pragma once
// Strategy-fit grading: how well a set of legs forms the named strategy (sanity and template
// checks) and, when market context is given, how well the market backs it (timing, trend,
// recent movement, distance to the thesis strike). Pure; safe on any thread.
#include "strategies/fit_records.h"
#include "strategies/strategy_keys.h"

#include <vector>

namespace strategies {

struct StrategyFitInputs {
    Json contracts = 1;   // sets of the structure; empty values count as 1
    Json spot;            // price of the underlying; null when unknown
    Json dte;             // days to expiration; null when unknown
    Json market_context;  // market snapshot of the underlying; anything but an object is empty
};

// Throws std::invalid_argument when `contracts` is neither a number nor the text of a whole
// number; every other unreadable input only removes the checks that need it.
StrategyFitResult compute_strategy_fit(const Json& strategy_key, const std::vector<FitLeg>& legs,
                                       const StrategyFitInputs& inputs = {});

}  // namespace strategies
