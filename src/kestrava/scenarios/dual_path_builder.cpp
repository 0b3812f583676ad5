/*
 * Turns one thesis into a complete scenario record: it settles a spot price, time window and
 * target price, then builds the stock lane and the option lane from them. The stock lane comes
 * first because its share quantity sets the exposure the option lane aims for. The record is
 * filled only once both lanes exist, and is then marked once through the refresh code. The build
 * control is checked at the start and after the option lane, so a stopped build yields no record.
 */
#include "kestrava/scenarios/dual_path_builder.h"

#include "kestrava/scenarios/dual_path_lane_selection.h"
#include "kestrava/scenarios/dual_path_metrics.h"
#include "kestrava/scenarios/dual_path_stock_lane.h"
#include "kestrava/scenarios/dual_path_thesis.h"
#include "kestrava/scenarios/dual_path_tracking.h"

#include <cmath>

namespace kestrava::dual_path {

DualPathScenarioRecord build_dual_path_scenario(const ScenarioBuildRequest& request,
                                                const ScenarioBuildServices& services, const BuildControl& control)
{
    const QString symbol = request.symbol.trimmed().toUpper();
    control.check();
    // A context supplied by the caller is used as it is, and the market lookup runs only without
    // one.
    const SymbolLookupResult context =
        request.symbol_context ? *request.symbol_context : services.market.lookup_symbol_context(symbol);
    const DualPathTimeWindow window =
        resolve_dual_path_window(request.timeframe_mode, request.timeframe_weeks, request.today);

    // NaN counts as missing, and a missing or zero spot falls back to the previous close: a NaN
    // spot with a previous close of 182.5 builds from 182.5.
    std::optional<double> spot =
        context.spot_price && !std::isnan(*context.spot_price) ? context.spot_price : std::nullopt;
    if (!spot || *spot == 0.0) {
        spot = context.previous_close && !std::isnan(*context.previous_close) ? context.previous_close : std::nullopt;
    }
    const std::optional<double> target = target_price(request.direction, spot, request.move_value, request.move_unit);
    // Tested before the target, so that a symbol without a price is reported as a price problem
    // and not as a bad move.
    if (!spot) {
        throw ScenarioBuildError(
            QStringLiteral("Could not load a usable spot price for %1.").arg(symbol).toStdString());
    }
    if (!target) {
        throw ScenarioBuildError("What IF? needs a positive minimum move to build both lanes.");
    }

    const DualPathStockLaneRecord stock =
        build_stock_lane(request.direction, request.budget, spot, request.move_value, request.move_unit);

    OptionLaneRequest lane_request;
    lane_request.symbol = symbol;
    lane_request.direction = request.direction;
    lane_request.budget = request.budget;
    lane_request.move_value = request.move_value;
    lane_request.move_unit = request.move_unit;
    lane_request.horizon_days = window.horizon_days;
    lane_request.target_price = target;
    lane_request.conviction_profile = request.conviction_profile;
    lane_request.market_context = context.entry_snapshot.is_object() ? context.entry_snapshot : Json::object();
    lane_request.spot = spot;
    // The absolute value, so a quantity of -40 asks for an exposure of 40; a lane without a
    // quantity asks for 0.
    lane_request.target_share_exposure = stock.share_quantity ? std::fabs(*stock.share_quantity) : 0.0;
    lane_request.option_rows = request.option_rows;
    lane_request.strategy_mode_override = request.strategy_mode_override;
    DualPathOptionLaneRecord option;
    try {
        option = build_option_lane(lane_request, services, control);
    } catch (const ScenarioBuildError&) {
        // A chain cut short by the deadline or a cancel leaves no lane to choose: that build was
        // stopped, not refused.
        control.check();
        throw;
    }
    // Also drops a lane that was chosen successfully while the cancel or the deadline arrived,
    // before the first marking starts more work.
    control.check();

    const DualPathConvictionProfile profile = conviction_profile_for(request.conviction_profile);
    DualPathScenarioRecord scenario;
    // Identifier and creation time are overwritten only when the request brings them; otherwise
    // the record keeps the values it was constructed with.
    if (!request.scenario_id.isEmpty()) {
        scenario.scenario_id = request.scenario_id;
    }
    if (!request.created_at.isEmpty()) {
        scenario.created_at = request.created_at;
    }
    scenario.collection_key = normalized_text(request.collection_key, QStringLiteral("my_trades"));
    scenario.symbol = symbol;
    scenario.company_name = context.company_name.trimmed();
    scenario.budget = request.budget;
    scenario.direction = normalized_text(request.direction, QStringLiteral("up"));
    scenario.thesis_text = request.thesis_text.trimmed();
    // Anything not above zero, NaN included, is stored as 0.
    scenario.move_value = request.move_value > 0.0 ? request.move_value : 0.0;
    scenario.move_unit = normalized_text(request.move_unit, QStringLiteral("pct"));
    scenario.timeframe_mode = window.mode;
    // Stored as at least one week, so a request of 0 is recorded as 1; the label, target date and
    // horizon come from the resolved window instead.
    scenario.timeframe_weeks = std::max(1, request.timeframe_weeks);
    scenario.timeframe_label = window.label;
    scenario.target_date = window.target_date;
    scenario.horizon_days = window.horizon_days;
    scenario.conviction_profile = profile.key;
    scenario.conviction_label = profile.label;
    // Entry and current spot start from the same chosen price, which may be the previous close.
    scenario.entry_spot_price = spot;
    scenario.spot_price = spot;
    scenario.previous_close =
        context.previous_close && !std::isnan(*context.previous_close) ? context.previous_close : std::nullopt;
    scenario.basket_window_id = request.basket_window_id.trimmed();
    scenario.basket_window_label = request.basket_window_label.trimmed();
    scenario.entry_snapshot = context.entry_snapshot.is_object() ? context.entry_snapshot : Json::object();
    scenario.stock_lane = stock;
    scenario.option_lane = std::move(option);

    // The marking changes the scenario in place, so it has to follow the assignment of both lanes.
    // It is given the context used above, so lanes and marking rest on the same lookup.
    RefreshOptions first_marking;
    first_marking.symbol_context = context;
    first_marking.require_live_price = false;  // a new scenario keeps the spot it was built from
    refresh_dual_path_scenario_live(scenario, services.market, first_marking);
    return scenario;
}

}  // namespace kestrava::dual_path
