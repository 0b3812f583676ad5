#pragma once
// The expiration payoff chart of a snapshot as a PNG image: the P/L curve over green profit and
// red loss areas, a zero line, the entry spot, the strikes and the breakevens marked with boxed
// labels, a bold title and a muted subtitle.
#include "trade/snapshot_plan.h"

#include <QByteArray>

namespace trade {

// PNG bytes at the input's figure size; empty when there is no finite point, or when the prices
// or P/L values reach beyond what a chart can scale to (about 1e250), so that the caller shows
// its text instead of empty axes. Points and markers that are NaN or infinite are left out.
// Prices and P/L values of different lengths throw std::invalid_argument.
QByteArray render_payoff_snapshot_png(const PayoffChartInput& chart);

}  // namespace trade
