#include "strategies/picker_profiles.h"

#include "base/values.h"
#include "strategies/strategy_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace strategies {

namespace {

const std::vector<StrategyPickerProfile>& picker_profiles()
{
    // code, key, label, directions, volatility bias, risk, reward, entry, complexity, typical DTE,
    // uses short options, requires shares, pros, cons, contract style.
    static const std::vector<StrategyPickerProfile> table = {
        {"LONG_CALL",
         "long_call",
         "Long Call",
         {"up"},
         "long",
         "defined",
         "uncapped",
         "debit",
         "beginner",
         {14, 120},
         false,
         false,
         {"Simple bullish structure", "Defined max loss", "Uncapped upside"},
         {"Needs enough upside movement", "Time decay works against the trade"},
         "single"},
        {"LEAPS_CALL",
         "leaps_call",
         "LEAPS Call",
         {"up"},
         "long",
         "defined",
         "uncapped",
         "debit",
         "beginner",
         {365, 761},
         false,
         false,
         {"Longer runway for a bullish thesis", "Defined max loss", "Can act like stock replacement with higher delta"},
         {"More capital-intensive than shorter calls", "Far-dated chains can be less liquid",
          "Still exposed to IV shifts and eventual decay"},
         "single"},
        {"LONG_PUT",
         "long_put",
         "Long Put",
         {"down"},
         "long",
         "defined",
         "high",
         "debit",
         "beginner",
         {14, 120},
         false,
         false,
         {"Simple bearish structure", "Defined max loss", "Can benefit from volatility expansion"},
         {"Needs downside movement", "Time decay works against the trade"},
         "single"},
        {"LEAPS_PUT",
         "leaps_put",
         "LEAPS Put",
         {"down"},
         "long",
         "defined",
         "high",
         "debit",
         "beginner",
         {365, 761},
         false,
         false,
         {"Longer runway for a bearish or hedging thesis", "Defined max loss",
          "More staying power than short-dated puts"},
         {"Can be expensive", "Far-dated liquidity can be uneven", "Still suffers if the bearish thesis is too slow"},
         "single"},
        {"VERTICAL_CALL",
         "vertical_call",
         "Bull Call Spread",
         {"up"},
         "neutral",
         "defined",
         "capped",
         "debit",
         "intermediate",
         {21, 90},
         true,
         false,
         {"Lower entry cost than a long call", "Defined max loss", "Clear target zone"},
         {"Upside is capped", "Needs directional follow-through"},
         "pair"},
        {"BULL_PUT_SPREAD",
         "bull_put_spread",
         "Bull Put Spread",
         {"up", "flat"},
         "short",
         "defined",
         "capped",
         "credit",
         "intermediate",
         {21, 75},
         true,
         false,
         {"Can profit if price stays above the short strike", "Defined max loss", "Collects credit up front"},
         {"Assignment risk exists on the short put", "Reward is capped"},
         "pair"},
        {"VERTICAL_PUT",
         "vertical_put",
         "Bear Put Spread",
         {"down"},
         "neutral",
         "defined",
         "capped",
         "debit",
         "intermediate",
         {21, 90},
         true,
         false,
         {"Lower entry cost than a long put", "Defined max loss", "Clear bearish target zone"},
         {"Downside profit is capped", "Needs directional follow-through"},
         "pair"},
        {"BEAR_CALL_SPREAD",
         "bear_call_spread",
         "Bear Call Spread",
         {"down", "flat"},
         "short",
         "defined",
         "capped",
         "credit",
         "intermediate",
         {21, 75},
         true,
         false,
         {"Can profit if price stays below the short strike", "Defined max loss", "Collects credit up front"},
         {"Assignment risk exists on the short call", "Reward is capped"},
         "pair"},
        {"COVERED_CALL",
         "covered_call",
         "Covered Call",
         {"up", "flat"},
         "short",
         "stock",
         "capped",
         "credit",
         "beginner",
         {14, 75},
         true,
         true,
         {"Generates income against shares", "Easy to understand", "Can reduce stock cost basis"},
         {"Requires stock ownership", "Upside is capped", "Shares keep downside risk"},
         "single"},
        {"CASH_SECURED_PUT",
         "cash_secured_put",
         "Cash-Secured Put",
         {"up", "flat"},
         "short",
         "cash_secured",
         "capped",
         "credit",
         "beginner",
         {14, 75},
         true,
         false,
         {"Collects credit while targeting a lower entry", "Works with bullish-to-neutral thesis"},
         {"Requires cash reserve", "Assignment means buying shares", "Downside can be stock-like"},
         "single"},
        {"PROTECTIVE_PUT",
         "protective_put",
         "Protective Put",
         {"up", "down"},
         "long",
         "defined",
         "stock_with_floor",
         "debit",
         "beginner",
         {21, 180},
         false,
         true,
         {"Defines downside on owned shares", "Keeps upside exposure", "Useful around uncertainty"},
         {"Requires stock ownership", "Protection costs premium", "Can drag returns if unused"},
         "single"},
        {"IRON_CONDOR",
         "iron_condor",
         "Iron Condor",
         {"flat"},
         "short",
         "defined",
         "capped",
         "credit",
         "advanced",
         {21, 60},
         true,
         false,
         {"Defined-risk range trade", "Collects credit", "Can benefit from time decay"},
         {"Needs price to stay in range", "Four-leg execution complexity", "Assignment risk exists"},
         "pair"},
        {"IRON_BUTTERFLY",
         "iron_butterfly",
         "Iron Butterfly",
         {"flat"},
         "short",
         "defined",
         "capped",
         "credit",
         "advanced",
         {21, 60},
         true,
         false,
         {"Defined-risk premium sale", "High credit relative to width", "Best for tight range thesis"},
         {"Needs price near center", "Narrower profit zone", "Four-leg execution complexity"},
         "pair"},
        {"STRADDLE",
         "long_straddle",
         "Long Straddle",
         {"volatile"},
         "long",
         "defined",
         "high",
         "debit",
         "intermediate",
         {14, 90},
         false,
         false,
         {"Does not require picking direction", "Benefits from large moves", "Defined max loss"},
         {"Usually expensive", "Needs a large move or volatility expansion"},
         "pair"},
        {"STRANGLE",
         "long_strangle",
         "Long Strangle",
         {"volatile"},
         "long",
         "defined",
         "high",
         "debit",
         "intermediate",
         {14, 90},
         false,
         false,
         {"Lower cost than a straddle", "Does not require picking direction", "Defined max loss"},
         {"Needs an even larger move", "Both legs can decay if price stalls"},
         "pair"},
        {"CALENDAR_CALL",
         "calendar_call",
         "Call Calendar",
         {"up", "flat"},
         "neutral",
         "defined",
         "capped",
         "debit",
         "advanced",
         {21, 120},
         true,
         false,
         {"Combines directional timing with time spread", "Defined initial debit", "Can harvest short-leg decay"},
         {"Sensitive to volatility and timing", "Requires management"},
         "pair"},
        {"CALENDAR_PUT",
         "calendar_put",
         "Put Calendar",
         {"down", "flat"},
         "neutral",
         "defined",
         "capped",
         "debit",
         "advanced",
         {21, 120},
         true,
         false,
         {"Combines bearish timing with time spread", "Defined initial debit", "Can harvest short-leg decay"},
         {"Sensitive to volatility and timing", "Requires management"},
         "pair"},
    };
    return table;
}

struct DirectionWords {
    const char* direction;
    std::vector<const char*> words;
};

const std::array<std::pair<const char*, const char*>, 14> DIRECTION_ALIASES{{
    {"bullish", "up"},
    {"up", "up"},
    {"higher", "up"},
    {"bearish", "down"},
    {"down", "down"},
    {"lower", "down"},
    {"neutral", "flat"},
    {"sideways", "flat"},
    {"range", "flat"},
    {"range-bound", "flat"},
    {"volatile", "volatile"},
    {"big move", "volatile"},
    {"unknown", ""},
    {"auto", ""},
}};

const DirectionWords DIRECTION_WORDS[] = {
    {"up", {"bullish", "higher", "upside", "breakout", "rally", "bounce", "recover", "strength"}},
    {"down", {"bearish", "lower", "downside", "breakdown", "selloff", "drop", "weakness", "fade"}},
    {"flat", {"sideways", "range", "neutral", "flat", "pin", "hold", "consolidate"}},
    {"volatile", {"volatile", "big move", "large move", "earnings", "binary", "break either way", "movement"}},
};

// Trimmed, lower case, blanks as underscores; the default for an empty value or one outside
// the allowed set.
QString choice(const Json& value, const char* fallback, std::initializer_list<const char*> allowed)
{
    QString text = detail::text_of(value);
    if (text.isEmpty()) {
        text = QString::fromLatin1(fallback);
    }
    text = text.trimmed().toLower().replace(' ', '_');
    for (const char* option : allowed) {
        if (text == QLatin1String(option)) {
            return text;
        }
    }
    return QString::fromLatin1(fallback);
}

double move_or_zero(const Json& value)
{
    const std::optional<double> move = detail::number_with_nan(value);
    return move && *move != 0 ? *move : 0.0;
}

double not_negative(double value)
{
    return std::isnan(value) ? 0.0 : std::max(0.0, value);
}

}  // namespace

