#pragma once
// The stock lane of a new scenario (fractional shares worth the budget at the entry spot, long for
// an up thesis, short for a down one) and the option structure and picker priority a direction
// and conviction profile call for.
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_thesis.h"

#include <QString>

#include <optional>

namespace kestrava::dual_path {

DualPathStockLaneRecord build_stock_lane(const QString& direction, double budget, std::optional<double> spot,
                                         double move_value, const QString& move_unit);

// "long_call"/"long_put", "bull_put_spread"/"bear_call_spread" or "vertical_call"/"vertical_put".
QString strategy_key_for(const QString& direction, const DualPathConvictionProfile& profile);
// "upside" for a move of 10 % or more unless the profile sells credit; else the profile's own.
QString score_priority_for(const DualPathConvictionProfile& profile, std::optional<double> move_pct);

}  // namespace kestrava::dual_path
