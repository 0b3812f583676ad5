/*
 * Grades how well a set of legs forms a named strategy and turns the answer into a score from 0 to
 * 100, a letter, a summary and lists of matched and missing points. `compute_strategy_fit` fills
 * one FitStage, and the structure stage and then `record_market_checks` add pass/fail checks to
 * its recorder. The checks are split into a structure and a market group, scored separately and
 * blended by the weights of the strategy's profile. Penalties and ceilings follow the blend, and
 * the letter and summary are read from the final number.
 */
#include "strategies/strategy_fit.h"

#include "base/text_format.h"
#include "base/values.h"
#include "strategies/fit_heuristics.h"
#include "strategies/fit_stage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace strategies {

namespace {

using detail::FitStage;

// Gives the number of sets as a whole number of at least 1. Fractions are cut toward zero before
// the floor applies, so 2.7 gives 2, while 0.4 and -3 give 1.
double contracts_count(const Json& contracts)
{
    if (base::is_empty_value(contracts)) {
        return 1.0;
    }
    std::optional<double> count;
    if (contracts.is_boolean()) {
        count = 1.0;
    } else if (contracts.is_number()) {
        const double value = contracts.get<double>();
        // NaN and infinity leave `count` unset, so they end in the same exception as text that is
        // no whole number.
        if (std::isfinite(value)) {
            count = std::trunc(value);
        }
    } else if (contracts.is_string()) {
        if (const std::optional<std::int64_t> whole = base::parse_int_text(contracts.get<std::string>())) {
            count = double(*whole);
        }
    }
    if (!count) {
        throw std::invalid_argument("contracts is not a whole number: " + contracts.dump());
    }
    return std::max(1.0, *count);
}

QString one_decimal(double value)
{
    return QString::fromStdString(base::format_fixed(value, 1));
}

// How a profile mixes the two scores. `struct_w` and `market_w` add up to 1 in each row, which
// keeps the blend on the scale of its inputs; keep that when changing a row. `pace_factor`
// stretches the recent pace before a required move is held against it.
struct BlendRow {
    const char* profile;
    double struct_w;
    double market_w;
    double pace_factor;
};

constexpr BlendRow BLEND_ROWS[] = {
    {"income", 0.62, 0.38, 1.1},   {"directional", 0.58, 0.42, 1.0}, {"long_vol", 0.52, 0.48, 1.5},
    {"managed", 0.64, 0.36, 1.15}, {"synthetic", 0.6, 0.4, 1.1},     {"balanced", 0.66, 0.34, 1.1},
};
// Same numbers as the balanced row, so a profile name not found in the table is graded as
// balanced.
constexpr BlendRow OTHER_BLEND = {"", 0.66, 0.34, 1.1};

// Matches the exact, case-sensitive name and falls back to `OTHER_BLEND`. The reference is to a
// table of static lifetime, so it stays valid for the caller.
const BlendRow& blend_row(const QString& profile)
{
    for (const BlendRow& row : BLEND_ROWS) {
        if (profile == QLatin1String(row.profile)) {
            return row;
        }
    }
    return OTHER_BLEND;
}

// `label` is the neutral wording and also the sort key among checks of equal weight; the last two
// are the wordings for a pass and for a fail.
void add_market(FitStage& s, const QString& label, bool ok, int weight, const char* category,
                const QString& passed_label, const QString& failed_label)
{
    s.recorder.add(label, ok, weight, QString::fromLatin1(category), passed_label, failed_label);
}

// Records checks only for the inputs that are present. Their number matters later: fewer than two
// give no market score, and two or three limit the total. Reads the leg lists, the spot and the
// target strike from the stage, so these must be set before the call.
void record_market_checks(FitStage& s, std::optional<std::int64_t> dte_val, const Json& ctx)
{
    const detail::LegsBySide sides{s.buy_calls, s.sell_calls, s.buy_puts, s.sell_puts};
    const QString direction_bias = detail::directional_bias(s.key, sides);
    const QString vol_bias = detail::volatility_bias(s.key);
    const QString trend_regime = detail::infer_trend_regime(ctx);
    const std::optional<double> mv30 = detail::ctx_float(ctx, "move_30d_pct");
    const std::optional<double> mv90 = detail::ctx_float(ctx, "move_90d_pct");
    // Needs a readable 30- or 90-day move or a clear bullish or bearish regime. A "mixed" regime
    // alone does not count, which leaves out the trend, movement and pace checks.
    const bool has_market_data =
        ctx.is_object() && !ctx.empty() && (mv30 || mv90 || trend_regime == "bullish" || trend_regime == "bearish");
    // Zero or negative days count as unknown: neither the window nor the pace check is recorded.
    const bool has_dte = dte_val && *dte_val > 0;

    if (has_dte) {
        const auto [dmin, dmax] = detail::dte_window(s.key);
        const QString window = QStringLiteral("(%1-%2 days)").arg(dmin).arg(dmax);
        // Both ends of the window are included: with 7-120 days, 120 passes and 121 fails.
        add_market(s, "DTE is in typical strategy window " + window, dmin <= *dte_val && *dte_val <= dmax, W_SOFT,
                   "market_timing", "DTE fits the typical strategy window " + window,
                   "DTE falls outside the typical strategy window " + window);
    }

    // A flat move of exactly 0 passes for either direction. A "mixed" direction matches none of
    // these branches and gets no trend check.
    if (has_market_data && direction_bias == "bullish") {
        add_market(s, "Trend regime is not bearish for bullish thesis", trend_regime != "bearish", W_SUPPORT,
                   "market_trend", "Trend regime supports bullish thesis",
                   "Trend regime conflicts with bullish thesis");
        if (mv30) {
            add_market(s, "30D move is not negative for bullish thesis", *mv30 >= 0, W_SUPPORT, "market_trend",
                       "30D move supports bullish thesis", "30D move works against bullish thesis");
        }
        if (mv90) {
            add_market(s, "90D move is not bearish for bullish thesis", *mv90 >= 0, W_SOFT, "market_trend",
                       "90D move supports bullish thesis", "90D move works against bullish thesis");
        }
    } else if (has_market_data && direction_bias == "bearish") {
        add_market(s, "Trend regime is not bullish for bearish thesis", trend_regime != "bullish", W_SUPPORT,
                   "market_trend", "Trend regime supports bearish thesis",
                   "Trend regime conflicts with bearish thesis");
        if (mv30) {
            add_market(s, "30D move is not positive for bearish thesis", *mv30 <= 0, W_SUPPORT, "market_trend",
                       "30D move supports bearish thesis", "30D move works against bearish thesis");
        }
        if (mv90) {
            add_market(s, "90D move is not bullish for bearish thesis", *mv90 <= 0, W_SOFT, "market_trend",
                       "90D move supports bearish thesis", "90D move works against bearish thesis");
        }
    } else if (has_market_data && direction_bias == "neutral") {
        bool neutral_ok = trend_regime == "mixed";
        // A one-sided regime can still pass when the 90-day move stays within 12% either way.
        // Without that move, only a "mixed" regime passes.
        if (!neutral_ok && mv90) {
            neutral_ok = std::fabs(*mv90) <= 12.0;
        }
        add_market(s, "Trend is not strongly one-sided for neutral thesis", neutral_ok, W_SOFT, "market_trend",
                   "Trend is balanced enough for neutral thesis", "Trend is too one-sided for neutral thesis");
    }

    if (has_market_data && (vol_bias == "short_vol" || vol_bias == "long_vol")) {
        const std::optional<double> abs30 = mv30 ? std::optional(std::fabs(*mv30)) : std::nullopt;
        const std::optional<double> abs90 = mv90 ? std::optional(std::fabs(*mv90)) : std::nullopt;
        if (vol_bias == "short_vol") {
            // Starts as passed, so a missing move does not count against the strategy, but each
            // move present must stay within its limit: 5% and 20% pass, 5% and 30% fail.
            bool calm_ok = true;
            if (abs30) {
                calm_ok = *abs30 <= 8.0;
            }
            if (abs90) {
                calm_ok = calm_ok && *abs90 <= 25.0;
            }
            add_market(s, "Recent realized movement is calm enough for short-vol profile", calm_ok, W_SUPPORT,
                       "market_volatility", "Recent realized movement supports short-vol profile",
                       "Recent realized movement is too active for short-vol profile");
        } else {
            // The reverse of the calm rule: one active move is enough, and with both moves missing
            // the check fails. The ranges overlap, so a 30-day move of 5% can satisfy either
            // profile.
            const bool active_ok = (abs30 && *abs30 >= 4.0) || (abs90 && *abs90 >= 12.0);
            add_market(s, "Recent realized movement is active enough for long-vol profile", active_ok, W_SUPPORT,
                       "market_volatility", "Recent realized movement supports long-vol profile",
                       "Recent realized movement is too quiet for long-vol profile");
        }
    }

    const std::optional<double> req_move =
        detail::required_move_pct_for_bias(direction_bias, s.spot_val, s.target_strike_for_thesis);
    // Without a required move, neither the distance check nor the pace check can be made.
    if (!req_move) {
        return;
    }
    // These limits are fixed whatever the days to expiration; the pace check further down is the
    // one that depends on them.
    if (direction_bias == "bullish" || direction_bias == "bearish") {
        add_market(s, "Spot-to-target strike distance is reasonable for directional thesis", *req_move <= 8.0, W_SOFT,
                   "market_timing", "Spot-to-target strike distance supports directional thesis",
                   "Spot-to-target strike distance is stretched for directional thesis");
    } else if (direction_bias == "neutral") {
        add_market(s, "Spot is reasonably near neutral target zone", *req_move <= 5.0, W_SOFT, "market_timing",
                   "Spot sits near the neutral target zone", "Spot sits too far from the neutral target zone");
    }
    if (has_dte && has_market_data) {
        if (const std::optional<double> exp_move = detail::expected_move_pct_from_recent(ctx, double(*dte_val))) {
            const double factor = blend_row(detail::strategy_profile(s.key)).pace_factor;
            // The 2% floor keeps a very quiet market from failing small moves. With an expected
            // move of 4.0%, a factor of 1.5 allows 6.0%, so a required 5.5% passes, while a factor
            // of 1.0 allows 4.0% and it fails. The label shows the pace before the factor, so a
            // pass may show a required move above it.
            const double threshold = std::max(2.0, *exp_move * factor);
            const QString req = one_decimal(*req_move);
            const QString pace = one_decimal(*exp_move);
            add_market(s, "Required move (" + req + "%) is plausible for DTE vs recent pace (~" + pace + "%)",
                       *req_move <= threshold, W_SUPPORT, "market_timing",
                       "Required move (" + req + "%) looks plausible for DTE vs recent pace (~" + pace + "%)",
                       "Required move (" + req + "%) looks aggressive for DTE vs recent pace (~" + pace + "%)");
        }
    }
}

// These steps are not those of `grade_for`: a score of 88 reads "closely matches" but is graded B,
// and 50 reads "far from" but is graded D.
QString summary_for(int score)
{
    if (score >= 85) {
        return QStringLiteral("Structure closely matches the intended strategy shape.");
    }
    if (score >= 70) {
        return QStringLiteral("Structure mostly fits, but has a few meaningful mismatches.");
    }
    if (score >= 55) {
        return QStringLiteral("Structure is mixed; review leg alignment before entry.");
    }
    return QStringLiteral("Structure is far from the intended strategy template.");
}

// The ceilings in `compute_strategy_fit` rely on the 90 needed for an A: those of 84 and 88 both
// rule it out, the one of 94 does not.
QString grade_for(int score)
{
    if (score >= 90) {
        return QStringLiteral("A");
    }
    if (score >= 78) {
        return QStringLiteral("B");
    }
    if (score >= 62) {
        return QStringLiteral("C");
    }
    if (score >= 45) {
        return QStringLiteral("D");
    }
    return QStringLiteral("F");
}

// Takes the checks by value because it sorts them; the caller's list keeps its recorded order.
QStringList display_labels_heaviest_first(std::vector<StrategyFitCheck> checks)
{
    std::stable_sort(checks.begin(), checks.end(), [](const StrategyFitCheck& a, const StrategyFitCheck& b) {
        if (a.weight != b.weight) {
            return a.weight > b.weight;
        }
        // Code-point order of the label (not of the shown text).
        return a.label.toStdU32String() < b.label.toStdU32String();
    });
    QStringList labels;
    for (const StrategyFitCheck& check : checks) {
        labels << check.display_label();
    }
    return labels;
}

}  // namespace

