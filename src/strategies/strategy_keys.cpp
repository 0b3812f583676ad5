/*
 * Maps strategy names to rows of the strategy table and reads legs into the plain values the
 * grading compares. Name lookups walk `strategy_rows()` in table order, and the first match wins.
 * Legs carry loosely typed JSON attributes: `FitLeg::option` and `FitLeg::stock` build them, and
 * the helpers in `detail` read them through `FitLeg::attribute`. Missing values come back as empty
 * text, nothing or a default, and the comparisons of expirations, quantities and verticals build
 * on that.
 */
#include "strategies/strategy_keys.h"

#include "base/values.h"
#include "strategies/strategy_catalogue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace strategies {

namespace {

// Only a valid QDate counts; an expiration held as JSON, such as text, yields nothing, as does an
// invalid date.
std::optional<QDate> as_date(const std::optional<LegExpiration>& value)
{
    if (value) {
        if (const QDate* date = std::get_if<QDate>(&*value); date && date->isValid()) {
            return *date;
        }
    }
    return std::nullopt;
}

}  // namespace

// Folds aliases and catalogue ids onto the row's key. The input is lowercased but the table's
// entries are compared as stored, so an alias must be lower case there to match.
QString normalize_strategy_key(const QString& strategy_key)
{
    const QString key = strategy_key.trimmed().toLower();
    for (const StrategyRow& row : strategy_rows()) {
        if (row.aliases.contains(key) || (row.info && row.info->id == key)) {
            return row.key;
        }
    }
    // A text that already is a key, or that no row knows, comes back trimmed and in lower case
    // rather than as an error.
    return key;
}

QString normalize_strategy_key(const Json& strategy_key)
{
    return normalize_strategy_key(detail::text_of(strategy_key));
}

// Turns "Cash-Secured Put" into "cash_secured_put". Each hyphen or space becomes one underscore,
// so doubled spaces stay doubled.
QString template_key_form(const QString& name)
{
    QString key = name.trimmed().toLower();
    key.replace(QLatin1Char('-'), QLatin1Char('_'));
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return key;
}

// The result points into the strategy table rather than holding copies, and `entry` is set only
// for the two template forms. Both pointers are null when nothing matches.
StrategyMatch find_strategy(const QString& name, StrategyNameForm form)
{
    // Only the catalogue id and the key form are tidied first; a key or template name must match
    // exactly, including case and outer spaces.
    const QString id = form == StrategyNameForm::CatalogueId       ? name.trimmed()
                       : form == StrategyNameForm::TemplateKeyForm ? template_key_form(name)
                                                                   : name;
    for (const StrategyRow& row : strategy_rows()) {
        switch (form) {
        case StrategyNameForm::Key:
            if (row.key == id) {
                return {&row, nullptr};
            }
            break;
        case StrategyNameForm::CatalogueId:
            if (row.info && row.info->id == id) {
                return {&row, nullptr};
            }
            break;
        case StrategyNameForm::TemplateName:
        case StrategyNameForm::TemplateKeyForm:
            for (const EntryTemplate& entry : row.entry_templates) {
                const bool by_name = form == StrategyNameForm::TemplateName;
                // In key form the stored name is folded the same way as the searched one, so case,
                // hyphens and spaces make no difference.
                if ((by_name ? entry.name : template_key_form(entry.name)) == id) {
                    return {&row, &entry};
                }
            }
            break;
        }
    }
    return {};
}

// Stores side and right as given, since the readers trim and uppercase them. Without a date the
// leg has no expiration at all, which `exp` reports as nothing.
FitLeg FitLeg::option(const QString& side, const QString& right, const Json& strike, std::optional<QDate> expiration,
                      const Json& qty)
{
    FitLeg leg;
    leg.attributes["leg_type"] = "OPTION";
    leg.attributes["side"] = side.toStdString();
    leg.attributes["right"] = right.toStdString();
    leg.attributes["qty"] = qty;
    leg.attributes["strike"] = strike;
    if (expiration) {
        leg.expiration = *expiration;
    }
    return leg;
}

// The share count goes into the same "qty" attribute that option legs use for contracts; strike,
// right and expiration stay absent.
FitLeg FitLeg::stock(const QString& side, const Json& shares)
{
    FitLeg leg;
    leg.attributes["leg_type"] = "STOCK";
    leg.attributes["side"] = side.toStdString();
    leg.attributes["qty"] = shares;
    return leg;
}

// Null means the attribute is missing; one present with a JSON null gives a pointer to that null.
// The pointer refers into this leg, so it must not outlive the leg or a change to its attributes.
const Json* FitLeg::attribute(const char* name) const
{
    if (!attributes.is_object()) {
        return nullptr;
    }
    const auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &*it;
}

namespace detail {

QString text_of(const Json& x)
{
    return base::is_empty_value(x) ? QString() : base::json_to_text(x);
}

QString upper(const Json& x)
{
    return detail::text_of(x).trimmed().toUpper();
}

// The number may be NaN. Callers that cannot use one filter it themselves, as `safe_int` and
// `ctx_float` do.
std::optional<double> number_with_nan(const Json& x)
{
    return x.is_null() ? std::nullopt : base::json_to_float(x);
}

std::optional<std::int64_t> safe_int(const Json& x)
{
    const std::optional<double> value = number_with_nan(x);
    // No quantity, day count or contract number comes near a trillion; beyond it a value is as
    // unreadable as text, which keeps every sum and product of quantities far from overflow.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 1e12) {
        return std::nullopt;
    }
    // Cuts toward zero, so 30.9 gives 30. The range check above also keeps this cast within what
    // the integer type can hold.
    return static_cast<std::int64_t>(std::trunc(*value));
}

