/*
 * Scores each picker profile against a thesis by a fixed chain of rules, then sorts the results
 * and cuts the list to the requested length. The market context is read once, before the loop, and
 * the trend and 30-day move taken from it are passed to each scoring call. Scoring a profile adds
 * points and a text per matching rule to a local tally, which is clamped and given a verdict at
 * the end. Profiles don't influence each other's scores; they meet only in the sort.
 */
#include "strategies/picker_ranking.h"

#include "strategies/fit_heuristics.h"
#include "strategies/strategy_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace strategies {

namespace {

// Running tally for one profile. Each entry pairs a text with its points, so the order of the
// calls is also the order of the texts in the result.
struct Scoring {
    int score = 42;
    QStringList reasons;
    QStringList cautions;

    void reason(int points, const QString& text)
    {
        score += points;
        reasons << text;
    }
    // Adds the points as they come: callers pass penalties as negative numbers.
    void caution(int points, const QString& text)
    {
        score += points;
        cautions << text;
    }
};

bool is_one_of(const QString& value, std::initializer_list<const char*> options)
{
    for (const char* option : options) {
        if (value == QLatin1String(option)) {
            return true;
        }
    }
    return false;
}

// Penalty for a horizon outside dmin..dmax, as a positive number that the caller negates. It
// starts at 4, grows by 3 per full week from the nearer edge and stops at 14: for a 30-60 window,
// 75 days is 15 away, two full weeks, so 4 + 6 = 10. From 28 days away the cap applies. Call it
// only for a horizon outside the window, since inside it would still return at least 4.
int timeframe_penalty(std::int64_t horizon, int dmin, int dmax)
{
    const std::int64_t dist = std::min(std::llabs(horizon - dmin), std::llabs(horizon - dmax));
    return int(std::min<std::int64_t>(14, 4 + 3 * (dist / 7)));
}

// Tested from the highest bound down, so the first hit decides. Matching direction, timeframe and
// defined risk give 42 + 26 + 14 + 12 = 94, "Recommended"; with the direction missed it is 42 - 18
// + 14 + 12 = 50, "Lower fit".
QString verdict_for(int score)
{
    if (score >= 82) {
        return QStringLiteral("Recommended");
    }
    if (score >= 70) {
        return QStringLiteral("Good fit");
    }
    if (score >= 58) {
        return QStringLiteral("Possible");
    }
    return QStringLiteral("Lower fit");
}

StrategyPickerRecommendation score_profile(const StrategyPickerThesis& t, const StrategyPickerProfile& p,
                                           bool has_context, const QString& trend_regime,
                                           std::optional<double> move_30d)
{
    Scoring s;
    const QString& direction = t.direction;

    if (p.directions.contains(direction)) {
        s.reason(26, "Matches the " + direction + " thesis.");
    } else if (direction == "flat" && p.directions.contains("up") && p.entry_type == "credit") {
        // Partial credit for a flat thesis, reached only when the profile doesn't list "flat"
        // itself. A credit profile that lists both "up" and "down" takes this first branch.
        s.reason(12, "Can still work with a flat-to-slightly-bullish thesis.");
    } else if (direction == "flat" && p.directions.contains("down") && p.entry_type == "credit") {
        s.reason(12, "Can still work with a flat-to-slightly-bearish thesis.");
    } else {
        s.caution(-18, "Directional fit is weaker for a " + direction + " thesis.");
    }

    const auto [dmin, dmax] = p.typical_dte;
    const QString window = QStringLiteral("%1-%2").arg(dmin).arg(dmax);
    // Both ends of the window count as inside.
    if (dmin <= t.horizon_days && t.horizon_days <= dmax) {
        s.reason(14, "Timeframe fits the usual " + window + " DTE window.");
    } else {
        s.caution(-timeframe_penalty(t.horizon_days, dmin, dmax),
                  "Timeframe is outside the usual " + window + " DTE window.");
    }

    const bool stock_like_risk = is_one_of(p.risk_type, {"stock", "cash_secured"});
    // "flexible" matches neither branch and moves no points. A profile with defined risk likewise
    // neither gains nor loses under "undefined_ok" or "stock_ok".
    if (t.risk_preference == "defined") {
        if (p.risk_type == "defined") {
            s.reason(12, "Uses defined-risk construction.");
        } else if (stock_like_risk) {
            s.caution(-6, "Risk is tied to stock/cash-secured exposure, not a pure defined-risk spread.");
        } else {
            s.caution(-16, "Risk is not defined enough for the selected preference.");
        }
    } else if (is_one_of(t.risk_preference, {"undefined_ok", "stock_ok"}) && stock_like_risk) {
        s.reason(8, "Fits the willingness to use stock/cash-secured exposure.");
    }

    if (t.short_options == "avoid" && p.uses_short_options) {
        s.caution(-22, "Uses short options, which the user asked to avoid.");
    } else if (t.short_options == "prefer" && p.uses_short_options) {
        s.reason(8, "Uses short premium as requested.");
    }

    // Owning shares matters only to profiles that require them; for those the answer swings the
    // score by 36 points, from +10 to -26.
    if (p.requires_shares && t.owns_shares) {
        s.reason(10, "Fits the existing-share input.");
    } else if (p.requires_shares) {
        s.caution(-26, "Requires owning shares, and shares were not selected.");
    }

    // "unknown" and "normal" set neither flag, and a profile with "neutral" bias matches no branch
    // below, so both leave the score alone.
    const bool rich_view = is_one_of(t.volatility_view, {"high", "contracting"});
    const bool cheap_view = is_one_of(t.volatility_view, {"low", "expanding"});
    if (rich_view && p.volatility_bias == "short") {
        s.reason(8, "High/contracting volatility view favors premium-selling structures.");
    } else if (cheap_view && p.volatility_bias == "long") {
        s.reason(8, "Low/expanding volatility view favors long-premium structures.");
    } else if (rich_view && p.volatility_bias == "long") {
        s.caution(-6, "Long premium can be expensive when volatility is already high.");
    } else if (cheap_view && p.volatility_bias == "short") {
        s.caution(-6, "Short premium has less edge if volatility is low or expanding.");
    }

    // One priority reaches one branch at most; "balanced" reaches none.
    const QString& priority = t.score_priority;
    if (priority == "probability" && p.entry_type == "credit") {
        s.reason(8, "Credit structures can be tuned for higher probability.");
    } else if (priority == "lower_cost" && p.entry_type == "debit" && p.reward_type == "capped") {
        s.reason(8, "Spread structure can lower entry cost versus outright long options.");
    } else if (priority == "income" && p.entry_type == "credit") {
        s.reason(10, "Matches income/credit preference.");
    } else if (priority == "upside" && is_one_of(p.reward_type, {"high", "uncapped"})) {
        s.reason(10, "Keeps more upside/convexity than capped-income structures.");
    } else if (priority == "risk_reward" && p.risk_type == "defined") {
        s.reason(6, "Defined risk makes risk/reward easier to measure.");
    }

    // The guard is needed because the caller passes "mixed" as the trend when there is no context,
    // which would otherwise earn a flat thesis 4 points for data nobody supplied.
    if (has_context) {
        if (direction == "up" && trend_regime == "bullish") {
            s.reason(6, "Underlying trend context is supportive for bullish setups.");
        } else if (direction == "up" && trend_regime == "bearish") {
            s.caution(-8, "Underlying trend context conflicts with the bullish thesis.");
        } else if (direction == "down" && trend_regime == "bearish") {
            s.reason(6, "Underlying trend context is supportive for bearish setups.");
        } else if (direction == "down" && trend_regime == "bullish") {
            s.caution(-8, "Underlying trend context conflicts with the bearish thesis.");
        } else if (direction == "flat" && trend_regime == "mixed") {
            s.reason(4, "Underlying trend context is balanced enough for neutral structures.");
        } else if (direction == "flat") {
            s.caution(-4, "Underlying trend context is directional, which weakens neutral structures.");
        }
    }

    if (has_context && move_30d) {
        // Size without sign: a move of -9 counts as 9 and gives +4 to a long bias or -5 to a short
        // one. Between 3 and 8 nothing changes, and at 3 or below only a short bias gains.
        const double size = std::fabs(*move_30d);
        if (size >= 8.0 && p.volatility_bias == "long") {
            s.reason(4, "Recent movement supports long-volatility consideration.");
        } else if (size >= 8.0 && p.volatility_bias == "short") {
            s.caution(-5, "Recent movement is active for short-volatility premium selling.");
        } else if (size <= 3.0 && p.volatility_bias == "short") {
            s.reason(3, "Recent movement is calm enough for premium-selling consideration.");
        }
    }

    // The sum can leave the 0..100 range: direction, timeframe, defined risk, preferred short
    // options and a matching volatility bias alone make 42 + 26 + 14 + 12 + 8 + 8 = 110.
    const int score = std::clamp(s.score, 0, 100);
    // The values follow the field order of StrategyPickerRecommendation. Texts past the fifth
    // reason or fourth caution are dropped, but their points still count.
    return {p, score, verdict_for(score), s.reasons.mid(0, 5), s.cautions.mid(0, 4)};
}

}  // namespace

