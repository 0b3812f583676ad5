/*
 * Collects the option rows a scenario works from and narrows such rows to one right near a
 * horizon. option_contract_rows uses the caller's rows when given; otherwise it loads a chain
 * reaching chain_days_ahead days, prunes it and pairs the rows with a spot price. expiration_rows
 * filters a row list, picks one band of expirations and sorts it by closeness to the horizon.
 */
#include "kestrava/scenarios/dual_path_chain_rows.h"

#include "base/values.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_rows.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kestrava::dual_path {

int chain_days_ahead(int horizon_days)
{
    // Widened to long long so that adding 45 cannot overflow for a very large horizon. A horizon
    // of 30 gives 75, 0 gives 46, -10 is raised to 45, and 355 or more stays at 400.
    const long long n = horizon_days == 0 ? 1 : horizon_days;
    return static_cast<int>(std::clamp(n + 45, 45LL, 400LL));
}

ContractRows option_contract_rows(const QString& symbol, int horizon_days,
                                  const std::optional<std::vector<Json>>& option_rows,
                                  const ScenarioBuildServices& services, const BuildControl& control)
{
    ContractRows out;
    // A list that is given but empty still counts as given: the result has no rows and no spot,
    // and nothing is loaded.
    if (option_rows) {
        for (const Json& row : *option_rows) {
            if (row.is_object()) {
                out.rows.push_back(row);
            }
        }
        if (!out.rows.empty()) {
            out.spot = safe_float(member(out.rows.front(), "_spot"));
        }
        return out;
    }
    control.check();
    LoadedChain chain = services.load_chain(symbol, chain_days_ahead(horizon_days), control);
    control.check();
    const std::vector<Json> kept = services.prune_rows(chain.rows);
    out.spot = chain.underlying_price ? safe_float(Json(*chain.underlying_price)) : std::nullopt;
    for (const Json& row : kept) {
        if (!row.is_object()) {
            continue;
        }
        Json copy = row;
        // A row's own "_spot" wins over the chain's price; without a chain price the rows stay as
        // they came.
        if (out.spot && !copy.contains("_spot")) {
            copy["_spot"] = *out.spot;
        }
        out.rows.push_back(std::move(copy));
    }
    return out;
}

std::vector<Json> expiration_rows(const std::vector<Json>& rows, const QString& right, int horizon_days)
{
    struct Eligible {
        std::int64_t dte;
        const Json* row;
    };
    std::vector<Eligible> eligible;
    for (const Json& row : rows) {
        if (option_right(row) != right || !row_mid(row)) {
            continue;
        }
        const std::int64_t dte = safe_int(member(row, "dte"), 0);
        // A dte that falls back to 0 is dropped here together with expired rows.
        if (dte <= 0 || !safe_float(member(row, "strike"))) {
            continue;
        }
        const Json& expiration = member(row, "expiration");
        if (expiration.is_null() || base::json_to_text(expiration).trimmed().isEmpty()) {
            continue;
        }
        eligible.push_back({dte, &row});
    }
    const std::int64_t h = horizon_days;
    std::vector<Eligible> chosen;
    for (const Eligible& e : eligible) {
        // Both ends count: a horizon of 30 takes dte 30 to 37.
        if (e.dte >= h && e.dte <= h + 7) {
            chosen.push_back(e);
        }
    }
    if (chosen.empty()) {
        for (const Eligible& e : eligible) {
            if (e.dte >= h) {
                chosen.push_back(e);
            }
        }
    }
    if (chosen.empty()) {
        // Reached only when every eligible row expires before the horizon, since the pass above
        // takes all the others.
        chosen = eligible;
    }
    // The chosen rows all lie on one side of the horizon, so equal distance means equal dte, and
    // the stable sort keeps those in input order.
    std::stable_sort(chosen.begin(), chosen.end(), [h](const Eligible& a, const Eligible& b) {
        const auto key = [h](const Eligible& e) { return std::make_pair(std::llabs(e.dte - h), e.dte); };
        // Distance from the horizon first: among earlier rows the latest expiration leads.
        return key(a) < key(b);
    });
    std::vector<Json> out;
    out.reserve(chosen.size());
    for (const Eligible& e : chosen) {
        out.push_back(*e.row);
    }
    return out;
}

}  // namespace kestrava::dual_path
