/*
 * Builds the JSON snapshot of market context in layers, where a later layer replaces equal keys of
 * an earlier one. The lookup's snapshot comes first, then the chart's, then the lookup's name and
 * prices, and last the market flag. The small helpers turn absent values into an empty text or a
 * JSON null, so that the keys they fill exist whatever the input lacked.
 */
#include "kestrava/entry/entry_snapshot.h"

namespace kestrava {
namespace {

// Gives an empty text for a missing key, null, false, zero or an empty container. True becomes
// "True", and any other value that is not a string becomes its JSON text, so 3 gives "3".
Json text_of(const Json& flag, const char* key)
{
    const auto it = flag.find(key);
    if (it == flag.end() || it->is_null()) {
        return "";
    }
    if (it->is_string()) {
        return *it;
    }
    if (it->is_boolean()) {
        return it->get<bool>() ? "True" : "";
    }
    if ((it->is_array() || it->is_object()) && it->empty()) {
        return "";
    }
    if (it->is_number() && it->get<double>() == 0.0) {
        return "";
    }
    return it->dump();
}

// Keeps the value's own type, so a score of 0 stays 0, unlike in text_of; a missing key gives
// null.
Json value_of(const Json& flag, const char* key)
{
    const auto it = flag.find(key);
    return it == flag.end() ? Json() : *it;
}

Json optional_number(const std::optional<double>& value)
{
    return value ? Json(*value) : Json();
}

}  // namespace

Json market_flag_error_form(const QString& error_text)
{
    Json form = Json::object();
    form["available"] = false;
    form["error_text"] = (error_text.isEmpty() ? QStringLiteral("Market flag unavailable.") : error_text).toStdString();
    return form;
}

Json compose_entry_snapshot(const QString& symbol, const std::optional<SymbolLookupResult>& result,
                            const Json& chart_snapshot, const Json& market_flag)
{
    Json snapshot = Json::object();
    // Without a lookup result the chart snapshot and the market flag are left out as well.
    if (!result) {
        snapshot["symbol"] = symbol.toStdString();
        return snapshot;
    }
    if (result->entry_snapshot.is_object()) {
        snapshot = result->entry_snapshot;
    }
    if (chart_snapshot.is_object()) {
        for (const auto& [key, value] : chart_snapshot.items()) {
            snapshot[key] = value;
        }
    }
    // Written after the merge so that these win over equal keys from both snapshots. An unknown
    // price is written as null, even over a price merged above.
    snapshot["company_name"] = result->company_name.toStdString();
    snapshot["spot_price"] = optional_number(result->spot_price);
    snapshot["previous_close"] = optional_number(result->previous_close);

    const Json flag = market_flag.is_object() ? market_flag : Json::object();
    // Stored whole even when the flag is unavailable, which keeps its error text in the snapshot.
    snapshot["market_flag"] = flag;
    const auto available = flag.find("available");
    // Only a JSON true counts, not 1 or "true". The type is tested first because get<bool> throws
    // on other types.
    if (available != flag.end() && available->is_boolean() && available->get<bool>()) {
        snapshot["market_flag_regime"] = text_of(flag, "regime");
        snapshot["market_flag_composite_score"] = value_of(flag, "composite_score");
        snapshot["market_flag_trend_score"] = value_of(flag, "trend_score");
        snapshot["market_flag_volatility_score"] = value_of(flag, "volatility_score");
        snapshot["market_flag_shock_score"] = value_of(flag, "shock_score");
        snapshot["market_flag_breadth_score"] = value_of(flag, "breadth_score");
        snapshot["market_flag_advisory"] = text_of(flag, "advisory");
        snapshot["market_flag_as_of"] = text_of(flag, "as_of");
    }
    return snapshot;
}

}  // namespace kestrava
