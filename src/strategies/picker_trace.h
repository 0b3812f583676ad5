#pragma once
// Words for a strategy-picker run: four numbered lines on how the thesis was read and what fit
// best, and advisories comparing the thesis direction with the moving-average trend.
#include "strategies/picker_profiles.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace strategies {

QStringList strategy_picker_trace(const StrategyPickerThesis& thesis,
                                  const std::vector<StrategyPickerRecommendation>& recommendations);

// One text without market context, otherwise two, or three with the moving-average snapshot.
QStringList strategy_picker_market_advisories(const StrategyPickerThesis& thesis, const Json& market_context = {});

namespace detail {

// Fixed two decimals ("1234.50", "-3.00").
QString fmt_float(double value);

}  // namespace detail

}  // namespace strategies
