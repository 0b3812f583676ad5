/*
 * Turns an option chain row into a quality verdict and into the key of the group it competes in.
 * Both row forms are first reduced to RowFacts by row_facts; spread_pct, moneyness_bucket and the
 * classifier work from those facts, so the thresholds exist once. dominance_bucket adds text
 * fields read from the row itself. No state is shared between calls, and missing values stay empty
 * optionals or zero counts.
 */
#include "option_chain/row_quality.h"

#include <QString>

#include <cmath>
#include <limits>
#include <string_view>

#include "base/values.h"

namespace option_chain {

namespace {

constexpr double EXTREME_SPREAD_PCT = 150.0;
constexpr double WIDE_SPREAD_PCT = 80.0;
constexpr double MONEYNESS_STEP = 0.025;
constexpr double STRIKE_STEP = 5.0;

bool flag_of(const Json& value)
{
    return !base::is_empty_value(value);
}

// Rounds half to even into 64 bits, saturating where the value does not fit; NaN gives 0.
std::int64_t saturated_round(double x)
{
    if (std::isnan(x)) {
        return 0;
    }
    const double rounded = std::nearbyint(x);
    // 2^63 is the first double past the 64-bit maximum, hence >= here; -2^63 itself fits, hence
    // the strict test below. Casting a value out of range would be undefined behaviour.
    if (rounded >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rounded < -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(rounded);
}

// The text form of a mapping value for the bucket: empty for the values that count as nothing.
QString bucket_text(const Json* value)
{
    if (value == nullptr || base::is_empty_value(*value)) {
        return {};
    }
    return base::json_to_text(*value).trimmed();
}

std::string ascii_trimmed(std::string_view text, bool upper)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && space(text[begin])) {
        ++begin;
    }
    while (end > begin && space(text[end - 1])) {
        --end;
    }
    std::string out(text.substr(begin, end - begin));
    if (upper) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    return out;
}

}  // namespace

// Equal buckets must hash equally, so only fields that operator== compares may be mixed in. The
// shifts make the result depend on the order of the fields, so equal text in two of them does not
// cancel out as it would in a plain XOR.
std::size_t DominanceBucketHash::operator()(const DominanceBucket& bucket) const
{
    std::size_t h = std::hash<std::string>{}(bucket.symbol);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(bucket.right));
    mix(std::hash<std::string>{}(bucket.expiration));
    mix(std::hash<std::int64_t>{}(bucket.moneyness));
    return h;
}

std::int64_t row_int(const Json& value)
{
    // Integers skip the detour through double, which would lose exact digits above 2^53; an
    // unsigned value past the signed maximum is clamped, not wrapped to a negative count.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() &&
                       value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : value.get<std::int64_t>();
    }
    const auto number = base::safe_float(value);
    // Infinity becomes 0 here and does not reach the saturation below, which serves finite values
    // such as 1e30. A volume of 12.9 becomes 12, and -3.7 becomes -3.
    if (!number || !std::isfinite(*number)) {
        return 0;
    }
    const double whole = std::trunc(*number);
    if (whole >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (whole < -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
}

RowFacts row_facts(const Json& row)
{
    RowFacts facts;
    if (!row.is_object()) {
        return facts;
    }
    for (auto it = row.begin(); it != row.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "bid") {
            facts.bid = base::safe_float(value);
        } else if (key == "ask") {
            facts.ask = base::safe_float(value);
        } else if (key == "strike") {
            facts.strike = base::safe_float(value);
        } else if (key == "dte") {
            facts.dte = base::safe_float(value);
        } else if (key == "_spot") {
            facts.spot = base::safe_float(value);
        } else if (key == "volume") {
            facts.volume = row_int(value);
        } else if (key == "openInterest") {
            facts.open_interest = row_int(value);
        } else if (key == "bid_estimated") {
            facts.bid_estimated = flag_of(value);
        } else if (key == "ask_estimated") {
            facts.ask_estimated = flag_of(value);
        } else if (key == "iv_estimated") {
            facts.iv_estimated = flag_of(value);
        }
    }
    return facts;
}

RowFacts row_facts(const OptionChainRow& row, std::optional<double> spot)
{
    RowFacts facts;
    facts.bid = row.bid;
    facts.ask = row.ask;
    facts.strike = row.strike;
    facts.dte = static_cast<double>(row.dte);
    facts.spot = spot;
    facts.volume = row.volume.value_or(0);
    facts.open_interest = row.open_interest.value_or(0);
    facts.bid_estimated = row.bid_estimated;
    facts.ask_estimated = row.ask_estimated;
    facts.iv_estimated = row.iv_estimated;
    return facts;
}

