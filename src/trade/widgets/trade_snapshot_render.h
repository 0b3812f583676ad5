#pragma once
// The trade snapshot picture as PNG bytes: the strategy-cycle diagram for the cycle strategies,
// else the expiration payoff chart. Empty bytes when there is nothing to draw; unreadable
// inputs throw std::invalid_argument (the snapshot widget catches and logs them).
#include "base/json.h"
#include "trade/option_trade_model.h"
#include "trade/snapshot_payload.h"
#include "trade/snapshot_plan.h"

#include <QByteArray>

#include <vector>

namespace trade {

QByteArray render_snapshot_plan_png(const SnapshotPlan& plan);

// A journal trade's snapshot payload and legs, `contracts` strategy units.
QByteArray build_payload_snapshot_png(const Json& payload, const std::vector<SnapshotLeg>& legs,
                                      const Json& contracts = 1, bool compact = true);

// A generic trade from its open exposure, around a live price when one is given.
QByteArray build_trade_snapshot_png(const OptionTrade& trade, const Json& live_underlying_last = nullptr,
                                    bool compact = true);

}  // namespace trade
