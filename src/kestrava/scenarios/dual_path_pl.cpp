/*
 * Turns entry prices and current marks into open P/L in dollars: the stock lane from its own
 * fields, the option lane from marks that option_leg_mark can look up leg by leg. A missing input
 * yields nothing rather than zero, so an unknown result can't pass for a flat one.
 */
#include "kestrava/scenarios/dual_path_pl.h"

#include "kestrava/refresh/market_data.h"

namespace kestrava::dual_path {

std::optional<double> stock_open_pl(const DualPathStockLaneRecord& lane)
{
    if (!lane.entry_price || !lane.current_price || !lane.share_quantity) {
        return std::nullopt;
    }
    const double direction = lane.position_side == QLatin1String("long") ? 1.0 : -1.0;
    return (*lane.current_price - *lane.entry_price) * *lane.share_quantity * direction;
}

std::optional<double> option_open_pl(DualPathOptionLaneRecord& lane, const std::vector<std::optional<double>>& marks)
{
    if (lane.legs.empty() || static_cast<qsizetype>(marks.size()) != lane.legs.size()) {
        return std::nullopt;
    }
    double total = 0.0;
    double current_net = 0.0;
    for (qsizetype i = 0; i < lane.legs.size(); ++i) {
        const trade::OptionLegRecord& leg = lane.legs[i];
        if (!leg.entry_price || !marks[i]) {
            return std::nullopt;
        }
        const double direction = leg.side == QLatin1String("buy") ? 1.0 : -1.0;
        // A stored count of 0 is priced as one contract.
        const double qty = leg.contracts == 0 ? 1.0 : static_cast<double>(leg.contracts);
        // Entry and exit cash, signed by side: two contracts bought at 1.50 and marked at 2.00
        // give -300 + 400 = 100; one sold at those prices gives 150 - 200 = -50.
        total += *leg.entry_price * -direction * qty * 100.0 + *marks[i] * direction * qty * 100.0;
        current_net += *marks[i] * direction;
    }
    lane.current_net_price = current_net;
    return total;
}

std::optional<double> option_leg_mark(const trade::OptionLegRecord& leg, const QString& symbol,
                                      const Json& live_snapshot, const Json& entry_snapshot,
                                      const ScenarioMarket& market)
{
    const Json detail = market.option_leg_mark_snapshot(symbol, leg.to_dict(), live_snapshot, entry_snapshot, true);
    return safe_float(detail.is_object() && detail.contains("mark") ? detail["mark"] : Json());
}

}  // namespace kestrava::dual_path
