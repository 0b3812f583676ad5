/*
 * Brings one scenario up to date with the market and records the outcome in its history. A refresh
 * fetches first and changes the scenario afterwards, so a missing required price leaves it
 * untouched. It then either settles an expired option lane or re-marks the stock lane and after it
 * the option legs. The history step reads the finished scenario, which is why it comes last on
 * both paths.
 */
#include "kestrava/scenarios/dual_path_tracking.h"

#include "base/values.h"
#include "kestrava/scenarios/dual_path_metrics.h"
#include "kestrava/scenarios/dual_path_pl.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_settlement.h"
#include "trade/trade_models.h"

#include <cmath>
#include <vector>

namespace kestrava::dual_path {
namespace {

QString member_text(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    return value.is_null() ? QString() : base::json_to_text(value).trimmed();
}

// A price that reads as a number other than zero (NaN is no number).
std::optional<double> nonzero(std::optional<double> value)
{
    // Zero counts as absent, so a 0 in the live data cannot overwrite a stored price or become the
    // entry price.
    return value && *value != 0.0 && !std::isnan(*value) ? value : std::nullopt;
}

// Keeps an unknown figure as null in the history, distinct from a real result of 0.
Json optional_json(const std::optional<double>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// The entry's date key is the snapshot's as_of, then updated_at, then created_at, then the current
// time, taking the first that is not blank.
void capture_snapshot_history(DualPathScenarioRecord& scenario)
{
    const Json live = scenario.live_snapshot.is_object() ? scenario.live_snapshot.get() : Json::object();
    QString as_of = member_text(live, "as_of");
    if (as_of.isEmpty()) {
        as_of = scenario.updated_at.trimmed();
    }
    if (as_of.isEmpty()) {
        as_of = scenario.created_at.trimmed();
    }
    if (as_of.isEmpty()) {
        as_of = trade::utc_now_iso();
    }
    const std::string captured_at = trade::utc_now_iso().toStdString();
    const std::string leader = better_performing_lane(scenario).toStdString();
    std::vector<base::SharedJson>& history = scenario.snapshot_history;

    // The comparison is on exact text and with the last entry alone. An older entry with the same
    // as_of is not looked for, and a new one is appended.
    if (!history.empty() && member_text(history.back(), "as_of") == as_of) {
        // Starts from the stored entry, so keys not set below, such as as_of and the basket window
        // pair, keep their first values.
        Json entry = history.back().is_object() ? history.back().get() : Json::object();
        entry["captured_at"] = captured_at;
        entry["target_date"] = scenario.target_date.toStdString();
        entry["spot_price"] = optional_json(scenario.spot_price);
        entry["stock_pnl"] = optional_json(scenario.stock_lane.current_pnl);
        entry["option_pnl"] = optional_json(scenario.option_lane.current_pnl);
        entry["leader"] = leader;
        entry["live_snapshot"] = live;
        history.back() = std::move(entry);
        return;
    }
    Json entry = Json::object();
    entry["as_of"] = as_of.toStdString();
    entry["captured_at"] = captured_at;
    entry["target_date"] = scenario.target_date.toStdString();
    entry["basket_window_id"] = scenario.basket_window_id.toStdString();
    entry["basket_window_label"] = scenario.basket_window_label.toStdString();
    entry["spot_price"] = optional_json(scenario.spot_price);
    entry["stock_pnl"] = optional_json(scenario.stock_lane.current_pnl);
    entry["option_pnl"] = optional_json(scenario.option_lane.current_pnl);
    entry["leader"] = leader;
    entry["live_snapshot"] = live;
    history.push_back(std::move(entry));
    // Drops the oldest entries from the front: with 41 entries and a limit of 40, the first one
    // goes.
    if (history.size() > static_cast<size_t>(SNAPSHOT_HISTORY_LIMIT)) {
        history.erase(history.begin(), history.end() - SNAPSHOT_HISTORY_LIMIT);
    }
}

// Works in the caller's object, and the returned reference is that same object. Calls to the
// market come before the first change, apart from settlement and the leg marks.
DualPathScenarioRecord& refresh_dual_path_scenario_live(DualPathScenarioRecord& scenario, const ScenarioMarket& market,
                                                        const RefreshOptions& options)
{
    if (is_settled_scenario(scenario)) {
        return scenario;
    }
    const SymbolLookupResult context =
        options.symbol_context ? *options.symbol_context : market.lookup_symbol_context(scenario.symbol);
    // A reply that is not an object becomes an empty one, so it counts as having no price: it
    // throws below when a live price is required, otherwise the stored spot stays.
    Json live = market.refresh_live_snapshot(scenario.symbol);
    if (!live.is_object()) {
        live = Json::object();
    }
    if (options.require_live_price && !nonzero(safe_float(member(live, "spot_price")))) {
        // Nothing of the scenario has been touched yet: the stored values stay.
        QString message = member_text(live, "error_text");
        if (message.isEmpty()) {
            message = QStringLiteral("No current price for %1.").arg(scenario.symbol.trimmed().toUpper());
        }
        throw LiveSnapshotUnavailable(message.toStdString());
    }

    std::optional<double> entry_spot = nonzero(scenario.entry_spot_price);
    if (!entry_spot) {
        entry_spot = nonzero(safe_float(member(scenario.entry_snapshot, "spot_price")));
    }
    // The last resort is the stored spot price, so this has to run before the live price replaces
    // it. Otherwise a scenario without an entry price would take today's price as its entry.
    scenario.entry_spot_price = entry_spot ? entry_spot : scenario.spot_price;
    if (!context.company_name.isEmpty()) {
        scenario.company_name = context.company_name;
    }
    // Stored before the settlement check, because both that check and the history step work from
    // the scenario, not from the local copy.
    scenario.live_snapshot = live;

    // Once settled, the re-marking below must not run, as it would overwrite both lanes' P/L.
    if (finalize_expired_option_scenario(scenario, market)) {
        if (options.capture_history) {
            capture_snapshot_history(scenario);
        }
        return scenario;
    }

    if (const auto spot = nonzero(safe_float(member(live, "spot_price")))) {
        scenario.spot_price = spot;
    }
    if (const auto previous = nonzero(safe_float(member(live, "previous_close")))) {
        scenario.previous_close = previous;
    }
    scenario.stock_lane.current_price = scenario.spot_price;
    scenario.stock_lane.current_pnl = stock_open_pl(scenario.stock_lane);

    std::vector<std::optional<double>> marks;
    Json mark_list = Json::array();
    Json details = Json::array();
    // One mark is pushed per leg, in leg order, and a leg without a mark pushes an empty value.
    // Skipping it would shift later marks onto the wrong legs in option_open_pl.
    for (const trade::OptionLegRecord& leg : scenario.option_lane.legs) {
        Json detail = market.option_leg_mark_snapshot(scenario.symbol, leg.to_dict(), scenario.live_snapshot,
                                                      scenario.entry_snapshot, true);
        const std::optional<double> mark = safe_float(member(detail, "mark"));
        marks.push_back(mark);
        mark_list.push_back(optional_json(mark));
        details.push_back(std::move(detail));
    }
    // Written to the scenario's snapshot, not to the local one, so that the history entry captured
    // below includes the marks.
    scenario.live_snapshot["option_marks"] = std::move(mark_list);
    scenario.live_snapshot["option_mark_details"] = std::move(details);
    scenario.option_lane.current_pnl = option_open_pl(scenario.option_lane, marks);
    if (scenario.updated_at.isEmpty()) {
        scenario.updated_at = scenario.created_at;
    }
    if (options.capture_history) {
        capture_snapshot_history(scenario);
    }
    return scenario;
}

}  // namespace kestrava::dual_path
