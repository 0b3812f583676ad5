/*
 * Scores market snapshots into four 0-100 readings (trend, volatility, shock, breadth), a
 * composite and the regime that follows from it. Each section first works out a raw value in 0..1.
 * The four raw values make the newer model, while the legacy model reuses the trend value with a
 * volatility and a swing reading of its own. The two models mix 70/30 and may be nudged by 0.05
 * before the composite is rounded. Blends use the unrounded values; rounded scores serve for
 * publishing, the nudge test on trend and the regime choice.
 */
#include "market/market_conditions_scoring.h"

#include "base/values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace market {

namespace {

// The static object lets snapshot_of hand out a reference even when a symbol has no entry, with no
// temporary left dangling.
const Json& empty_object()
{
    static const Json kEmpty = Json::object();
    return kEmpty;
}

// The snapshot of one symbol: its entry when present and not empty, else an empty snapshot.
const Json& snapshot_of(const Json& snapshots, const std::string& symbol)
{
    auto it = snapshots.find(symbol);
    // The emptiness test comes before the type test, so an empty entry that is not an object
    // counts as no data instead of throwing.
    if (it == snapshots.end() || base::is_empty_value(*it)) {
        return empty_object();
    }
    if (!it->is_object()) {
        throw std::invalid_argument(fmt::format("snapshot of {} is not a mapping", symbol));
    }
    return *it;
}

// An absent key and a value that safe_float cannot turn into a number look the same to the caller:
// no value.
std::optional<double> figure(const Json& snap, const char* key)
{
    auto it = snap.find(key);
    if (it == snap.end()) {
        return std::nullopt;
    }
    return base::safe_float(*it);
}

// The fallback is read only when the first key gives no value. A first figure of 0.0 is kept,
// because the test is on presence and not on the number.
std::optional<double> figure_or(const Json& snap, const char* key, const char* fallback)
{
    auto v = figure(snap, key);
    return v ? v : figure(snap, fallback);
}

// Limits x to [lo, hi]: the lower of hi and x first, then the higher of lo and that.
double limit(double x, double lo, double hi)
{
    return std::max(lo, std::min(hi, x));
}

// Upper edges are inclusive and b1, b2, b3 must ascend. With edges 15, 22 and 30, a reading of
// 22.0 gives v2 and 22.1 gives v3. NaN fails every comparison and ends at v4.
double band(double x, double b1, double v1, double b2, double v2, double b3, double v3, double v4)
{
    if (x <= b1) {
        return v1;
    }
    if (x <= b2) {
        return v2;
    }
    if (x <= b3) {
        return v3;
    }
    return v4;
}

}  // namespace

double gauge_clip01(double v)
{
    return std::max(0.0, std::min(1.0, v));
}

// Half to even matters on exact halves: 0.625 becomes 62.5 and then 62, not 63.
int gauge_score(double raw)
{
    return static_cast<int>(base::round_half_even(raw * 100.0));
}

// The limits apply to the rounded score, so a raw 0.616 becomes 62 and is already Risk-On.
MarketRegime market_regime_for_score(int composite_score)
{
    if (composite_score >= 62) {
        return {REGIME_RISK_ON, "Macro backdrop is supportive; still manage position sizing and single-name risk."};
    }
    if (composite_score <= 40) {
        return {REGIME_RISK_OFF, "Backdrop is defensive; favor defined-risk structures and tighter risk controls."};
    }
    return {REGIME_BALANCED, "Mixed backdrop; avoid over-concentrating directional assumptions."};
}

