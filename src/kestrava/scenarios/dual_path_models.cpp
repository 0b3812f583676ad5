#include "kestrava/scenarios/dual_path_models.h"

#include "base/values.h"
#include "trade/record_forms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kestrava {

using base::json_member;
using base::json_or_null;
using base::json_to_float;

namespace {

QString text_of(const Json& value)
{
    return base::json_to_text(value);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

bool empty_like(const Json& value)
{
    return base::is_empty_value(value);
}

// Old files wrote a mapping as a list of pairs and a list as a text or a mapping.
Json mapping_copy(const Json& value, const char* what)
{
    return record_dict_form(value, what, "mapping");
}

QString text_field(const Json& value)
{
    return empty_like(value) ? QString() : text_of(value).trimmed();
}

enum class Case { Keep, Lower, Upper };

QString text_with_default(const Json& value, const QString& fallback, Case letter_case = Case::Keep)
{
    if (empty_like(value)) {
        return fallback;
    }
    QString text = text_of(value).trimmed();
    if (letter_case == Case::Lower) {
        text = text.toLower();
    } else if (letter_case == Case::Upper) {
        text = text.toUpper();
    }
    return text.isEmpty() ? fallback : text;
}

double real_with_zero_default(const Json& value)
{
    const std::optional<double> v = json_to_float(value);
    return (!v || *v == 0.0) ? 0.0 : *v;
}

int int_with_default(const Json& value, int fallback, int minimum)
{
    const std::optional<std::int64_t> v = scenario_as_int(value);
    std::int64_t n = (!v || *v == 0) ? fallback : *v;
    n = std::max<std::int64_t>(minimum, n);
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

QStringList text_list(const Json& value, const char* what)
{
    QStringList out;
    Json converted;
    for (const Json& item : record_list_view(value, converted, what)) {
        const QString text = text_of(item).trimmed();
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

Json text_list_json(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& text : list) {
        out.push_back(utf8(text));
    }
    return out;
}

// The option lane payload of the older layout: the selected candidate strategy (or the first
// non-empty one) reduced to the fields the lane still has.
Json option_lane_from_candidates(const Json& d)
{
    const Json& candidates = json_member(d, "option_candidates");
    if (!candidates.is_array()) {
        return Json::object();
    }
    const Json& selected_value = json_member(d, "selected_strategy_key");
    const QString selected = empty_like(selected_value) ? QString() : text_of(selected_value).trimmed().toLower();
    Json chosen = Json::object();
    for (const Json& candidate : candidates) {
        if (!candidate.is_object()) {
            continue;
        }
        if (!selected.isEmpty()) {
            const Json& key_value = json_member(candidate, "strategy_key");
            const QString key = empty_like(key_value) ? QString() : text_of(key_value).trimmed().toLower();
            if (key == selected) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.empty()) {
            chosen = candidate;
        }
    }
    Json lane = Json::object();
    for (const char* key :
         {"strategy_key", "strategy_code", "label", "entry_type", "summary", "profit_window", "max_risk_text"}) {
        const Json& value = json_member(chosen, key);
        lane[key] = empty_like(value) ? Json("") : value;
    }
    for (const char* key : {"reasons", "pros", "cons"}) {
        lane[key] = record_list_form(json_member(chosen, key), key);
    }
    return lane;
}

}  // namespace

std::optional<std::int64_t> scenario_as_int(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    const std::optional<double> real = json_to_float(value);
    if (!real || !std::isfinite(*real)) {
        return std::nullopt;
    }
    const double whole = std::trunc(*real);
    if (std::fabs(whole) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

// The members each record writes, in the order it writes them; a scenario also reads the older
// layout's option candidates, which it turns into its option lane.
constexpr const char* STOCK_LANE_FIELDS[] = {"position_side",   "label",          "budget",       "entry_price",
                                             "current_price",   "share_quantity", "target_price", "target_move_value",
                                             "target_move_pct", "current_pnl",    "thesis_pnl",   "max_loss_text",
                                             "summary",         "pros",           "cons"};
constexpr const char* OPTION_LANE_FIELDS[] = {"strategy_key",
                                              "strategy_code",
                                              "label",
                                              "conviction_profile",
                                              "conviction_label",
                                              "entry_type",
                                              "risk_type",
                                              "contracts",
                                              "expiration",
                                              "entry_net_price",
                                              "current_net_price",
                                              "max_risk",
                                              "target_pnl",
                                              "current_pnl",
                                              "profit_window",
                                              "max_risk_text",
                                              "max_profit_text",
                                              "summary",
                                              "reasons",
                                              "pros",
                                              "cons",
                                              "legs"};
constexpr const char* SCENARIO_FIELDS[] = {"scenario_id",
                                           "created_at",
                                           "updated_at",
                                           "tracking_status",
                                           "closed_at",
                                           "collection_key",
                                           "symbol",
                                           "company_name",
                                           "budget",
                                           "direction",
                                           "thesis_text",
                                           "move_value",
                                           "move_unit",
                                           "timeframe_mode",
                                           "timeframe_weeks",
                                           "timeframe_label",
                                           "target_date",
                                           "horizon_days",
                                           "conviction_profile",
                                           "conviction_label",
                                           "entry_spot_price",
                                           "close_spot_price",
                                           "spot_price",
                                           "previous_close",
                                           "basket_window_id",
                                           "basket_window_label",
                                           "entry_snapshot",
                                           "live_snapshot",
                                           "snapshot_history",
                                           "stock_lane",
                                           "option_lane",
                                           "option_candidates",
                                           "selected_strategy_key"};

DualPathStockLaneRecord DualPathStockLaneRecord::from_dict(const Json& payload)
{
    // A mapping is read where it stands; only the older forms are converted into a copy.
    Json converted;
    const Json& d = record_dict_view(payload, converted, "stock lane", "mapping");
    DualPathStockLaneRecord lane;
    lane.position_side = text_with_default(json_member(d, "position_side"), QStringLiteral("long"), Case::Lower);
    lane.label = text_with_default(json_member(d, "label"), QStringLiteral("Long Stock"));
    lane.budget = real_with_zero_default(json_member(d, "budget"));
    lane.entry_price = json_to_float(json_member(d, "entry_price"));
    lane.current_price = json_to_float(json_member(d, "current_price"));
    lane.share_quantity = json_to_float(json_member(d, "share_quantity"));
    lane.target_price = json_to_float(json_member(d, "target_price"));
    lane.target_move_value = json_to_float(json_member(d, "target_move_value"));
    lane.target_move_pct = json_to_float(json_member(d, "target_move_pct"));
    lane.current_pnl = json_to_float(json_member(d, "current_pnl"));
    lane.thesis_pnl = json_to_float(json_member(d, "thesis_pnl"));
    lane.max_loss_text = text_field(json_member(d, "max_loss_text"));
    lane.summary = text_field(json_member(d, "summary"));
    lane.pros = text_list(json_member(d, "pros"), "pros");
    lane.cons = text_list(json_member(d, "cons"), "cons");
    lane.unknown_fields = unknown_members(d, STOCK_LANE_FIELDS);
    return lane;
}

Json DualPathStockLaneRecord::to_dict() const
{
    Json d = Json::object();
    d["position_side"] = utf8(position_side);
    d["label"] = utf8(label);
    d["budget"] = budget;
    d["entry_price"] = json_or_null(entry_price);
    d["current_price"] = json_or_null(current_price);
    d["share_quantity"] = json_or_null(share_quantity);
    d["target_price"] = json_or_null(target_price);
    d["target_move_value"] = json_or_null(target_move_value);
    d["target_move_pct"] = json_or_null(target_move_pct);
    d["current_pnl"] = json_or_null(current_pnl);
    d["thesis_pnl"] = json_or_null(thesis_pnl);
    d["max_loss_text"] = utf8(max_loss_text);
    d["summary"] = utf8(summary);
    d["pros"] = text_list_json(pros);
    d["cons"] = text_list_json(cons);
    put_unknown_members(d, unknown_fields);
    return d;
}

DualPathOptionLaneRecord DualPathOptionLaneRecord::from_dict(const Json& payload)
{
    Json converted;
    const Json& d = record_dict_view(payload, converted, "option lane", "mapping");
    DualPathOptionLaneRecord lane;
    Json converted_legs;
    for (const Json& item : record_list_view(json_member(d, "legs"), converted_legs, "legs")) {
        if (item.is_object()) {
            lane.legs.push_back(OptionLegRecord::from_dict(item));
        }
    }
    lane.strategy_key = text_field(json_member(d, "strategy_key"));
    lane.strategy_code = text_field(json_member(d, "strategy_code"));
    lane.label = text_field(json_member(d, "label"));
    lane.conviction_profile = text_field(json_member(d, "conviction_profile"));
    lane.conviction_label = text_field(json_member(d, "conviction_label"));
    lane.entry_type = text_field(json_member(d, "entry_type"));
    const Json& risk = json_member(d, "risk_type");
    lane.risk_type = empty_like(risk) ? QStringLiteral("defined") : text_of(risk).trimmed();
    lane.contracts = int_with_default(json_member(d, "contracts"), 1, 1);
    lane.expiration = text_field(json_member(d, "expiration"));
    lane.entry_net_price = json_to_float(json_member(d, "entry_net_price"));
    lane.current_net_price = json_to_float(json_member(d, "current_net_price"));
    lane.max_risk = json_to_float(json_member(d, "max_risk"));
    lane.target_pnl = json_to_float(json_member(d, "target_pnl"));
    lane.current_pnl = json_to_float(json_member(d, "current_pnl"));
    lane.profit_window = text_field(json_member(d, "profit_window"));
    lane.max_risk_text = text_field(json_member(d, "max_risk_text"));
    lane.max_profit_text = text_field(json_member(d, "max_profit_text"));
    lane.summary = text_field(json_member(d, "summary"));
    lane.reasons = text_list(json_member(d, "reasons"), "reasons");
    lane.pros = text_list(json_member(d, "pros"), "pros");
    lane.cons = text_list(json_member(d, "cons"), "cons");
    lane.unknown_fields = unknown_members(d, OPTION_LANE_FIELDS);
    return lane;
}

Json DualPathOptionLaneRecord::to_dict() const
{
    Json d = Json::object();
    d["strategy_key"] = utf8(strategy_key);
    d["strategy_code"] = utf8(strategy_code);
    d["label"] = utf8(label);
    d["conviction_profile"] = utf8(conviction_profile);
    d["conviction_label"] = utf8(conviction_label);
    d["entry_type"] = utf8(entry_type);
    d["risk_type"] = utf8(risk_type);
    d["contracts"] = contracts;
    d["expiration"] = utf8(expiration);
    d["entry_net_price"] = json_or_null(entry_net_price);
    d["current_net_price"] = json_or_null(current_net_price);
    d["max_risk"] = json_or_null(max_risk);
    d["target_pnl"] = json_or_null(target_pnl);
    d["current_pnl"] = json_or_null(current_pnl);
    d["profit_window"] = utf8(profit_window);
    d["max_risk_text"] = utf8(max_risk_text);
    d["max_profit_text"] = utf8(max_profit_text);
    d["summary"] = utf8(summary);
    d["reasons"] = text_list_json(reasons);
    d["pros"] = text_list_json(pros);
    d["cons"] = text_list_json(cons);
    Json leg_list = Json::array();
    for (const OptionLegRecord& leg : legs) {
        leg_list.push_back(leg.to_dict());
    }
    d["legs"] = std::move(leg_list);
    put_unknown_members(d, unknown_fields);
    return d;
}

DualPathScenarioRecord DualPathScenarioRecord::from_dict(const Json& payload)
{
    // A mapping is read where it stands; only the older forms are converted into a copy.
    Json converted;
    const Json& d = record_dict_view(payload, converted, "scenario", "mapping");
    // The lane is read where it stands; only a scenario without one builds it from its candidates.
    const Json& stored_lane = json_member(d, "option_lane");
    Json candidate_lane;
    const Json& lane_payload = empty_like(stored_lane) ? (candidate_lane = option_lane_from_candidates(d)) : stored_lane;

    // The reader sets the identifier and both stamps itself: a fresh identifier and two clock
    // readings per record would be a large part of reading a long file.
    DualPathScenarioRecord s = [] {
        const BlankRecordStamps blank;
        return DualPathScenarioRecord();
    }();
    const Json& id = json_member(d, "scenario_id");
    s.scenario_id = empty_like(id) ? new_record_id() : text_of(id);
    const Json& created = json_member(d, "created_at");
    s.created_at = empty_like(created) ? utc_now_iso() : text_of(created);
    const Json& updated = json_member(d, "updated_at");
    s.updated_at = empty_like(updated) ? utc_now_iso() : text_of(updated);
    s.tracking_status = text_with_default(json_member(d, "tracking_status"), QStringLiteral("open"), Case::Lower);
    s.closed_at = text_field(json_member(d, "closed_at"));
    s.collection_key = text_with_default(json_member(d, "collection_key"), QStringLiteral("my_trades"), Case::Lower);
    s.symbol = text_field(json_member(d, "symbol")).toUpper();
    s.company_name = text_field(json_member(d, "company_name"));
    s.budget = real_with_zero_default(json_member(d, "budget"));
    s.direction = text_with_default(json_member(d, "direction"), QStringLiteral("up"), Case::Lower);
    s.thesis_text = text_field(json_member(d, "thesis_text"));
    const double move = real_with_zero_default(json_member(d, "move_value"));
    s.move_value = move > 0.0 ? move : 0.0;  // negative and NaN moves read as no move
    s.move_unit = text_with_default(json_member(d, "move_unit"), QStringLiteral("pct"), Case::Lower);
    s.timeframe_mode = text_with_default(json_member(d, "timeframe_mode"), QStringLiteral("end_of_week"), Case::Lower);
    s.timeframe_weeks = int_with_default(json_member(d, "timeframe_weeks"), 2, 1);
    s.timeframe_label = text_field(json_member(d, "timeframe_label"));
    s.target_date = text_field(json_member(d, "target_date"));
    s.horizon_days = int_with_default(json_member(d, "horizon_days"), 0, 0);
    s.conviction_profile =
        text_with_default(json_member(d, "conviction_profile"), QStringLiteral("balanced"), Case::Lower);
    s.conviction_label = text_field(json_member(d, "conviction_label"));
    s.entry_spot_price = json_to_float(json_member(d, "entry_spot_price"));
    s.close_spot_price = json_to_float(json_member(d, "close_spot_price"));
    s.spot_price = json_to_float(json_member(d, "spot_price"));
    s.previous_close = json_to_float(json_member(d, "previous_close"));
    s.basket_window_id = text_field(json_member(d, "basket_window_id"));
    s.basket_window_label = text_field(json_member(d, "basket_window_label"));
    s.entry_snapshot = mapping_copy(json_member(d, "entry_snapshot"), "entry_snapshot");
    s.live_snapshot = mapping_copy(json_member(d, "live_snapshot"), "live_snapshot");
    const Json& history = json_member(d, "snapshot_history");
    Json converted_history;
    for (const Json& item : record_list_view(history, converted_history, "snapshot_history")) {
        if (item.is_object()) {
            s.snapshot_history.push_back(item);
        }
    }
    s.stock_lane = DualPathStockLaneRecord::from_dict(json_member(d, "stock_lane"));
    s.option_lane = DualPathOptionLaneRecord::from_dict(lane_payload);
    s.unknown_fields = unknown_members(d, SCENARIO_FIELDS);
    return s;
}

DualPathScenarioRecord DualPathScenarioRecord::from_dict(Json&& payload)
{
    if (!payload.is_object()) {
        return from_dict(std::as_const(payload));
    }
    // The snapshots are the bulk of a stored scenario. Those already in their normal form are
    // taken out of the payload and moved into the record instead of being copied; when reading
    // the rest fails they are put back, so the caller keeps the payload as it was.
    constexpr const char* kSnapshotKeys[] = {"entry_snapshot", "live_snapshot", "snapshot_history"};
    Json taken[3];
    bool took[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        const auto it = payload.find(kSnapshotKeys[i]);
        if (it != payload.end() && (i < 2 ? it->is_object() : it->is_array())) {
            taken[i] = std::move(*it);
            *it = nullptr;
            took[i] = true;
        }
    }
    // Filled by the read below: no fresh identifier or clock reading for it.
    DualPathScenarioRecord s = [] {
        const BlankRecordStamps blank;
        return DualPathScenarioRecord();
    }();
    try {
        s = from_dict(std::as_const(payload));
    } catch (...) {
        for (int i = 0; i < 3; ++i) {
            if (took[i]) {
                payload[kSnapshotKeys[i]] = std::move(taken[i]);
            }
        }
        throw;
    }
    if (took[0]) {
        s.entry_snapshot = std::move(taken[0]);
    }
    if (took[1]) {
        s.live_snapshot = std::move(taken[1]);
    }
    if (took[2]) {
        for (Json& item : taken[2]) {
            if (item.is_object()) {
                s.snapshot_history.push_back(std::move(item));
            }
        }
    }
    return s;
}

Json DualPathScenarioRecord::to_dict() const
{
    Json d = Json::object();
    d["scenario_id"] = utf8(scenario_id);
    d["created_at"] = utf8(created_at);
    d["updated_at"] = utf8(updated_at);
    d["tracking_status"] = utf8(tracking_status);
    d["closed_at"] = utf8(closed_at);
    d["collection_key"] = utf8(collection_key);
    d["symbol"] = utf8(symbol);
    d["company_name"] = utf8(company_name);
    d["budget"] = budget;
    d["direction"] = utf8(direction);
    d["thesis_text"] = utf8(thesis_text);
    d["move_value"] = move_value;
    d["move_unit"] = utf8(move_unit);
    d["timeframe_mode"] = utf8(timeframe_mode);
    d["timeframe_weeks"] = timeframe_weeks;
    d["timeframe_label"] = utf8(timeframe_label);
    d["target_date"] = utf8(target_date);
    d["horizon_days"] = horizon_days;
    d["conviction_profile"] = utf8(conviction_profile);
    d["conviction_label"] = utf8(conviction_label);
    d["entry_spot_price"] = json_or_null(entry_spot_price);
    d["close_spot_price"] = json_or_null(close_spot_price);
    d["spot_price"] = json_or_null(spot_price);
    d["previous_close"] = json_or_null(previous_close);
    d["basket_window_id"] = utf8(basket_window_id);
    d["basket_window_label"] = utf8(basket_window_label);
    d["entry_snapshot"] = entry_snapshot.is_object() ? entry_snapshot.get() : Json::object();
    d["live_snapshot"] = live_snapshot.is_object() ? live_snapshot.get() : Json::object();
    Json history = Json::array();
    for (const base::SharedJson& entry : snapshot_history) {
        history.push_back(entry.get());
    }
    d["snapshot_history"] = std::move(history);
    d["stock_lane"] = stock_lane.to_dict();
    d["option_lane"] = option_lane.to_dict();
    put_unknown_members(d, unknown_fields);
    return d;
}

}  // namespace kestrava
