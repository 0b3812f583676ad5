/*
 * Reads and writes the stored scenario and its two lanes through record tables, so each from_dict
 * and to_dict here only pairs a record with its table. Two things need code of their own: the
 * loose whole-number reader, and the option lane, which has to be rebuilt from the candidate list
 * when the payload holds no lane. OptionLaneMember::read is where the two layouts meet; whichever
 * it finds, the result goes through the same lane table.
 */
#include "kestrava/scenarios/dual_path_models.h"

#include "base/values.h"
#include "kestrava/scenarios/dual_path_record_tables.h"
#include "trade/record_forms.h"

#include <cmath>

namespace kestrava {

using base::json_member;
using base::json_to_float;

namespace {

QString text_of(const Json& value)
{
    return base::json_to_text(value);
}

bool empty_like(const Json& value)
{
    return base::is_empty_value(value);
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
    // Trimmed and lower-cased here and again for each candidate's key, so a stored " Long_Call"
    // still selects "long_call".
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
        // Keeps the first non-empty candidate as the fallback while the search for the selected
        // key goes on; a later match replaces it and ends the loop.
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
        lane[key] = trade::record_list_form(json_member(chosen, key), key);
    }
    return lane;
}

}  // namespace

std::optional<std::int64_t> scenario_as_int(const Json& value)
{
    // Signed integers are returned exactly. Unsigned ones take the route through double below,
    // where the range check stops those too large for the result.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    const std::optional<double> real = json_to_float(value);
    if (!real || !std::isfinite(*real)) {
        return std::nullopt;
    }
    const double whole = std::trunc(*real);
    // The bound lies just under 2^63 (about 9.223e18), because casting a double outside the 64-bit
    // range is undefined behaviour.
    if (std::fabs(whole) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

namespace record_table {

void OptionLaneMember::read(const Json& d, DualPathScenarioRecord& s, const ReadNotes&) const
{
    // The lane is read where it stands; only a scenario without one builds it from its candidates.
    const Json& stored = json_member(d, key.data());
    // Declared outside the conditional so that the reference below stays valid; both branches are
    // lvalues, so a stored lane is not copied.
    Json candidate_lane;
    const Json& lane = empty_like(stored) ? (candidate_lane = option_lane_from_candidates(d)) : stored;
    s.option_lane = from_dict(*table, lane);
}

}  // namespace record_table

DualPathStockLaneRecord DualPathStockLaneRecord::from_dict(const Json& payload)
{
    return trade::record_table::from_dict(record_table::STOCK_LANE_TABLE, payload);
}

Json DualPathStockLaneRecord::to_dict() const
{
    return trade::record_table::to_dict(record_table::STOCK_LANE_TABLE, *this);
}

DualPathOptionLaneRecord DualPathOptionLaneRecord::from_dict(const Json& payload)
{
    return trade::record_table::from_dict(record_table::OPTION_LANE_TABLE, payload);
}

Json DualPathOptionLaneRecord::to_dict() const
{
    return trade::record_table::to_dict(record_table::OPTION_LANE_TABLE, *this);
}

DualPathScenarioRecord DualPathScenarioRecord::from_dict(const Json& payload)
{
    return trade::record_table::from_dict(record_table::SCENARIO_TABLE, payload);
}

DualPathScenarioRecord DualPathScenarioRecord::from_dict(Json&& payload)
{
    // A named rvalue reference is an lvalue, so the reader gets the caller's own object and can
    // take the snapshots out of it.
    return trade::record_table::from_dict_taking(record_table::SCENARIO_TABLE, payload);
}

Json DualPathScenarioRecord::to_dict() const
{
    return trade::record_table::to_dict(record_table::SCENARIO_TABLE, *this);
}

}  // namespace kestrava
