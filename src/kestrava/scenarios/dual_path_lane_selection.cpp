/*
 * Gathers everything a lane builder needs into one LaneRequest and then tries the builder that the
 * profile's strategy mode names. The first attempt and the fallback share the same rows, spot,
 * budget and target, so a fallback needs no second chain load. The picker only supplies
 * explanations; it has no say in which structure is built.
 */
#include "kestrava/scenarios/dual_path_lane_selection.h"

#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_chain_rows.h"
#include "kestrava/scenarios/dual_path_option_lanes.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_stock_lane.h"

#include <algorithm>

namespace kestrava::dual_path {

QStringList fit_summary(const QString& symbol, const QString& direction, int horizon_days, double move_value,
                        const QString& move_unit, const DualPathConvictionProfile& profile, const Json& market_context,
                        const ScenarioBuildServices& services)
{
    PickerThesis thesis;
    thesis.symbol = symbol.trimmed().toUpper();
    thesis.direction = direction;
    // A horizon of zero or less counts as one day. The minimum and maximum are set to the same
    // number, and the low and high move likewise, so the picker gets one exact thesis in place of
    // a range.
    thesis.horizon_days = std::max(1, horizon_days);
    thesis.horizon_min_days = thesis.horizon_days;
    thesis.horizon_max_days = thesis.horizon_days;
    thesis.target_move_low = move_value;
    thesis.target_move_high = move_value;
    thesis.target_move_unit = move_unit;
    thesis.risk_preference = QStringLiteral("defined");
    // Only a credit spread sells premium as its main idea, so it alone asks the picker to prefer
    // short options.
    thesis.short_options =
        profile.strategy_mode == QLatin1String("credit_spread") ? QStringLiteral("prefer") : QStringLiteral("avoid");
    thesis.volatility_view = QStringLiteral("unknown");
    const std::optional<double> spot = safe_float(member(market_context, "spot_price"));
    thesis.score_priority = score_priority_for(profile, move_pct(move_value, move_unit, spot));
    thesis.owns_shares = false;

    const QString chosen = strategy_key_for(direction, profile);
    // The picker service is optional. Without it, or when the wanted key is not in the ranking,
    // the profile's sentence is the one reason. A match returns its reasons as they are, even if
    // that list is empty.
    if (services.rank_picker) {
        for (const PickerRecommendation& rec : services.rank_picker(thesis, 8, market_context)) {
            if (rec.key == chosen) {
                return rec.reasons;
            }
        }
    }
    return {profile.copy};
}

DualPathOptionLaneRecord build_option_lane(const OptionLaneRequest& request, const ScenarioBuildServices& services,
                                           const BuildControl& control)
{
    // The mode override is applied before anything else, so the reasons and the choice of builder
    // below rest on the same mode.
    const DualPathConvictionProfile profile =
        effective_profile(conviction_profile_for(request.conviction_profile), request.strategy_mode_override);
    ContractRows contract =
        option_contract_rows(request.symbol, request.horizon_days, request.option_rows, services, control);
    // A spot given by the caller wins; the one that came with the chain only fills a gap.
    const std::optional<double> effective_spot = request.spot ? request.spot : contract.spot;
    const QStringList reasons = fit_summary(request.symbol, request.direction, request.horizon_days, request.move_value,
                                            request.move_unit, profile, request.market_context, services);

    LaneRequest lane_request;
    lane_request.symbol = request.symbol;
    lane_request.direction = request.direction;
    lane_request.budget = request.budget;
    lane_request.horizon_days = request.horizon_days;
    lane_request.spot = effective_spot;
    lane_request.target_price = request.target_price;
    // The rows are moved out, so contract.rows must not be read after this; contract.spot was
    // already taken above.
    lane_request.rows = std::move(contract.rows);
    lane_request.profile = profile;
    lane_request.fit_summary = reasons;
    lane_request.target_share_exposure = request.target_share_exposure;

    // Works on a copy, so the added sentence reaches only the fallback lane. The copy keeps the
    // original profile, strategy mode included.
    const auto debit_fallback = [&lane_request, &reasons](const QString& why) {
        LaneRequest fallback = lane_request;
        fallback.fit_summary = reasons;
        fallback.fit_summary << why;
        return build_debit_spread_lane(fallback);
    };
    std::optional<DualPathOptionLaneRecord> lane;
    if (profile.strategy_mode == QLatin1String("long_option")) {
        lane = build_long_option_lane(lane_request);
        if (!lane) {
            lane = debit_fallback(QStringLiteral(
                "Budget or breakeven filters pushed the choice into a spread instead of a single long option."));
        }
    } else if (profile.strategy_mode == QLatin1String("credit_spread")) {
        lane = build_credit_spread_lane(lane_request);
        if (!lane) {
            lane = debit_fallback(
                QStringLiteral("No clean credit spread fit the budget, so the app fell back to a debit spread."));
        }
    } else {
        // Any mode other than the two above lands here. No fallback follows, since the debit
        // spread is itself the last resort, and an empty result goes straight to the exception.
        lane = build_debit_spread_lane(lane_request);
    }
    if (!lane) {
        throw ScenarioBuildError(QStringLiteral("Could not build an option lane for %1 within the selected budget and "
                                                "timeframe.")
                                     .arg(request.symbol)
                                     .toStdString());
    }
    return *lane;
}

}  // namespace kestrava::dual_path
