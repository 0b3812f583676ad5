#pragma once
// Strategy keys, the one matcher of a strategy's name to its catalogue row, and the tolerant
// readers of the legs the strategy-fit grading judges. A key is the trimmed, lower-case form of a
// strategy name with the rows' aliases folded onto their keys ("csp" -> "cash_secured_put",
// "bull_call_spread" -> "vertical_call").
#include "base/json.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace strategies {

struct StrategyRow;
struct EntryTemplate;

// The strategy key of any name: trimmed, lower case, then the rows' aliases and catalogue ids
// folded onto their keys ("bull_call_spread" -> "vertical_call"). Nothing else is folded:
// hyphens and inner blanks stay. The empty text for an empty value.
QString normalize_strategy_key(const QString& strategy_key);
QString normalize_strategy_key(const Json& strategy_key);

// The ways the program writes a strategy's name.
enum class StrategyNameForm {
    Key,              // a strategy key as `normalize_strategy_key` gives it, compared exactly
    CatalogueId,      // a catalogue id, trimmed, case kept; legacy ids too
    TemplateName,     // an entry template's name exactly as shown ("Bull Call Spread")
    TemplateKeyForm,  // an entry template's name in key form (`template_key_form`): "bull_call_spread"
};

// What a name matched: its row, and for the template forms the template.
struct StrategyMatch {
    const StrategyRow* row = nullptr;
    const EntryTemplate* entry_template = nullptr;

    explicit operator bool() const { return row != nullptr; }
};

// The row a name of the given form names; nothing matched for any other name.
StrategyMatch find_strategy(const QString& name, StrategyNameForm form);

// The key form of a template name: trimmed, lower case, blanks and hyphens as underscores.
QString template_key_form(const QString& name);

// A leg's expiration as stored: a calendar date in practice; any other stored value compares
// by equality only and has no day number.
using LegExpiration = std::variant<QDate, Json>;

// A leg as the grading reads it: named attributes, each absent (no member), holding no value
// (null), text, a number or a truth value. Read attributes: leg_type ("OPTION"/"STOCK"), side
// ("BUY"/"SELL"), right ("CALL"/"PUT"), qty, strike, underlying_symbol, and for stock legs of a
// wheel also quantity_shares, qty_shares, shares.
struct FitLeg {
    Json attributes = Json::object();
    std::optional<LegExpiration> expiration;

    static FitLeg option(const QString& side, const QString& right, const Json& strike, std::optional<QDate> expiration,
                         const Json& qty = 1);
    static FitLeg stock(const QString& side, const Json& shares);

    // The attribute's value, or nothing when the leg has no such attribute.
    const Json* attribute(const char* name) const;
};

// Two-leg vertical spread: kind "bull_call", "bear_call", "bull_put" or "bear_put" with its
// lower and upper strike; an empty kind and no strikes when the legs are not one.
struct VerticalProfile {
    QString kind;
    std::optional<double> lower;
    std::optional<double> upper;
};

namespace detail {

// The text form of a value; the empty text for an empty one (null, false, 0, "", [], {}).
QString text_of(const Json& x);
QString upper(const Json& x);
// A value read as a number by the loose text rule; unlike base::safe_float, NaN and the
// infinities come through as they are (the fit checks test finiteness where it matters).
std::optional<double> number_with_nan(const Json& x);
std::optional<std::int64_t> safe_int(const Json& x);

QString leg_type(const FitLeg& leg);
QString side(const FitLeg& leg);
QString right(const FitLeg& leg);
// Never below 1: absent, zero, negative and unreadable quantities read as 1.
std::int64_t qty(const FitLeg& leg);
std::optional<double> strike(const FitLeg& leg);
std::optional<LegExpiration> exp(const FitLeg& leg);
// Proleptic Gregorian day number (1 January of year 1 is day 1), `fallback` without a date.
std::int64_t exp_ord(const FitLeg& leg, std::int64_t fallback);
// Days from the earlier leg's expiration to the later leg's; nothing without two dates.
std::optional<std::int64_t> exp_gap_days(const FitLeg& later_leg, const FitLeg& earlier_leg);
// True when both legs carry dates and `a` expires after `b`.
bool expires_after(const FitLeg& a, const FitLeg& b);

VerticalProfile vertical_profile(const std::vector<const FitLeg*>& option_legs);
bool all_same_exp(const std::vector<const FitLeg*>& legs);
bool all_same_qty(const std::vector<const FitLeg*>& legs);

// A number from the market context; nothing for a missing key, no value, unreadable text, NaN
// or a context that is no mapping. Infinities come back as they are.
std::optional<double> ctx_float(const Json& ctx, const char* key);

}  // namespace detail

}  // namespace strategies