MarketConditionsGaugeResult compute_market_conditions_gauge(const Json& snapshots)
{
    if (!snapshots.is_object()) {
        throw std::invalid_argument("market snapshots are not a mapping");
    }

    // Trend.
    static const std::pair<const char*, double> kTrendWeights[] = {{"SPY", 0.45}, {"QQQ", 0.35}, {"IWM", 0.2}};
    std::vector<std::pair<double, double>> trend_parts;
    for (const auto& [symbol, weight] : kTrendWeights) {
        const Json& snap = snapshot_of(snapshots, symbol);
        auto d50 = figure(snap, "dist_ma50_pct");
        auto m50 = figure(snap, "ma50");
        auto m200 = figure(snap, "ma200");
        auto s50 = figure(snap, "ma50_slope_20d_pct");
        auto s200 = figure(snap, "ma200_slope_20d_pct");
        double score = 0.0;
        // A missing figure takes the negative branch in all four tests. A symbol without figures
        // therefore ends at -3.25, the most bearish sum, and not at neutral.
        score += (d50 && *d50 >= 0) ? 1.0 : -1.0;
        score += (m50 && m200 && *m50 >= *m200) ? 1.0 : -1.0;
        score += (s50 && *s50 >= 0) ? 0.75 : -0.75;
        score += (s200 && *s200 >= 0) ? 0.5 : -0.5;
        // Maps the sum from -3.25..3.25 to 0..1. Price and averages positive but both slopes
        // negative gives 1 + 1 - 0.75 - 0.5 = 0.75, then 4.0 / 6.5 = 0.615.
        double base = gauge_clip01((score + 3.25) / 6.5);
        if (d50) {
            // The distance from the 50-day average shifts the base by at most 0.2, reached at 5
            // percent. A distance of 2.5 percent turns 0.615 into 0.715.
            base = gauge_clip01(base + limit(*d50 / 25.0, -0.2, 0.2));
        }
        trend_parts.emplace_back(base, weight);
    }
    double trend_raw = 0.5;
    if (!trend_parts.empty()) {
        double total_w = 0.0;
        double weighted = 0.0;
        for (const auto& [base, weight] : trend_parts) {
            total_w += weight;
            weighted += base * weight;
        }
        if (total_w > 0) {
            trend_raw = weighted / total_w;
        }
    }
    const int trend_score = gauge_score(trend_raw);

    // Volatility.
    const Json& vix = snapshot_of(snapshots, VOLATILITY_INDEX_SYMBOL);
    const auto vix_level = figure(vix, "last_close");
    double vol_raw = 0.5;
    std::string vol_reason = "VIX unavailable.";
    // Without a level the percentile is not used either: the reading stays at the neutral 0.5 and
    // the reason text says so.
    if (vix_level) {
        const auto vix_pctile = figure(vix, "last_close_percentile_1y");
        double level_raw = band(*vix_level, 15.0, 0.85, 22.0, 0.58, 30.0, 0.34, 0.12);
        // A missing percentile counts as 0.5, so the level still decides. VIX 14 at percentile 70
        // gives 0.85 * 0.55 + 0.32 * 0.45 = 0.6115, published as 61.
        double pct_raw = vix_pctile ? band(*vix_pctile, 25.0, 0.85, 60.0, 0.58, 80.0, 0.32, 0.15) : 0.5;
        vol_raw = gauge_clip01(level_raw * 0.55 + pct_raw * 0.45);
        vol_reason = vix_pctile ? fmt::format("VIX {:.2f}, pctile {:.1f}", *vix_level, *vix_pctile)
                                : fmt::format("VIX {:.2f}, pctile n/a", *vix_level);
    }
    const int volatility_score = gauge_score(vol_raw);

    // Directional shock.
    std::vector<double> shock_levels;
    for (const auto& symbol : CORE_TREND_SYMBOLS) {
        const Json& snap = snapshot_of(snapshots, symbol);
        auto m1 = figure_or(snap, "move_1d_pct", "move_today_pct");
        auto m5 = figure(snap, "move_5d_pct");
        if (!m5) {
            // Scales a seven-day move by 5/7 to stand in for a missing five-day one: 7 percent
            // becomes 5 percent.
            if (auto m7 = figure(snap, "move_7d_pct")) {
                m5 = *m7 * 0.7142857142857143;
            }
        }
        auto stdev = figure(snap, "ret_stdev_20d_pct");
        // Used when the deviation is missing or not positive, which also keeps the divisions below
        // from dividing by zero. As band edges are inclusive, 2.0 scores 0.58.
        double shock = 2.0;
        if (stdev && *stdev > 0) {
            double z1 = m1 ? std::fabs(*m1) / *stdev : 0.0;
            // The daily deviation grows with the square root of the days. With a deviation of 1.0,
            // a one-day move of -1.5 gives 1.5 and a five-day move of 4.0 gives about 1.79; the
            // larger one counts, whatever its direction.
            double z5 = m5 ? std::fabs(*m5) / (*stdev * std::sqrt(5.0)) : 0.0;
            shock = std::max(z1, z5);
        }
        shock_levels.push_back(band(shock, 1.0, 0.85, 2.0, 0.58, 3.0, 0.34, 0.15));
    }
    double shock_raw = 0.5;
    if (!shock_levels.empty()) {
        double sum = 0.0;
        for (double level : shock_levels) {
            sum += level;
        }
        shock_raw = sum / static_cast<double>(shock_levels.size());
    }
    const int shock_score = gauge_score(shock_raw);

    // Breadth.
    std::vector<std::string> breadth_source;
    for (const auto& symbol : BREADTH_PROXY_SYMBOLS) {
        // Tests for the key only. A symbol with an empty entry is still listed here and drops out
        // at the check for figures below.
        if (snapshots.contains(symbol)) {
            breadth_source.push_back(symbol);
        }
    }
    if (breadth_source.empty()) {
        breadth_source = CORE_TREND_SYMBOLS;
    }
    int measured = 0;
    int above50 = 0;
    int advancers = 0;
    for (const auto& symbol : breadth_source) {
        const Json& snap = snapshot_of(snapshots, symbol);
        auto d50 = figure(snap, "dist_ma50_pct");
        auto m1 = figure_or(snap, "move_1d_pct", "move_today_pct");
        // Symbols with neither figure stay out of the denominator. With only one of the two, a
        // symbol counts in both ratios and simply cannot score on the missing side.
        if (!d50 && !m1) {
            continue;
        }
        ++measured;
        if (d50 && *d50 > 0) {
            ++above50;
        }
        if (m1 && *m1 > 0) {
            ++advancers;
        }
    }
    double breadth_raw = 0.5;
    if (measured > 0) {
        double above_ratio = static_cast<double>(above50) / measured;
        double adv_ratio = static_cast<double>(advancers) / measured;
        // With 10 measured, 6 above their average and 5 advancing, this gives 0.42 + 0.15 = 0.57.
        // A figure of exactly zero counts as neither above nor advancing.
        breadth_raw = gauge_clip01(above_ratio * 0.7 + adv_ratio * 0.3);
    }
    const int breadth_score = gauge_score(breadth_raw);

    const double new_model_raw = trend_raw * 0.3 + vol_raw * 0.3 + shock_raw * 0.2 + breadth_raw * 0.2;

    // Legacy model.
    double legacy_vol_raw = 0.5;
    if (vix_level) {
        legacy_vol_raw = band(*vix_level, 15.0, 0.82, 22.0, 0.58, 30.0, 0.35, 0.15);
        if (auto vix_7d = figure(vix, "move_7d_pct")) {
            // A rising VIX lowers the reading and a falling one lifts it. The effect is capped at
            // -0.2 from a 12 percent rise and at +0.15 from a 9 percent fall.
            legacy_vol_raw = gauge_clip01(legacy_vol_raw - limit(*vix_7d / 60.0, -0.15, 0.2));
        }
    }
    std::vector<double> amp_samples;
    for (const auto& symbol : CORE_TREND_SYMBOLS) {
        const Json& snap = snapshot_of(snapshots, symbol);
        // The largest scaled move wins. Moves of 3 over 7 days and 8 over 30 days with a 90-day
        // range of 20 give 3, 3.6 and 4.4, so 4.4. With no figures the amplitude stays 0, which
        // reads as calm.
        double amp = 0.0;
        if (auto m7 = figure(snap, "move_7d_pct")) {
            amp = std::max(amp, std::fabs(*m7));
        }
        if (auto m30 = figure(snap, "move_30d_pct")) {
            amp = std::max(amp, std::fabs(*m30) * 0.45);
        }
        if (auto rng = figure(snap, "range_90d_pct")) {
            amp = std::max(amp, std::fabs(*rng) * 0.22);
        }
        amp_samples.push_back(amp);
    }
    double avg_amp = 0.0;
    if (!amp_samples.empty()) {
        double sum = 0.0;
        for (double a : amp_samples) {
            sum += a;
        }
        avg_amp = sum / static_cast<double>(amp_samples.size());
    }
    // Bigger swings lower the reading: an average of 4.4 gives about 0.633, and 12 or more gives
    // 0.
    const double legacy_swing_raw = gauge_clip01(1.0 - std::min(1.0, avg_amp / 12.0));
    const double legacy_model_raw = trend_raw * 0.45 + legacy_vol_raw * 0.35 + legacy_swing_raw * 0.2;

    // Composite with its nudges.
    double composite_raw = gauge_clip01(new_model_raw * 0.7 + legacy_model_raw * 0.3);
    // One of the two models is enough to confirm a strong trend. The nudge can change the regime:
    // 0.58 becomes 0.63, Risk-On instead of Balanced. This and the opposite nudge exclude each
    // other through the trend score.
    if (trend_score >= 75 && (legacy_model_raw >= 0.65 || new_model_raw >= 0.65)) {
        composite_raw = gauge_clip01(composite_raw + 0.05);
    }
    if (trend_score <= 30 && (legacy_model_raw <= 0.35 || new_model_raw <= 0.35)) {
        composite_raw = gauge_clip01(composite_raw - 0.05);
    }
    const int composite_score = gauge_score(composite_raw);

    MarketConditionsGaugeResult result;
    MarketRegime regime = market_regime_for_score(composite_score);
    result.regime = std::move(regime.regime);
    result.advisory = std::move(regime.advisory);
    result.trend_score = trend_score;
    result.volatility_score = volatility_score;
    result.shock_score = shock_score;
    result.breadth_score = breadth_score;
    result.composite_score = composite_score;

    // The first symbol in this order with a non-empty as_of supplies the time; if none has one,
    // the text stays empty.
    for (const char* symbol : {"SPY", "QQQ", "IWM", "^VIX"}) {
        const Json& snap = snapshot_of(snapshots, symbol);
        auto it = snap.find("as_of");
        if (it != snap.end() && !base::is_empty_value(*it)) {
            result.as_of = base::json_to_text(*it).toStdString();
            break;
        }
    }

    // The model figures are rounded for display only. Recomputing the composite from them can miss
    // the published score by rounding, and it leaves out any nudge.
    result.why_lines = {
        fmt::format("Trend regime score: {}/100", trend_score),
        fmt::format("Volatility regime score: {}/100 ({})", volatility_score, vol_reason),
        fmt::format("Directional shock score: {}/100", shock_score),
        "Directional shock context: based on recent 1D/5D moves versus recent normal movement.",
        fmt::format("Breadth/participation score: {}/100 (above 50DMA: {}/{}, advancers: {}/{})", breadth_score,
                    above50, measured, advancers, measured),
        fmt::format("Blended composite uses new-model 70% + legacy 30% (new {}/100, legacy {}/100).",
                    gauge_score(new_model_raw), gauge_score(legacy_model_raw)),
    };
    return result;
}

}  // namespace market
