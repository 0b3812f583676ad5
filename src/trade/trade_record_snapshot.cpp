/*
 * Turns an option trade into the input for its snapshot picture: a cycle diagram, a payoff chart
 * or nothing. plan_trade_snapshot tries the cycle diagram first for strategies that use one, and
 * falls back to the payoff curve when no cycle spec can be built. Both routes draw on the
 * positions still open, and the curve also counts the cash of all legs, so results already
 * realized shift it up or down. No state is kept between calls.
 */
#include "trade/trade_record_snapshot.h"

#include "trade/option_position_books.h"
#include "trade/snapshot_strategy.h"

#include <algorithm>
#include <cmath>

namespace trade {

namespace {

std::vector<OptionPositionSummary> open_positions(const OptionTrade& trade)
{
    return list_remaining_option_positions(trade.legs, trade.underlying_symbol);
}

// Filters out zero and negative prices, so that the caller's next source for the center price gets
// its turn.
std::optional<double> positive(std::optional<double> value)
{
    return value && *value > 0 ? value : std::nullopt;
}

}  // namespace

PayoffCurve compute_trade_record_payoff_curve(const OptionTrade& trade, const Json& live_underlying_last, int points)
{
    if (trade.legs.empty() && trade.stock_legs.empty()) {
        return {};
    }
    double option_cash = 0.0;
    for (const OptionLeg& leg : trade.legs) {
        // Buying pays cash out, hence the minus; any side other than BUY counts as a sale. The
        // loop runs over all legs, not just open positions, so a leg bought at 2 and sold at 3
        // leaves +1 per unit in the cash although no position remains.
        const double sign = leg.side.toUpper() == QLatin1String("BUY") ? -1.0 : 1.0;
        option_cash += sign * static_cast<double>(leg.quantity) * leg.price * CONTRACT_MULTIPLIER;
    }
    double share_cash = 0.0;
    double net_shares = 0.0;
    for (const StockLeg& leg : trade.stock_legs) {
        const QString side = leg.side.toUpper();
        const double qty = static_cast<double>(leg.quantity_shares);
        if (side == QLatin1String("BUY")) {
            net_shares += qty;
            share_cash -= qty * leg.price;
        } else if (side == QLatin1String("SELL")) {
            // Shares move opposite to cash. A side that is neither BUY nor SELL changes neither
            // sum, the same rule as in stock_net_from_legs.
            net_shares -= qty;
            share_cash += qty * leg.price;
        }
    }
    const std::vector<OptionPositionSummary> positions = open_positions(trade);

    // The center of the price range is the live price, else the price at opening, else the mean of
    // the usable strikes: 90 and 110 give 100. A trade with none of these, such as shares alone
    // without a price, gets an empty curve.
    std::optional<double> center = positive(base::safe_float(live_underlying_last));
    if (!center) {
        center = positive(base::safe_float(Json(trade.underlying_price_at_open)));
    }
    if (!center) {
        double sum = 0.0;
        int count = 0;
        for (const OptionLeg& leg : trade.legs) {
            if (const auto k = base::safe_float(Json(leg.strike)); k && *k != 0.0) {
                sum += *k;
                ++count;
            }
        }
        if (count == 0) {
            return {};
        }
        center = sum / count;
    }
    const double low = *center * 0.6;
    const double high = *center * 1.4;
    // One grid price has no spacing: the step would divide by zero.
    if (low <= 0 || high <= low || points == 1) {
        return {};
    }

    PayoffCurve curve;
    for (int i = 0; i < points; ++i) {
        // Both ends are included: a center of 100 with 5 points gives 60, 80, 100, 120 and 140. A
        // count of zero or less skips the loop and returns an empty curve.
        const double s = low + ((high - low) * i) / (points - 1);
        double open_value = 0.0;
        for (const OptionPositionSummary& p : positions) {
            const QString right = p.right.toUpper();
            // Options are valued at intrinsic value alone, as at expiration, whatever their
            // expiration dates. A right that is neither CALL nor PUT adds nothing.
            double intrinsic = 0.0;
            if (right == QLatin1String("CALL")) {
                intrinsic = std::max(0.0, s - p.strike);
            } else if (right == QLatin1String("PUT")) {
                intrinsic = std::max(0.0, p.strike - s);
            }
            const double sign = p.side.toUpper() == QLatin1String("BUY") ? 1.0 : -1.0;
            open_value += sign * static_cast<double>(p.quantity) * intrinsic * CONTRACT_MULTIPLIER;
        }
        curve.xs.push_back(s);
        // Cash so far plus what the open exposure is worth at s. For 100 shares bought at 50, s =
        // 60 gives -5000 + 6000 = 1000.
        curve.ys.push_back(option_cash + share_cash + open_value + net_shares * s);
    }
    return curve;
}

// Signed share count, negative when more was sold than bought: 100 bought and 30 sold give 70.
std::int64_t stock_net_from_legs(const std::vector<StockLeg>& stock_legs)
{
    std::int64_t net = 0;
    for (const StockLeg& leg : stock_legs) {
        const QString side = leg.side.toUpper();
        if (side == QLatin1String("BUY")) {
            net += leg.quantity_shares;
        } else if (side == QLatin1String("SELL")) {
            net -= leg.quantity_shares;
        }
    }
    return net;
}

std::vector<SnapshotOptionLeg> option_leg_dicts_from_trade(const OptionTrade& trade)
{
    std::vector<SnapshotOptionLeg> out;
    for (const OptionPositionSummary& p : open_positions(trade)) {
        // An invalid date is passed on as JSON null instead of an empty text.
        const Json expiration =
            p.expiration.isValid() ? Json(p.expiration.toString(Qt::ISODate).toStdString()) : Json(nullptr);
        out.push_back({p.side.toUpper(), p.right.toUpper(), base::safe_float(Json(p.strike)), expiration, p.quantity,
                       base::safe_float(Json(p.avg_open_price))});
    }
    return out;
}

SnapshotPlan plan_trade_snapshot(const OptionTrade& trade, const Json& live_underlying_last, bool compact)
{
    const QString key = snapshot_strategy_key(!trade.strategy_key.isEmpty() ? trade.strategy_key : trade.strategy);
    QString symbol = trade.underlying_symbol.trimmed().toUpper();
    if (symbol.isEmpty()) {
        symbol = QStringLiteral("UNKNOWN");
    }
    std::optional<double> spot = base::safe_float(live_underlying_last);
    if (!spot) {
        spot = base::safe_float(Json(trade.underlying_price_at_open));
    }

    if (strategy_uses_cycle_snapshot(key)) {
        const SnapshotContext ctx{key,  strategy_display_name(key),         symbol,
                                  spot, option_leg_dicts_from_trade(trade), stock_net_from_legs(trade.stock_legs)};
        // A strategy may use the cycle picture while this trade's legs yield no spec; control then
        // drops to the payoff chart below.
        if (std::optional<SnapshotCycleSpec> spec = build_cycle_spec(ctx)) {
            return CycleDiagramInput{std::move(*spec), compact ? CYCLE_COMPACT_FIGSIZE : CYCLE_FIGSIZE};
        }
    }

    PayoffCurve curve = compute_trade_record_payoff_curve(trade, live_underlying_last);
    if (curve.empty()) {
        // The empty alternative tells the caller that there is nothing to draw.
        return std::monostate{};
    }
    // Strikes come from all legs, closed ones included, whereas the curve's option values come
    // from open positions only.
    std::vector<double> strikes;
    for (const OptionLeg& leg : trade.legs) {
        if (const auto k = base::safe_float(Json(leg.strike))) {
            strikes.push_back(*k);
        }
    }
    return payoff_chart_input(std::move(curve), std::move(strikes), key,
                              symbol + QStringLiteral(" current trade shape from open exposure"), spot, compact);
}

}  // namespace trade
