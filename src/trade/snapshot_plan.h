#pragma once
// What a trade snapshot picture is drawn from, decided without drawing anything: either the
// strategy-cycle content or the payoff curve with its title, markers and breakevens, at the
// figure size the caller's compact setting asks for. The renderers in trade/widgets draw it.
#include "base/json.h"
#include "trade/cycle_content.h"
#include "trade/payoff_curve.h"
#include "trade/snapshot_payload.h"
#include "trade/snapshot_style.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace trade {

struct PayoffChartInput {
    std::vector<double> xs;
    std::vector<double> ys;
    QString title;
    QString subtitle;
    std::optional<double> spot;
    std::vector<double> strikes;  // leg order, repeats kept
    std::vector<double> breakevens;
    FigureSize figsize = PAYOFF_FIGSIZE;
};

struct CycleDiagramInput {
    SnapshotCycleSpec spec;
    FigureSize figsize = CYCLE_FIGSIZE;
};

// Nothing to draw, a payoff chart, or a cycle diagram.
using SnapshotPlan = std::variant<std::monostate, PayoffChartInput, CycleDiagramInput>;

// The picture of a journal trade's snapshot payload and legs: the cycle diagram for the cycle
// strategies, else the payoff chart of `contracts` strategy units (below 1 counts as 1).
// Unreadable quantities and premiums throw std::invalid_argument.
SnapshotPlan plan_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs, const Json& contracts = 1,
                                   bool compact = true);

// "<Display Name> Snapshot", or "Trade Snapshot" for the empty key.
QString snapshot_title(const QString& strategy_key);

// The payoff chart of a curve: its breakevens, the strikes to mark, the strategy's title and the
// figure size of the compact or the full picture.
PayoffChartInput payoff_chart_input(PayoffCurve curve, std::vector<double> strikes, const QString& strategy_key,
                                    const QString& subtitle, std::optional<double> spot, bool compact);

}  // namespace trade