std::vector<StrategyPickerProfile> strategy_picker_profiles()
{
    return picker_profiles();
}

QString normalize_picker_direction(const Json& direction, const Json& thesis_text)
{
    const QString raw = detail::text_of(direction).trimmed().toLower();
    for (const auto& [word, result] : DIRECTION_ALIASES) {
        if (raw == QLatin1String(word) && *result) {
            return QString::fromLatin1(result);
        }
    }
    const QString search = raw + ' ' + detail::text_of(thesis_text).toLower();
    const char* best = "up";
    int best_count = 0;
    for (const DirectionWords& list : DIRECTION_WORDS) {
        int count = 0;
        for (const char* word : list.words) {
            count += search.contains(QLatin1String(word)) ? 1 : 0;
        }
        if (count > best_count) {
            best = list.direction;
            best_count = count;
        }
    }
    return QString::fromLatin1(best);
}

StrategyPickerThesis build_strategy_picker_thesis(const StrategyPickerInputs& in)
{
    StrategyPickerThesis thesis;
    const std::optional<std::int64_t> window_a = detail::safe_int(in.horizon_min_days);
    const std::optional<std::int64_t> window_b = detail::safe_int(in.horizon_max_days);
    if (window_a && window_b) {
        const std::int64_t low = std::max<std::int64_t>(1, std::min(*window_a, *window_b));
        const std::int64_t high = std::max(low, std::max(*window_a, *window_b));
        const auto mid = static_cast<std::int64_t>(base::round_half_even((low + high) / 2.0));
        thesis.horizon_days = std::clamp(mid, low, high);
        thesis.horizon_min_days = low;
        thesis.horizon_max_days = high;
    } else {
        const std::optional<std::int64_t> days = detail::safe_int(in.horizon_days);
        thesis.horizon_days = std::max<std::int64_t>(1, days && *days != 0 ? *days : 45);
        thesis.horizon_min_days = thesis.horizon_days;
        thesis.horizon_max_days = thesis.horizon_days;
    }

    double low_move = move_or_zero(in.target_move_low);
    double high_move = move_or_zero(in.target_move_high);
    if (low_move > high_move) {
        std::swap(low_move, high_move);
    }

    QString unit = detail::text_of(in.target_move_unit);
    unit = unit.isEmpty() ? QStringLiteral("pct") : unit.trimmed().toLower();

    thesis.symbol = detail::text_of(in.symbol).trimmed().toUpper();
    thesis.direction = normalize_picker_direction(in.direction, in.thesis_text);
    thesis.thesis_text = detail::text_of(in.thesis_text).trimmed();
    thesis.target_move_low = not_negative(low_move);
    thesis.target_move_high = not_negative(high_move);
    thesis.target_move_unit = unit == "usd" || unit == "pct" ? unit : QStringLiteral("pct");
    thesis.risk_preference = choice(in.risk_preference, "defined", {"defined", "flexible", "undefined_ok", "stock_ok"});
    thesis.short_options = choice(in.short_options, "ok", {"ok", "avoid", "prefer"});
    thesis.volatility_view =
        choice(in.volatility_view, "unknown", {"high", "unknown", "contracting", "low", "normal", "expanding"});
    thesis.score_priority = choice(in.score_priority, "balanced",
                                   {"upside", "risk_reward", "income", "balanced", "lower_cost", "probability"});
    thesis.owns_shares = in.owns_shares;
    return thesis;
}

}  // namespace strategies
