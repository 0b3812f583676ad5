/*
 * Normalises the strategy key, reads ticker, spot and unit count, then chooses the picture. Cycle
 * strategies are tried first through build_cycle_spec; when that yields nothing, or for other
 * strategies, a payoff curve is computed, and an empty curve gives the empty plan.
 * payoff_chart_input then joins the curve with its markers, title and size.
 */
#include "trade/snapshot_plan.h"

#include "base/values.h"
#include "trade/payoff_curve.h"
#include "trade/snapshot_strategy.h"

#include <algorithm>

namespace trade {

QString snapshot_title(const QString& strategy_key)
{
    // The display name of an empty key is already "Trade Snapshot", so appending the suffix would
    // double the last word.
    if (strategy_key.isEmpty()) {
        return QStringLiteral("Trade Snapshot");
    }
    return strategy_display_name(strategy_key) + QStringLiteral(" Snapshot");
}

SnapshotPlan plan_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs, const Json& contracts,
                                   bool compact)
{
    const QString key = snapshot_strategy_key(payload_value(payload, "strategy_key"));
    const QString ticker = payload_ticker(payload);
    const std::optional<double> spot = payload_spot(payload);
    // Empty contracts count as 1, and so do zero and negative numbers. This runs before the
    // picture is chosen, so unreadable contracts throw for cycle strategies too.
    const std::int64_t units =
        std::max<std::int64_t>(1, base::is_empty_value(contracts) ? 1 : snapshot_whole(contracts, "contracts"));

    if (strategy_uses_cycle_snapshot(key)) {
        std::int64_t shares = 0;
        for (const SnapshotLeg& leg : legs) {
            if (leg.is_stock_leg()) {
                // Each stock leg is clamped by itself, so a negative quantity adds nothing and
                // does not reduce another leg: 100 and -50 give 100 shares, or 200 at two units.
                shares += std::max<std::int64_t>(0, snapshot_whole(leg.read("qty", 0, 0), "stock qty"));
            }
        }
        const SnapshotContext ctx{
            key, strategy_display_name(key), ticker, spot, option_leg_dicts_from_payload_legs(legs), shares * units};
        if (std::optional<SnapshotCycleSpec> spec = build_cycle_spec(ctx)) {
            return CycleDiagramInput{std::move(*spec), compact ? CYCLE_COMPACT_FIGSIZE : CYCLE_FIGSIZE};
        }
    }

    PayoffCurve curve = compute_payload_payoff_curve(payload, legs, Json(units));
    if (curve.empty()) {
        return std::monostate{};
    }
    std::vector<double> strikes;
    for (const SnapshotLeg& leg : legs) {
        if (!leg.is_option_leg()) {
            continue;
        }
        // A strike that cannot be read merely loses its marker; the rest of the chart is still
        // built.
        if (const std::optional<double> strike = base::safe_float(leg.read("strike", nullptr))) {
            strikes.push_back(*strike);
        }
    }
    return payoff_chart_input(std::move(curve), std::move(strikes), key,
                              ticker + QStringLiteral(" entry-shape preview from current review terms"), spot, compact);
}

PayoffChartInput payoff_chart_input(PayoffCurve curve, std::vector<double> strikes, const QString& strategy_key,
                                    const QString& subtitle, std::optional<double> spot, bool compact)
{
    PayoffChartInput chart;
    chart.strikes = std::move(strikes);
    // Breakevens must be inferred before the two moves below, which take the points out of the
    // curve.
    chart.breakevens = infer_breakevens(curve.xs, curve.ys);
    chart.xs = std::move(curve.xs);
    chart.ys = std::move(curve.ys);
    chart.title = snapshot_title(strategy_key);
    chart.subtitle = subtitle;
    chart.spot = spot;
    chart.figsize = compact ? PAYOFF_FIGSIZE : PAYOFF_FULL_FIGSIZE;
    return chart;
}

}  // namespace trade