QString leg_type(const FitLeg& leg)
{
    const Json* value = leg.attribute("leg_type");
    return value ? upper(*value) : QString();
}

QString side(const FitLeg& leg)
{
    const Json* value = leg.attribute("side");
    return value ? upper(*value) : QString();
}

QString right(const FitLeg& leg)
{
    const Json* value = leg.attribute("right");
    return value ? upper(*value) : QString();
}

std::int64_t qty(const FitLeg& leg)
{
    const Json* value = leg.attribute("qty");
    const std::optional<std::int64_t> q = value ? safe_int(*value) : std::int64_t{1};
    return std::max<std::int64_t>(1, q && *q != 0 ? *q : 1);
}

std::optional<double> strike(const FitLeg& leg)
{
    const Json* value = leg.attribute("strike");
    return value ? number_with_nan(*value) : std::nullopt;
}

// A JSON null counts as no expiration. Other JSON values are kept, so they can be compared for
// equality even though `as_date` finds no date in them.
std::optional<LegExpiration> exp(const FitLeg& leg)
{
    if (!leg.expiration) {
        return std::nullopt;
    }
    if (const Json* other = std::get_if<Json>(&*leg.expiration); other && other->is_null()) {
        return std::nullopt;
    }
    return leg.expiration;
}

// Counts days with the first day of year 1 as 1. `fallback` lets the caller choose where a leg
// without a date sorts.
std::int64_t exp_ord(const FitLeg& leg, std::int64_t fallback)
{
    const std::optional<QDate> date = as_date(exp(leg));
    if (!date) {
        return fallback;
    }
    return date->toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
}

// Negative when the first leg expires before the second, and nothing when either lacks a date.
std::optional<std::int64_t> exp_gap_days(const FitLeg& later_leg, const FitLeg& earlier_leg)
{
    const std::optional<QDate> later = as_date(exp(later_leg));
    const std::optional<QDate> earlier = as_date(exp(earlier_leg));
    if (!later || !earlier) {
        return std::nullopt;
    }
    return earlier->daysTo(*later);
}

// Strictly later: the same day or a missing date gives false, so a false result does not mean that
// `b` expires later.
bool expires_after(const FitLeg& a, const FitLeg& b)
{
    const std::optional<std::int64_t> gap = exp_gap_days(a, b);
    return gap && *gap > 0;
}

// Recognises two legs of the same right and expiration, one bought and one sold, both with
// strikes; anything else gives the default profile. Quantities are not compared.
VerticalProfile vertical_profile(const std::vector<const FitLeg*>& option_legs)
{
    if (option_legs.size() != 2) {
        return {};
    }
    const FitLeg& a = *option_legs[0];
    const FitLeg& b = *option_legs[1];
    const std::optional<LegExpiration> exp_a = exp(a);
    const std::optional<LegExpiration> exp_b = exp(b);
    const QString right_a = right(a);
    const QString side_a = side(a);
    const QString side_b = side(b);
    const std::optional<double> strike_a = strike(a);
    const std::optional<double> strike_b = strike(b);
    const auto is_side = [](const QString& s) { return s == "BUY" || s == "SELL"; };
    if (!exp_a || !exp_b || *exp_a != *exp_b || (right_a != "CALL" && right_a != "PUT") || right(b) != right_a ||
        !is_side(side_a) || !is_side(side_b) || side_a == side_b || !strike_a || !strike_b) {
        return {};
    }
    // The check above ensures one BUY and one SELL, so the side of `a` alone tells which strike is
    // long.
    const double long_strike = side_a == "BUY" ? *strike_a : *strike_b;
    const double short_strike = side_a == "BUY" ? *strike_b : *strike_a;
    VerticalProfile profile;
    profile.lower = std::min(*strike_a, *strike_b);
    profile.upper = std::max(*strike_a, *strike_b);
    if (right_a == "CALL") {
        // Buying the lower strike is the bullish form for calls and puts alike: long 100 and short
        // 110 give "bull_call" or "bull_put", with `lower` 100 and `upper` 110.
        profile.kind = long_strike < short_strike ? "bull_call" : "bear_call";
    } else {
        profile.kind = short_strike > long_strike ? "bull_put" : "bear_put";
    }
    return profile;
}

bool all_same_exp(const std::vector<const FitLeg*>& legs)
{
    std::vector<LegExpiration> gathered;
    for (const FitLeg* leg : legs) {
        if (std::optional<LegExpiration> value = exp(*leg)) {
            gathered.push_back(std::move(*value));
        }
    }
    // One leg without an expiration makes the answer false, as does an empty list, so true means
    // that every leg has the same one.
    if (gathered.empty() || gathered.size() != legs.size()) {
        return false;
    }
    for (const LegExpiration& value : gathered) {
        if (value != gathered.front()) {
            return false;
        }
    }
    return true;
}

// Compares the values `qty` gives, so a leg without a quantity matches a leg of 1. An empty list
// is false.
bool all_same_qty(const std::vector<const FitLeg*>& legs)
{
    if (legs.empty()) {
        return false;
    }
    for (const FitLeg* leg : legs) {
        if (qty(*leg) != qty(*legs.front())) {
            return false;
        }
    }
    return true;
}

std::optional<double> ctx_float(const Json& ctx, const char* key)
{
    const Json& value = base::json_member(ctx, key);
    const std::optional<double> number = number_with_nan(value);
    // NaN must not pass as data: comparisons such as `>= 0` are false for it, which would record
    // failed checks instead of leaving them out.
    if (!number || std::isnan(*number)) {
        return std::nullopt;
    }
    return number;
}

}  // namespace detail

}  // namespace strategies