std::optional<double> spread_pct(const RowFacts& facts)
{
    if (!facts.bid || !facts.ask || *facts.ask < *facts.bid) {
        return std::nullopt;
    }
    // With bid 1.00 and ask 3.00 the mid is 2.00 and the result is 100. A bid of 0 with a positive
    // ask gives 200, whatever the ask. The negated test below also catches a NaN mid.
    const double mid = (*facts.bid + *facts.ask) / 2.0;
    if (!(mid > 0.0)) {
        return std::nullopt;
    }
    return (*facts.ask - *facts.bid) / mid * 100.0;
}

std::optional<double> spread_pct(const Json& row)
{
    return spread_pct(row_facts(row));
}

std::int64_t moneyness_bucket(const RowFacts& facts)
{
    if (!facts.strike) {
        return 0;
    }
    // Strike 103 at spot 100 is 0.03 / 0.025 = 1.2 steps, so bucket 1. Without a spot, strike
    // 102.5 is 20.5 steps of 5 and goes to 20, the even neighbour. Bucket numbers from the two
    // scales are not comparable.
    if (facts.spot && *facts.spot > 0.0) {
        return saturated_round((*facts.strike / *facts.spot - 1.0) / MONEYNESS_STEP);
    }
    return saturated_round(*facts.strike / STRIKE_STEP);
}

std::int64_t moneyness_bucket(const Json& row)
{
    return moneyness_bucket(row_facts(row));
}

DominanceBucket dominance_bucket(const Json& row)
{
    DominanceBucket bucket;
    if (!row.is_object()) {
        return bucket;
    }
    auto member = [&row](const char* key) -> const Json* {
        const auto it = row.find(key);
        return it == row.end() ? nullptr : &*it;
    };
    bucket.symbol = bucket_text(member("underlying")).toUpper().toStdString();
    QString right = bucket_text(member("type"));
    // A type that is missing, counts as nothing or holds only spaces falls back to right.
    if (right.isEmpty()) {
        right = bucket_text(member("right"));
    }
    bucket.right = right.toUpper().toStdString();
    bucket.expiration = bucket_text(member("expiration")).toStdString();
    bucket.moneyness = moneyness_bucket(row_facts(row));
    return bucket;
}

// The symbol is left empty here, so typed rows are told apart by right, expiration and moneyness
// alone.
DominanceBucket dominance_bucket(const OptionChainRow& row, std::optional<double> spot)
{
    DominanceBucket bucket;
    bucket.right = ascii_trimmed(row.type, true);
    bucket.expiration = ascii_trimmed(row.expiration, false);
    bucket.moneyness = moneyness_bucket(row_facts(row, spot));
    return bucket;
}

// Missing values never cause a hard reject, but a missing bid or ask rules out viable_peer. A row
// can therefore be neither weak nor viable: pruning keeps it, yet it displaces nothing.
// hard_reject and weak may both be set, so a caller has to test hard_reject first.
RowQuality classify_option_row_quality(const RowFacts& f)
{
    const auto spread = spread_pct(f);
    // An infinite strike is as impossible as a negative one.
    const bool hard_reject = (f.strike && (*f.strike <= 0.0 || !std::isfinite(*f.strike))) || (f.dte && *f.dte < 0.0) ||
                             (f.bid && *f.bid < 0.0) || (f.ask && *f.ask < 0.0) || (f.bid && f.ask && *f.ask < *f.bid);
    const bool both_estimated = f.bid_estimated && f.ask_estimated;
    const bool one_side_estimated = f.bid_estimated != f.ask_estimated;
    const bool zero_liquidity = f.volume <= 0 && f.open_interest <= 0;
    const bool extreme_spread = spread && *spread >= EXTREME_SPREAD_PCT;
    const bool wide_spread = spread && *spread >= WIDE_SPREAD_PCT;

    // The largest sum is 3.0 + 2.25 + 2.0 + 0.25 = 7.5, as an extreme spread is not charged for
    // being wide too. Bid 1.00 and ask 2.50 without volume or open interest give a spread of 1.50
    // / 1.75 = 85.7 %, so 2.25 + 1.0 = 3.25. The score has no influence on the three flags.
    double score = 0.0;
    if (both_estimated) {
        score += 3.0;
    } else if (one_side_estimated) {
        score += 1.25;
    }
    if (zero_liquidity) {
        score += 2.25;
    }
    if (extreme_spread) {
        score += 2.0;
    } else if (wide_spread) {
        score += 1.0;
    }
    if (f.iv_estimated) {
        score += 0.25;
    }

    RowQuality quality;
    quality.hard_reject = hard_reject;
    quality.viable_peer = !hard_reject && !both_estimated && !zero_liquidity && f.bid && f.ask && *f.ask > 0.0 &&
                          *f.bid >= 0.0 && !extreme_spread;
    quality.weak = both_estimated || zero_liquidity || extreme_spread;
    quality.score = score;
    return quality;
}

RowQuality classify_option_row_quality(const Json& row)
{
    return classify_option_row_quality(row_facts(row));
}

RowQuality classify_option_row_quality(const OptionChainRow& row)
{
    return classify_option_row_quality(row_facts(row));
}

}  // namespace option_chain