StrategyFitResult compute_strategy_fit(const Json& strategy_key, const std::vector<FitLeg>& legs,
                                       const StrategyFitInputs& inputs)
{
    FitStage s(normalize_strategy_key(strategy_key), legs);
    s.contracts_eff = contracts_count(inputs.contracts);
    // Has to be set before the check stages run: the market stage measures the distance to the
    // target strike from it.
    s.spot_val = detail::number_with_nan(inputs.spot);
    const std::optional<std::int64_t> dte_val = detail::safe_int(inputs.dte);
    // Anything but an object becomes an empty one, which the market stage treats as no market
    // data.
    const Json ctx = inputs.market_context.is_object() ? inputs.market_context : Json::object();

    detail::record_structure_checks(s);
    record_market_checks(s, dte_val, ctx);

    const std::vector<StrategyFitCheck>& checks = s.recorder.checks();
    std::vector<StrategyFitCheck> structure_checks;
    std::vector<StrategyFitCheck> market_checks;
    for (const StrategyFitCheck& check : checks) {
        (check.is_market() ? market_checks : structure_checks).push_back(check);
    }
    const int structure_score = detail::pct(structure_checks);
    // A single market check, such as the DTE window alone, is too little for a score. It still
    // appears in the matched or missing list and in the weighted totals.
    const std::optional<int> market_score =
        market_checks.size() >= 2 ? std::optional(detail::pct(market_checks)) : std::nullopt;

    const BlendRow& blend = blend_row(detail::strategy_profile(s.key));
    // With the income weights, structure 90 and market 70 give 55.8 + 26.6 = 82.4, so 82. Without
    // a market score the structure counts for nine tenths.
    int score = market_score
                    ? int(base::round_half_even(blend.struct_w * structure_score + blend.market_w * *market_score))
                    : int(base::round_half_even(0.9 * structure_score));

    int core_fail_count = 0;
    int support_market_fail_count = 0;
    int weighted_total = 0;
    int weighted_pass = 0;
    std::vector<StrategyFitCheck> passed;
    std::vector<StrategyFitCheck> failed;
    for (const StrategyFitCheck& check : checks) {
        weighted_total += check.weight;
        if (check.ok) {
            weighted_pass += check.weight;
            passed.push_back(check);
            continue;
        }
        failed.push_back(check);
        // Failures are counted over both groups, so a failed check of core weight costs extra
        // points on top of what it already took from its group's score.
        core_fail_count += check.weight >= W_CORE ? 1 : 0;
        support_market_fail_count += check.is_market() && check.weight >= W_SUPPORT ? 1 : 0;
    }
    // Continuing from 82, one failed core check and one failed market check of support weight
    // leave 82 - 5 - 4 = 73, a C.
    score -= 5 * core_fail_count;
    score -= 4 * support_market_fail_count;

    // The ceilings follow the penalties. A perfect structure without a market score gets 90 and is
    // held at 84, a B; two or three market checks allow at most 94.
    if (!market_score) {
        score = std::min(score, 84);
    } else if (market_checks.size() < 4) {
        score = std::min(score, 94);
    }
    // Keeps a setup with a failed core check below an A, however well the rest scores.
    if (core_fail_count > 0) {
        score = std::min(score, 88);
    }
    if (score >= 99) {
        score = std::min(score, 96);
    }
    // The one way to 100, since higher blends were pulled down just above. It also lifts the 94
    // ceiling when two or three market checks all passed.
    if (failed.empty() && structure_score >= 100 && market_score && *market_score >= 100) {
        score = 100;
    }
    // Many failed checks can push the sum below zero.
    score = std::clamp(score, 0, 100);

    StrategyFitResult result;
    result.grade = grade_for(score);
    result.score = score;
    result.summary = summary_for(score);
    result.matched = display_labels_heaviest_first(passed);
    result.missing = display_labels_heaviest_first(failed);
    result.checks = checks;
    result.weighted_pass = weighted_pass;
    result.weighted_total = weighted_total;
    result.structure_score = structure_score;
    result.market_score = market_score;
    // Dividing by 10.0 keeps the decimal: 73 becomes 7.3. The market figure is set only when there
    // is a market score.
    result.overall_score_10 = base::round_half_even(score / 10.0, 1);
    result.structure_score_10 = base::round_half_even(structure_score / 10.0, 1);
    if (market_score) {
        result.market_score_10 = base::round_half_even(*market_score / 10.0, 1);
    }
    result.note =
        market_score ? QStringLiteral("Fit score blends structure quality with market alignment (trend, recent moves, "
                                      "volatility proxy, strike distance, and DTE feasibility). It is not win "
                                      "probability or expected return.")
                     : QStringLiteral("Fit score measures strategy-structure alignment, not win probability. "
                                      "Market-alignment inputs (trend/moves/volatility) were limited in this payload.");
    return result;
}

}  // namespace strategies
