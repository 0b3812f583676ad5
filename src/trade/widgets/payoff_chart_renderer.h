#pragma once
// The expiration payoff chart of a snapshot as a PNG image: the P/L curve over green profit and
// red loss areas, a zero line, the entry spot, the strikes and the breakevens marked with boxed
// labels, a bold title and a muted subtitle.
#include "trade/snapshot_plan.h"

#include <QByteArray>

namespace trade {

// PNG bytes at the input's figure size; empty when there are no points. Prices and P/L values
// of different lengths throw std::invalid_argument.
QByteArray render_payoff_snapshot_png(const PayoffChartInput& chart);

}  // namespace trade