std::vector<StrategyPickerRecommendation>
rank_strategy_picker_profiles(const StrategyPickerThesis& thesis, const std::vector<StrategyPickerProfile>& profiles,
                              const PickerRankOptions& options)
{
    const std::vector<StrategyPickerProfile> pool = profiles.empty() ? strategy_picker_profiles() : profiles;
    const Json& ctx = options.market_context;
    // An empty object counts as no context, the same as a value that isn't an object.
    const bool has_context = ctx.is_object() && !ctx.empty();
    const QString trend_regime = has_context ? detail::infer_trend_regime(ctx) : QStringLiteral("mixed");
    const std::optional<double> move_30d = has_context ? detail::ctx_float(ctx, "move_30d_pct") : std::nullopt;

    std::vector<StrategyPickerRecommendation> ranked;
    ranked.reserve(pool.size());
    for (const StrategyPickerProfile& profile : pool) {
        ranked.push_back(score_profile(thesis, profile, has_context, trend_regime, move_30d));
    }
    // Clamped scores are compared, so two profiles beyond 100 tie here. Complexity compares as
    // text, which puts "advanced" before "beginner" before "intermediate".
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const StrategyPickerRecommendation& a, const StrategyPickerRecommendation& b) {
                         if (a.score != b.score) {
                             return a.score > b.score;
                         }
                         if (a.profile.complexity != b.profile.complexity) {
                             return a.profile.complexity < b.profile.complexity;
                         }
                         return a.profile.label < b.profile.label;
                     });
    // Raised to 1 before the cast, as a negative limit would turn into a huge size_t and keep the
    // whole list.
    const size_t keep = size_t(std::max(1, options.limit.value_or(1)));
    if (ranked.size() > keep) {
        ranked.resize(keep);
    }
    return ranked;
}

}  // namespace strategies
