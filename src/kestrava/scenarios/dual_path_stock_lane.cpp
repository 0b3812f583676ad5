/*
 * Builds the modeled stock position for a thesis and picks the option structure and ranking
 * priority that go with it. The direction is reduced to bearish or not, so anything that
 * is_bearish does not accept is handled as a long thesis. The three functions share no state and
 * can be called in any order; values that cannot be worked out stay unset instead of becoming
 * zero.
 */
#include "kestrava/scenarios/dual_path_stock_lane.h"

#include "base/text_format.h"
#include "kestrava/scenarios/dual_path_metrics.h"

namespace kestrava::dual_path {

DualPathStockLaneRecord build_stock_lane(const QString& direction, double budget, std::optional<double> spot,
                                         double move_value, const QString& move_unit)
{
    const bool bearish = is_bearish(direction);
    DualPathStockLaneRecord lane;
    lane.position_side = bearish ? QStringLiteral("short") : QStringLiteral("long");
    lane.label = bearish ? QStringLiteral("Short Stock") : QStringLiteral("Long Stock");
    lane.budget = budget;
    lane.entry_price = spot;
    lane.current_price = spot;
    // Without a positive spot the quantity stays unset, which also leaves both P/L values below
    // unset; entry and current price still keep the spot as given. A budget of 1000 at a spot of
    // 50 gives 20 shares.
    if (spot && *spot > 0.0) {
        lane.share_quantity = budget / *spot;
    }
    lane.target_price = target_price(direction, spot, move_value, move_unit);
    if (move_value > 0.0) {
        lane.target_move_value = move_value;
    }
    lane.target_move_pct = move_pct(move_value, move_unit, spot);
    // Entry and current price are the same spot here, so a lane that has shares starts at exactly
    // zero.
    if (lane.share_quantity && spot) {
        lane.current_pnl = 0.0;
    }
    // The subtraction is turned round for a short so that a move in the thesis direction counts as
    // a gain: 20 shares from 50 to a target of 45 give (50 - 45) * 20 = 100 when short, and from
    // 50 to 55 the same 100 when long.
    if (lane.share_quantity && lane.target_price && spot) {
        lane.thesis_pnl = bearish ? (*spot - *lane.target_price) * *lane.share_quantity
                                  : (*lane.target_price - *spot) * *lane.share_quantity;
    }
    if (bearish) {
        lane.max_loss_text = QStringLiteral("Loss is theoretically unlimited if the stock squeezes higher.");
        lane.summary = QStringLiteral("Direct bearish stock exposure with no expiration, but real-world short "
                                      "availability can differ from this modeled lane.");
        lane.pros = {QStringLiteral("Tracks the bearish thesis directly with no option decay."),
                     QStringLiteral("Fractional sizing keeps the modeled short exposure near the budget."),
                     QStringLiteral("P/L scales linearly if the stock falls through the thesis target.")};
        lane.cons = {QStringLiteral("Real brokers may restrict or disallow fractional short exposure."),
                     QStringLiteral("Loss is theoretically unlimited if price rises sharply."),
                     QStringLiteral("Borrow fees or hard-to-borrow conditions can change the real trade.")};
    } else {
        lane.max_loss_text = QStringLiteral("Maximum modeled loss is the full $%1 if the stock goes to zero.")
                                 .arg(QString::fromStdString(base::format_thousands(budget, 2)));
        lane.summary =
            QStringLiteral("Direct bullish stock exposure with no expiration and straightforward share sizing.");
        lane.pros = {QStringLiteral("Pure upside participation with no strike selection."),
                     QStringLiteral("Fractional shares make the budget easy to deploy precisely."),
                     QStringLiteral("No option decay or assignment risk.")};
        lane.cons = {QStringLiteral("Uses the most capital for the same directional thesis."),
                     QStringLiteral("Downside risk stays linear if the stock drops."),
                     QStringLiteral("Returns are less leveraged than the option lane when the thesis works quickly.")};
    }
    return lane;
}

// Credit spreads use the opposite option type from the other modes, because they sell premium on
// the side the thesis expects to expire worthless: a bearish thesis gets calls there, but puts
// otherwise. Any mode other than the two tested falls through to a vertical.
QString strategy_key_for(const QString& direction, const DualPathConvictionProfile& profile)
{
    const bool bearish = is_bearish(direction);
    if (profile.strategy_mode == QLatin1String("long_option")) {
        return bearish ? QStringLiteral("long_put") : QStringLiteral("long_call");
    }
    if (profile.strategy_mode == QLatin1String("credit_spread")) {
        return bearish ? QStringLiteral("bear_call_spread") : QStringLiteral("bull_put_spread");
    }
    return bearish ? QStringLiteral("vertical_put") : QStringLiteral("vertical_call");
}

// The limit is inclusive and the sign counts: 10.0 gives "upside", while 9.9, a negative move or a
// missing one keeps the profile's priority.
QString score_priority_for(const DualPathConvictionProfile& profile, std::optional<double> move_pct)
{
    if (move_pct && *move_pct >= 10.0 && profile.strategy_mode != QLatin1String("credit_spread")) {
        return QStringLiteral("upside");
    }
    return profile.score_priority;
}

}  // namespace kestrava::dual_path
