/*
 * Rates how usable an option chain is from a sample of its rows spread over the whole chain. Rows
 * arrive either as JSON or as a loaded ChainResult; both paths pick positions, gather pointers to
 * JSON rows and meet in score_sample, which tallies the rows, turns the tallies into percentages,
 * takes penalties off a starting score, and derives a quality label and a text of the main issues.
 * An empty sample ends as no result before any percentage is taken. The provider labels at the end
 * are worked out separately and do not affect the score.
 */
#include "option_chain/chain_quality_sample.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "base/text_format.h"
#include "base/values.h"
#include "option_chain/chain_values.h"

namespace option_chain {

namespace {

QString fixed(double value, int decimals)
{
    return QString::fromStdString(base::format_fixed(value, decimals));
}

bool flag_of(const Json& row, const char* key)
{
    return !base::is_empty_value(base::json_member(row, key));
}

// Positions among `n` entries, spread by repeated addition of n / limit.
std::vector<std::size_t> spread_positions(std::size_t n, int limit)
{
    std::vector<std::size_t> positions;
    // A limit of zero or less means no limit: every position is returned. Callers that want a
    // sample must pass at least 1.
    if (limit <= 0 || n <= static_cast<std::size_t>(limit)) {
        positions.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            positions[i] = i;
        }
        return positions;
    }
    // The step is above 1 here. With n = 10 and limit = 4 it is 2.5, so the sum runs 0, 2.5, 5,
    // 7.5 and the positions are 0, 2, 5 and 7, in ascending order.
    const double step = static_cast<double>(n) / static_cast<double>(limit);
    double accumulator = 0.0;
    std::vector<bool> taken(n, false);
    positions.reserve(static_cast<std::size_t>(limit));
    for (int pass = 0; pass < limit; ++pass) {
        // The clamp keeps the index inside the n entries whatever rounding the repeated addition
        // gathers.
        const std::size_t pos = std::min(n - 1, static_cast<std::size_t>(accumulator));
        if (!taken[pos]) {
            taken[pos] = true;
            positions.push_back(pos);
        }
        accumulator += step;
    }
    return positions;
}

// Sums over the sampled rows. A row adds at most one to each counter, and never to both
// real_quotes and estimated_quotes. `spreads` holds percentages of the mid price and can be
// shorter than the sample.
struct Tallies {
    std::int64_t real_quotes = 0;
    std::int64_t estimated_quotes = 0;
    std::int64_t zero_bid = 0;
    std::int64_t iv_estimated = 0;
    std::int64_t greek_rows = 0;
    std::int64_t low_liquidity = 0;
    std::vector<double> spreads;
    std::set<QString> expirations;
};

void tally_row(const Json& row, Tallies& t)
{
    const Json& expiration = base::json_member(row, "expiration");
    if (!base::is_empty_value(expiration)) {
        const QString text = base::json_to_text(expiration).trimmed();
        if (!text.isEmpty()) {
            t.expirations.insert(text);
        }
    }
    const auto bid = base::safe_float(base::json_member(row, "bid"));
    const auto ask = base::safe_float(base::json_member(row, "ask"));
    // A row without both sides counts as neither real nor estimated, so the two shares can add up
    // to less than 100%. One estimated side makes the whole quote estimated.
    if (bid && ask) {
        if (flag_of(row, "bid_estimated") || flag_of(row, "ask_estimated")) {
            ++t.estimated_quotes;
        } else {
            ++t.real_quotes;
        }
        const double mid = (*bid + *ask) / 2.0;
        // A bid of 1.90 and an ask of 2.10 have a mid of 2.00 and a spread of 10%. An ask below
        // the bid counts as a spread of 0; a mid of zero or less gives no spread, as it cannot be
        // divided by.
        if (mid > 0.0) {
            t.spreads.push_back(std::max(0.0, (*ask - *bid) / mid * 100.0));
        }
        if (*bid <= 0.0) {
            ++t.zero_bid;
        }
    }
    if (flag_of(row, "iv_estimated")) {
        ++t.iv_estimated;
    }
    // Greeks worked out from the service's placeholder volatility are degenerate: such a row
    // does not count as covered.
    const Json& iv = base::json_member(row, "impliedVolatility");
    // A null volatility is no placeholder, so greeks beside it still count.
    const bool placeholder_iv = !iv.is_null() && is_missing_volatility(base::safe_float(iv));
    // One readable greek is enough to cover the row; the break keeps it from being counted again.
    for (const char* greek : {"delta", "gamma", "theta", "vega"}) {
        if (!placeholder_iv && base::safe_float(base::json_member(row, greek))) {
            ++t.greek_rows;
            break;
        }
    }
    const auto vol = sample_int(base::json_member(row, "volume"));
    const auto oi = sample_int(base::json_member(row, "openInterest"));
    // Either figure alone marks the row: volume 3 with open interest 5000 is light, volume 5 with
    // open interest 50 is not. An unknown figure is not held against the row.
    if ((vol && *vol < 5) || (oi && *oi < 50)) {
        ++t.low_liquidity;
    }
}

// No value means the ratio is unknown, which is kept apart from 0: score_sample then skips the
// penalties and lets the gates pass. 3 failures with an exp_total of 12 give 0.25; more failures
// than the total are capped at 1.
std::optional<double> fail_ratio_of(const Json& load_stats)
{
    if (!load_stats.is_object()) {
        return std::nullopt;
    }
    const auto total = sample_int(base::json_member(load_stats, "exp_total"));
    const auto failed = sample_int(base::json_member(load_stats, "exp_chain_fail"));
    if (!total || *total <= 0 || !failed || *failed < 0) {
        return std::nullopt;
    }
    return std::min(1.0, static_cast<double>(*failed) / static_cast<double>(*total));
}

// `sampled` must not be empty, since its size divides every percentage; both callers return
// earlier in that case. `rows_total` is the size of the whole chain and is only reported, not used
// in the score.
ChainQualitySample score_sample(const std::vector<const Json*>& sampled, std::int64_t rows_total,
                                const Json& load_stats)
{
    Tallies t;
    for (const Json* row : sampled) {
        tally_row(*row, t);
    }
    ChainQualitySample s;
    s.rows_sampled = static_cast<std::int64_t>(sampled.size());
    s.rows_total = rows_total;
    s.expirations_seen = static_cast<std::int64_t>(t.expirations.size());
    const double total = static_cast<double>(sampled.size());
    auto pct = [total](std::int64_t count) { return static_cast<double>(count) / total * 100.0; };
    s.real_quote_coverage_pct = pct(t.real_quotes);
    s.estimated_quote_pct = pct(t.estimated_quotes);
    s.iv_estimated_pct = pct(t.iv_estimated);
    s.greeks_coverage_pct = pct(t.greek_rows);
    s.low_liquidity_pct = pct(t.low_liquidity);
    s.zero_bid_pct = pct(t.zero_bid);
    if (!t.spreads.empty()) {
        std::sort(t.spreads.begin(), t.spreads.end());
        // For an even count this is the upper of the two middle values: 2, 4, 6, 8 gives 6.
        s.median_spread_pct = t.spreads[t.spreads.size() / 2];
    }
    s.chain_fail_ratio = fail_ratio_of(load_stats);

    const double row_coverage_pct = pct(t.real_quotes + t.estimated_quotes);
    const auto& median = s.median_spread_pct;
    const auto& ratio = s.chain_fail_ratio;
    // The score can reach 87 at most, with the bonus for six expirations. The smallest penalty is
    // 4, so the 86 needed for "Very Good" allows no penalty at all and requires that bonus.
    int score = 84;
    auto penalty = [&score](bool applies, int points) {
        if (applies) {
            score -= points;
        }
    };
    // Penalties of one measure add up as it crosses each threshold: a real quote coverage of 40%
    // costs 14 + 18 = 32 points, one of 20% costs 42.
    penalty(row_coverage_pct < 90, 8);
    penalty(row_coverage_pct < 70, 12);
    penalty(s.real_quote_coverage_pct < 75, 14);
    penalty(s.real_quote_coverage_pct < 50, 18);
    penalty(s.real_quote_coverage_pct < 25, 10);
    penalty(s.estimated_quote_pct > 10, 6);
    penalty(s.estimated_quote_pct > 20, 10);
    penalty(s.estimated_quote_pct > 30, 8);
    penalty(s.estimated_quote_pct > 40, 10);
    penalty(s.iv_estimated_pct > 10, 4);
    penalty(s.iv_estimated_pct > 25, 8);
    penalty(s.greeks_coverage_pct < 90, 4);
    penalty(s.greeks_coverage_pct < 80, 6);
    penalty(s.greeks_coverage_pct < 50, 8);
    penalty(s.low_liquidity_pct > 25, 5);
    penalty(s.low_liquidity_pct > 40, 8);
    penalty(s.low_liquidity_pct > 65, 6);
    penalty(s.zero_bid_pct > 10, 6);
    penalty(s.zero_bid_pct > 20, 10);
    if (median) {
        penalty(*median > 5, 4);
        penalty(*median > 8, 6);
        penalty(*median > 15, 10);
        penalty(*median > 30, 12);
    }
    if (ratio) {
        penalty(*ratio > 0, 8);
        // The bound itself counts here: a ratio of exactly 0.25 costs 8 + 10 = 18 points.
        penalty(*ratio >= 0.25, 10);
        penalty(*ratio >= 0.5, 8);
    }
    // Two to five expirations change nothing. A sample with no readable expiration loses the same
    // 4 points as one with a single expiration.
    if (s.expirations_seen >= 6) {
        score += 3;
    } else if (s.expirations_seen <= 1) {
        score -= 4;
    }
    // The penalties together can exceed the starting score, so the floor of 5 is reachable.
    s.score = std::clamp(score, 5, 95);

    const bool very_good_gate = s.real_quote_coverage_pct >= 90 && s.estimated_quote_pct <= 10 &&
                                s.iv_estimated_pct <= 15 && s.greeks_coverage_pct >= 85 && s.low_liquidity_pct <= 35 &&
                                s.zero_bid_pct <= 5 && (!median || *median <= 8) && (!ratio || *ratio <= 0.1);
    // The gates cap the label whatever the score. Greeks coverage of 52%, with no other penalty
    // and three expirations, scores 84 - 4 - 6 = 74 but fails the 55% bound here, so the label is
    // "OK". An unknown median or ratio passes.
    const bool good_gate = s.real_quote_coverage_pct >= 60 && s.estimated_quote_pct <= 35 &&
                           s.greeks_coverage_pct >= 55 && s.low_liquidity_pct <= 65 && (!median || *median <= 20) &&
                           (!ratio || *ratio <= 0.35);
    if (s.score >= 86 && very_good_gate) {
        s.quality = QStringLiteral("Very Good");
        s.level = QStringLiteral("good");
    } else if (s.score >= 72 && good_gate) {
        s.quality = QStringLiteral("Good");
        s.level = QStringLiteral("good");
    } else if (s.score >= 58) {
        s.quality = QStringLiteral("OK");
        s.level = QStringLiteral("ok");
    } else if (s.score >= 42) {
        s.quality = QStringLiteral("Mixed");
        s.level = QStringLiteral("warn");
    } else {
        s.quality = QStringLiteral("Poor");
        s.level = QStringLiteral("bad");
    }

    // Each issue carries a rank: a base for its kind plus its size. Chain failures of 10% rank
    // 100, ahead of estimated quotes at 25% (95) but behind them at 35% (105).
    std::vector<std::pair<double, QString>> issues;
    if (ratio && *ratio > 0) {
        issues.emplace_back(
            90 + *ratio * 100,
            QStringLiteral("Expiration fetch failures %1% of requested chains.").arg(fixed(*ratio * 100, 0)));
    }
    if (s.estimated_quote_pct > 0) {
        issues.emplace_back(
            70 + s.estimated_quote_pct,
            QStringLiteral("Estimated bid/ask on %1% of sampled rows.").arg(fixed(s.estimated_quote_pct, 0)));
    }
    // Listed whenever the median is known, whatever its size; the other issues need a share that
    // is off its ideal.
    if (median) {
        issues.emplace_back(45 + *median, QStringLiteral("Median bid/ask spread %1% of mid.").arg(fixed(*median, 1)));
    }
    if (s.zero_bid_pct > 0) {
        issues.emplace_back(55 + s.zero_bid_pct, QStringLiteral("Zero-bid rows %1%.").arg(fixed(s.zero_bid_pct, 0)));
    }
    if (s.low_liquidity_pct > 0) {
        issues.emplace_back(
            35 + s.low_liquidity_pct,
            QStringLiteral("Light liquidity on %1% of sampled rows.").arg(fixed(s.low_liquidity_pct, 0)));
    }
    if (s.iv_estimated_pct > 0) {
        issues.emplace_back(30 + s.iv_estimated_pct,
                            QStringLiteral("Estimated IV on %1% of sampled rows.").arg(fixed(s.iv_estimated_pct, 0)));
    }
    if (s.greeks_coverage_pct < 100) {
        issues.emplace_back(40 + std::max(0.0, 100 - s.greeks_coverage_pct),
                            QStringLiteral("Greeks coverage %1%.").arg(fixed(s.greeks_coverage_pct, 0)));
    }
    // Stable, so issues of equal rank stay in the order added above.
    std::stable_sort(issues.begin(), issues.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    QStringList detail;
    detail << QStringLiteral("Top issue: ") +
                  (issues.empty()
                       ? QStringLiteral("No major sample-quality issue stood out in the current chain snapshot.")
                       : issues.front().second);
    QStringList top_three;
    for (std::size_t i = 0; i < issues.size() && i < 3; ++i) {
        top_three << issues[i].second;
        // The first issue already stands in the text as the top issue; only the second and third
        // are added.
        if (i > 0) {
            detail << issues[i].second;
        }
    }
    // Finds an issue by its English wording, so the phrases passed below must change together with
    // the issue texts above. Without the match a figure would appear twice in the detail.
    auto among_top = [&top_three](const QString& needle) {
        for (const QString& text : top_three) {
            if (text.contains(needle)) {
                return true;
            }
        }
        return false;
    };
    detail << QStringLiteral("Sampled %1 of %2 chain rows across %3 expiration(s).")
                  .arg(s.rows_sampled)
                  .arg(s.rows_total)
                  .arg(s.expirations_seen);
    detail << QStringLiteral("Real bid/ask coverage %1%.").arg(fixed(s.real_quote_coverage_pct, 0));
    if (median && !among_top(QStringLiteral("Median bid/ask spread"))) {
        detail << QStringLiteral("Median bid/ask spread %1% of mid.").arg(fixed(*median, 1));
    }
    if (!among_top(QStringLiteral("Greeks coverage"))) {
        detail << QStringLiteral("Greeks coverage %1%.").arg(fixed(s.greeks_coverage_pct, 0));
    }
    s.detail = detail.join(QLatin1Char(' '));
    return s;
}

}  // namespace

// Callers treat no value as unknown, not as zero. Numbers outside the 64-bit range are held at its
// ends, and fractions are cut toward zero: 4.9 becomes 4.
std::optional<std::int64_t> sample_int(const Json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    // Must come before the signed test, which also holds for unsigned values and would turn the
    // largest ones negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            return INT64_MAX;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double x = value.get<double>();
        if (!std::isfinite(x)) {
            return std::nullopt;
        }
        const double whole = std::trunc(x);
        // The bound is 2^63, as INT64_MAX has no exact double; casting a value from there up is
        // undefined. -2^63 does fit, hence the strict comparison below.
        if (whole >= 9223372036854775808.0) {
            return INT64_MAX;
        }
        if (whole < -9223372036854775808.0) {
            return INT64_MIN;
        }
        return static_cast<std::int64_t>(whole);
    }
    if (value.is_string()) {
        return base::parse_int_text(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

// Returns indexes into `rows`, not into the filtered list. With an object, a null and two more
// objects and a limit of 2, the objects sit at 0, 2 and 3, positions 0 and 1 are picked, and the
// answer is 0 and 2.
std::vector<std::size_t> sample_chain_rows(const std::vector<Json>& rows, int limit)
{
    std::vector<std::size_t> mappings;
    mappings.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].is_object()) {
            mappings.push_back(i);
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t pos : spread_positions(mappings.size(), limit)) {
        out.push_back(mappings[pos]);
    }
    return out;
}

std::optional<ChainQualitySample> summarize_chain_quality(const std::vector<Json>& rows, const Json& load_stats,
                                                          int sample_limit)
{
    // Raised to 1, because a limit of zero would select every row.
    const auto positions = sample_chain_rows(rows, std::max(1, sample_limit));
    if (positions.empty()) {
        return std::nullopt;
    }
    std::vector<const Json*> sampled;
    sampled.reserve(positions.size());
    for (std::size_t pos : positions) {
        sampled.push_back(&rows[pos]);
    }
    return score_sample(sampled, static_cast<std::int64_t>(rows.size()), load_stats);
}

std::optional<ChainQualitySample> summarize_loaded_chain_quality(const ChainResult& chain, int sample_limit)
{
    // Positions are picked first so that only the sampled rows are converted to JSON.
    const auto positions = spread_positions(chain.rows.size(), std::max(1, sample_limit));
    if (positions.empty()) {
        return std::nullopt;
    }
    std::vector<Json> dicts;
    dicts.reserve(positions.size());
    for (std::size_t pos : positions) {
        dicts.push_back(chain.rows[pos].to_dict());
    }
    // Pointers are taken only once `dicts` is complete, and it must not grow while they are in
    // use.
    std::vector<const Json*> sampled;
    for (const Json& row : dicts) {
        sampled.push_back(&row);
    }
    return score_sample(sampled, static_cast<std::int64_t>(chain.rows.size()), chain.load_stats_dict());
}

// Each row gives at most one tag, from the first of the two keys that is not empty. Tags are
// compared trimmed and in lower case, and a single tag without a spelling of its own below is
// returned in lower case.
QString provider_label_from_rows(const std::vector<Json>& rows)
{
    QStringList tags;
    for (const Json& row : rows) {
        if (!row.is_object()) {
            continue;
        }
        const Json* chosen = nullptr;
        for (const char* key : {"_data_source", "provider_source"}) {
            const Json& value = base::json_member(row, key);
            if (!base::is_empty_value(value)) {
                chosen = &value;
                break;
            }
        }
        if (chosen == nullptr) {
            continue;
        }
        const QString tag = base::json_to_text(*chosen).trimmed().toLower();
        if (!tag.isEmpty() && !tags.contains(tag)) {
            tags << tag;
        }
    }
    if (tags.isEmpty()) {
        return {};
    }
    if (tags.size() >= 2) {
        return QStringLiteral("Mixed feeds");
    }
    if (tags.front() == QLatin1String("robinhood")) {
        return QStringLiteral("Robinhood");
    }
    return tags.front();
}

QString compact_provider_label(const QString& label)
{
    const QString raw = label.trimmed();
    if (raw.isEmpty()) {
        return {};
    }
    const QString lower = raw.toLower();
    // Tested before the exact names: any label holding both words, in either order and any case,
    // becomes the short form. A label that matches nothing here keeps its own case and is only
    // trimmed.
    if (lower.contains(QLatin1String("fallback")) && lower.contains(QLatin1String("yfinance"))) {
        return QStringLiteral("yfinance fallback");
    }
    if (lower == QLatin1String("robinhood")) {
        return QStringLiteral("Robinhood");
    }
    if (lower == QLatin1String("yfinance")) {
        return QStringLiteral("yfinance");
    }
    return raw;
}

}  // namespace option_chain
