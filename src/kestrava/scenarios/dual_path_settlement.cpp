/*
 * Closes a scenario once its dated option legs have expired, pricing each leg at its intrinsic
 * value and writing the outcome into the record. finalize_expired_option_scenario first walks the
 * legs, taking stored prices or asking settlement_price_for_expired_leg, and only then sets the
 * status, the live snapshot and both lanes' P/L. It changes the record in memory and returns true
 * when it has closed it; is_settled_scenario keeps a finished one from being processed again.
 */
#include "kestrava/scenarios/dual_path_settlement.h"

#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_pl.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "trade/expiry_settlement.h"
#include "trade/trade_models.h"

#include <algorithm>
#include <vector>

namespace kestrava::dual_path {
namespace {

bool is_closed(const DualPathScenarioRecord& scenario)
{
    return scenario.tracking_status.trimmed().toLower() == QLatin1String("closed");
}

Json mark_detail(const std::optional<double>& mark, const QString& source, const QString& detail)
{
    Json d = Json::object();
    d["mark"] = mark ? Json(*mark) : Json(nullptr);
    d["source"] = source.toStdString();
    d["detail"] = detail.toStdString();
    return d;
}

}  // namespace

LegSettlementPrice settlement_price_for_expired_leg(const DualPathScenarioRecord& scenario,
                                                    const trade::OptionLegRecord& leg, const QDate& exp_day,
                                                    const ScenarioMarket& market)
{
    // Sources are tried from most to least exact, and the name of the one used travels with the
    // price into the mark details.
    std::optional<double> close = market.underlying_close_on_date(scenario.symbol, exp_day);
    QString source = QStringLiteral("expiration close");
    if (!close) {
        close = safe_float(member(scenario.live_snapshot, "previous_close"));
        source = QStringLiteral("stored previous close");
    }
    if (!close) {
        close = safe_float(member(scenario.live_snapshot, "spot_price"));
        source = QStringLiteral("stored live spot");
    }
    if (!close) {
        close = market.underlying_last(scenario.symbol);
        source = QStringLiteral("current spot fallback");
    }
    if (!close) {
        return {std::nullopt, std::nullopt, QStringLiteral("unavailable")};
    }
    // A 100 call with a close of 105 has an intrinsic value of 5 per share, a 100 put none.
    return {trade::settlement_intrinsic(*close, leg.strike, leg.right), close, source};
}

bool is_settled_scenario(const DualPathScenarioRecord& scenario)
{
    const auto& legs = scenario.option_lane.legs;
    // The test for legs matters because all_of is true for an empty list. A scenario marked closed
    // but lacking exit prices isn't settled and can still be finalized.
    return is_closed(scenario) && scenario.close_spot_price && !legs.empty() &&
           std::all_of(legs.begin(), legs.end(),
                       [](const trade::OptionLegRecord& leg) { return leg.exit_price.has_value(); });
}

bool finalize_expired_option_scenario(DualPathScenarioRecord& scenario, const ScenarioMarket& market,
                                      std::optional<QDate> as_of, std::optional<QDateTime> now)
{
    auto& legs = scenario.option_lane.legs;
    if (legs.empty() || is_settled_scenario(scenario)) {
        return false;
    }
    const QDateTime moment = now ? *now : trade::utc_now();
    // as_of replaces only the calendar day; the readiness test for a leg expiring today still uses
    // the moment.
    const QDate today = as_of ? *as_of : trade::new_york_date(moment);

    std::optional<QDate> latest_day;
    std::vector<std::optional<double>> settled_marks;
    Json details = Json::array();
    for (trade::OptionLegRecord& leg : legs) {
        const std::optional<QDate> exp_day = trade::expiration_day(leg.expiration);
        if (!exp_day) {
            // An empty mark holds the leg's place, since option_open_pl needs one mark per leg in
            // order. With it the lane's P/L comes out as nothing.
            settled_marks.push_back(std::nullopt);
            details.push_back(mark_detail(std::nullopt, QStringLiteral("unavailable"),
                                          QStringLiteral("Option leg is missing expiration.")));
            continue;
        }
        // One leg still running keeps the whole scenario open, so a spread with two expirations
        // waits for the later one.
        if (*exp_day > today) {
            return false;
        }
        if (*exp_day == today && !trade::expiration_settlement_ready(*exp_day, moment)) {
            return false;
        }
        latest_day = latest_day ? std::max(*latest_day, *exp_day) : *exp_day;
        // Prices already stored are reused without a market request, but only when both the leg's
        // exit price and the scenario's close are present.
        LegSettlementPrice price{leg.exit_price, scenario.close_spot_price,
                                 scenario.close_spot_price ? QStringLiteral("stored expiration close")
                                                           : QStringLiteral("unavailable")};
        if (!price.close || !price.settlement) {
            price = settlement_price_for_expired_leg(scenario, leg, *exp_day, market);
            if (!price.settlement || !price.close) {
                return false;
            }
            leg.exit_price = price.settlement;
        }
        scenario.close_spot_price = price.close;
        settled_marks.push_back(leg.exit_price);
        details.push_back(mark_detail(leg.exit_price, price.source,
                                      QStringLiteral("Expired option settled using %1.").arg(price.source)));
    }
    // Without a single dated leg there is no expiration to settle on.
    if (!latest_day) {
        return false;
    }

    // Has a value here: latest_day is set only by a dated leg, and such a leg either returned
    // false or stored a close.
    const double close = *scenario.close_spot_price;
    scenario.tracking_status = QStringLiteral("closed");
    // A scenario closed earlier keeps its own closing time; otherwise the latest expiration among
    // the legs supplies it.
    if (scenario.closed_at.isEmpty()) {
        scenario.closed_at = trade::expiration_close_timestamp(*latest_day);
    }
    scenario.spot_price = close;
    // Starts from the existing snapshot so that its other keys survive, or from an empty object
    // when it is no mapping.
    Json live = scenario.live_snapshot.is_object() ? scenario.live_snapshot.get() : Json::object();
    live["spot_price"] = close;
    live["close_spot_price"] = close;
    Json marks = Json::array();
    for (const std::optional<double>& mark : settled_marks) {
        marks.push_back(mark ? Json(*mark) : Json(nullptr));
    }
    live["option_marks"] = std::move(marks);
    live["option_mark_details"] = std::move(details);
    scenario.live_snapshot = std::move(live);
    // Has to come before stock_open_pl, which reads current_price from the lane.
    scenario.stock_lane.current_price = close;
    scenario.stock_lane.current_pnl = stock_open_pl(scenario.stock_lane);
    // Also sets the lane's current_net_price when all marks and entry prices are there.
    scenario.option_lane.current_pnl = option_open_pl(scenario.option_lane, settled_marks);
    scenario.updated_at = trade::utc_now_iso();
    return true;
}

}  // namespace kestrava::dual_path
