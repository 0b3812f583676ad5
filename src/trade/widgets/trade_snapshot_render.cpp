#include "trade/widgets/trade_snapshot_render.h"

#include "trade/trade_record_snapshot.h"
#include "trade/widgets/cycle_diagram_renderer.h"
#include "trade/widgets/payoff_chart_renderer.h"

namespace trade {

QByteArray render_snapshot_plan_png(const SnapshotPlan& plan)
{
    if (const auto* chart = std::get_if<PayoffChartInput>(&plan)) {
        return render_payoff_snapshot_png(*chart);
    }
    if (const auto* cycle = std::get_if<CycleDiagramInput>(&plan)) {
        return render_cycle_snapshot_png(cycle->spec, cycle->figsize);
    }
    return {};
}

QByteArray build_payload_snapshot_png(const Json& payload, const std::vector<SnapshotLeg>& legs, const Json& contracts,
                                      bool compact)
{
    return render_snapshot_plan_png(plan_payload_snapshot(payload, legs, contracts, compact));
}

QByteArray build_trade_snapshot_png(const OptionTrade& trade, const Json& live_underlying_last, bool compact)
{
    return render_snapshot_plan_png(plan_trade_snapshot(trade, live_underlying_last, compact));
}

}  // namespace trade
