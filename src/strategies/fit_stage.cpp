/*
 * Sorts a strategy's legs into lists by type, side and right, then records the structural checks
 * for its template. The constructor must fill the lists first, since the checks and the leg picker
 * read them instead of classifying legs again. Sanity checks are recorded before the template's
 * own, and all go through the stage's one recorder. The small helpers reduce a leg list to a total
 * quantity or an extreme strike.
 */
#include "strategies/fit_stage.h"

#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

#include <set>

namespace strategies::detail {

// The row is looked up through the member key because strategy_key has been moved from; members
// initialise in declaration order, so key must be declared before row.
FitStage::FitStage(QString strategy_key, const std::vector<FitLeg>& all_legs)
    : key(std::move(strategy_key)), row(find_strategy(key, StrategyNameForm::Key).row), legs(all_legs)
{
    // The lists hold pointers to the elements of legs, so that vector must not grow or be replaced
    // while the stage is in use.
    for (const FitLeg& leg : legs) {
        const QString type = leg_type(leg);
        if (type == "OPTION") {
            option_legs.push_back(&leg);
        } else if (type == "STOCK") {
            stock_legs.push_back(&leg);
        }
    }
    // An option leg whose side or right matches none of the four pairs stays in option_legs only.
    for (const FitLeg* leg : option_legs) {
        const QString s = side(*leg);
        const QString r = right(*leg);
        if (s == "BUY" && r == "CALL") {
            buy_calls.push_back(leg);
        } else if (s == "SELL" && r == "CALL") {
            sell_calls.push_back(leg);
        } else if (s == "BUY" && r == "PUT") {
            buy_puts.push_back(leg);
        } else if (s == "SELL" && r == "PUT") {
            sell_puts.push_back(leg);
        }
    }
}

// Picks the bought leg with the latest expiration and the sold leg with the earliest, as a
// calendar-like pair needs. On a tie the earlier leg in the list stays, and either pointer is null
// when no leg qualifies.
std::pair<const FitLeg*, const FitLeg*> FitStage::pick_long_short(const QString& wanted_right) const
{
    const FitLeg* long_leg = nullptr;
    const FitLeg* short_leg = nullptr;
    for (const FitLeg* leg : option_legs) {
        if (right(*leg) != wanted_right) {
            continue;
        }
        const QString s = side(*leg);
        if (s == "BUY" && (!long_leg || exp_ord(*leg, -1) > exp_ord(*long_leg, -1))) {
            long_leg = leg;
        } else if (s == "SELL" && (!short_leg || exp_ord(*leg, 1000000000) < exp_ord(*short_leg, 1000000000))) {
            short_leg = leg;
        }
    }
    return {long_leg, short_leg};
}

StructureTemplate structure_template(const QString& key)
{
    const StrategyRow* row = find_strategy(key, StrategyNameForm::Key).row;
    return row ? row->structure : StructureTemplate::Generic;
}

std::int64_t qty_sum(const LegList& legs)
{
    std::int64_t total = 0;
    for (const FitLeg* leg : legs) {
        total += qty(*leg);
    }
    return total;
}

std::optional<double> highest_strike(const LegList& legs)
{
    std::optional<double> best;
    for (const FitLeg* leg : legs) {
        // Legs without a strike are skipped, and testing best for emptiness first lets the first
        // strike in without reading an empty optional.
        if (const std::optional<double> k = strike(*leg); k && (!best || *k > *best)) {
            best = k;
        }
    }
    return best;
}

std::optional<double> lowest_strike(const LegList& legs)
{
    std::optional<double> best;
    for (const FitLeg* leg : legs) {
        if (const std::optional<double> k = strike(*leg); k && (!best || *k < *best)) {
            best = k;
        }
    }
    return best;
}

void record_structure_checks(FitStage& s)
{
    s.recorder.add("Has at least one leg", !s.legs.empty(), W_CORE, "sanity");
    // Without option legs these two checks are not recorded at all, so a stock-only position
    // neither gains nor loses weight from them.
    if (!s.option_legs.empty()) {
        bool all_strikes = true;
        bool all_expirations = true;
        for (const FitLeg* leg : s.option_legs) {
            all_strikes = all_strikes && strike(*leg).has_value();
            all_expirations = all_expirations && exp(*leg).has_value();
        }
        s.recorder.add("All option legs include strike values", all_strikes, W_SUPPORT, "sanity");
        s.recorder.add("All option legs include expirations", all_expirations, W_SUPPORT, "sanity");
    }
    std::set<QString> symbols;
    for (const FitLeg& leg : s.legs) {
        const Json* value = leg.attribute("underlying_symbol");
        const QString symbol = value ? upper(*value) : QString();
        if (!symbol.isEmpty()) {
            symbols.insert(symbol);
        }
    }
    // Legs naming no symbol are ignored, and when none names one the check is left out instead of
    // failing.
    if (!symbols.empty()) {
        s.recorder.add("Legs reference a single underlying symbol", symbols.size() == 1, W_SOFT, "sanity");
    }

    // An unknown key has no row and is treated as Generic, which the default branch hands to the
    // spread recorder along with every template not listed.
    const StructureTemplate kind = s.row ? s.row->structure : StructureTemplate::Generic;
    switch (kind) {
    case StructureTemplate::Pmcc:
        record_pmcc(s);
        break;
    case StructureTemplate::CoveredCall:
        record_covered_call(s);
        break;
    case StructureTemplate::CashSecuredPut:
        record_cash_secured_put(s);
        break;
    case StructureTemplate::Wheel:
        record_wheel(s);
        break;
    case StructureTemplate::ProtectivePut:
        record_protective_put(s);
        break;
    default:
        record_spread_template(s, kind);
        break;
    }
}

}  // namespace strategies::detail
