/*
 * Condenses a symbol's daily closes, taken as oldest first, into one flat Json mapping. The
 * loading functions fetch a year of bars, derive three moving averages and pass all of it to
 * build_market_snapshot, which works out each figure with the small helpers in snapshot_math. A
 * helper that has too little data or a zero divisor returns no value, so a short history still
 * gives a usable mapping. The earnings step is separate: it works on a copy of a finished snapshot
 * and adds or replaces two keys.
 */
#include "market/market_snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "market/earnings.h"
#include "quote/quote_client.h"
#include "base/values.h"

namespace market {

namespace snapshot_math {

// Scans from the end, so gaps at the recent end are skipped: {10, 11, NaN} gives 11. An empty or
// all-NaN list gives no value.
std::optional<double> last_non_nan(const std::vector<double>& values)
{
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (!std::isnan(*it)) {
            return *it;
        }
    }
    return std::nullopt;
}

// Signed change relative to the earlier value: 110 against 100 gives 10, 90 against 100 gives -10.
// A missing operand or a zero base gives no value, which lets callers pass lookups on without
// checking them first.
std::optional<double> pct_change(std::optional<double> now, std::optional<double> then)
{
    if (!now || !then || *then == 0.0) {
        return std::nullopt;
    }
    return (*now - *then) / *then * 100.0;
}

// Counts back in bars from the newest: n = 0 is the last close, and n = 5 needs at least six
// closes.
std::optional<double> nth_ago_close(const std::vector<double>& close, int n)
{
    // The sign test has to come first: -1 cast to size_t and increased by one wraps to 0, which
    // would pass the size test.
    if (n < 0 || close.size() < static_cast<size_t>(n) + 1) {
        return std::nullopt;
    }
    return close[close.size() - 1 - static_cast<size_t>(n)];
}

// Positive when the price is above the anchor: 105 against an average of 100 gives 5.
std::optional<double> dist_pct(std::optional<double> price, std::optional<double> anchor)
{
    return pct_change(price, anchor);
}

// Share of the non-NaN values that are at or below `current`, ties included: 3 within {1, 2, 3, 4}
// gives 75. When `current` is itself the highest value of the list the result is 100.
std::optional<double> percentile_rank(const std::vector<double>& values, double current)
{
    size_t collected = 0;
    size_t at_or_below = 0;
    for (double v : values) {
        if (std::isnan(v)) {
            continue;
        }
        ++collected;
        if (v <= current) {
            ++at_or_below;
        }
    }
    if (collected == 0) {
        return std::nullopt;
    }
    return static_cast<double>(at_or_below) / static_cast<double>(collected) * 100.0;
}

// Change of an average over `lookback` steps, counted in values that are not NaN, so the unfilled
// start of the series does not matter. A 50-bar average over 251 bars without gaps has 202 values;
// with a lookback of 20 the last one is compared with index 181.
std::optional<double> ma_slope_pct(const std::vector<double>& ma_values, int lookback)
{
    std::vector<double> collected;
    collected.reserve(ma_values.size());
    for (double v : ma_values) {
        if (!std::isnan(v)) {
            collected.push_back(v);
        }
    }
    const size_t need = static_cast<size_t>(std::max(1, lookback));
    // One value more than the lookback is needed: with 20 steps, 20 values give nothing and 21
    // compare the last with the first.
    if (collected.size() <= need) {
        return std::nullopt;
    }
    const double recent = collected.back();
    const double past = collected[collected.size() - 1 - need];
    if (past == 0.0) {
        return std::nullopt;
    }
    // Dividing by the magnitude keeps the sign tied to the direction, even for a negative base:
    // -50 to -25 gives +50.
    return (recent - past) / std::fabs(past) * 100.0;
}

}  // namespace snapshot_math

namespace {

using namespace snapshot_math;

QString normalized_symbol(const QString& symbol)
{
    return symbol.trimmed().toUpper();
}

// Highest-minus-lowest of the last 91 closes relative to the lowest; NaN closes are passed over.
std::optional<double> range_90d_pct(const std::vector<double>& close)
{
    // Needs at least 91 closes, or the unsigned subtraction wraps. The caller ensures this by
    // testing that the close 90 bars back exists.
    const size_t start = close.size() - 91;
    double lo = std::numeric_limits<double>::quiet_NaN();
    double hi = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = start; i < close.size(); ++i) {
        const double v = close[i];
        if (std::isnan(v)) {
            continue;
        }
        // NaN in lo or hi means that nothing has been found yet. It needs its own test because a
        // comparison with NaN is false, so the first number would otherwise not be taken.
        if (std::isnan(lo) || v < lo) {
            lo = v;
        }
        if (std::isnan(hi) || v > hi) {
            hi = v;
        }
    }
    // A lowest close of zero or less cannot serve as the divisor. With a low of 80 and a high of
    // 100 the result is 25.
    if (std::isnan(lo) || !(lo > 0)) {
        return std::nullopt;
    }
    return (hi - lo) / lo * 100.0;
}

// Sample standard deviation of the 20 most recent one-bar percentage returns.
std::optional<double> ret_stdev_20d_pct(const std::vector<double>& close)
{
    const size_t count = close.size();
    std::vector<double> returns;
    // With 25 closes i runs from 5 to 24, giving 20 returns from 21 closes. The lower bound of 1
    // keeps close[i - 1] inside the list, and the caller's minimum of 25 closes keeps count - 20
    // from wrapping.
    for (size_t i = std::max<size_t>(1, count - 20); i < count; ++i) {
        const double p = close[i - 1];
        const double c = close[i];
        if (p == 0.0) {
            continue;
        }
        returns.push_back((c - p) / p * 100.0);
    }
    if (returns.empty()) {
        return std::nullopt;
    }
    double sum = 0.0;
    for (double r : returns) {
        sum += r;
    }
    const double mean = sum / static_cast<double>(returns.size());
    double sq = 0.0;
    for (double r : returns) {
        sq += (r - mean) * (r - mean);
    }
    // Divides by n - 1, held at 1 or more so that a single return gives 0 instead of a division by
    // zero. Returns of 1 and 3 have mean 2 and variance 2, so the result is about 1.41.
    const double variance = sq / static_cast<double>(std::max<size_t>(1, returns.size() - 1));
    // A NaN variance (a NaN close in the window) reads as no spread at all.
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

}  // namespace

// Without closes the mapping holds just the symbol and an empty date. Otherwise most figures get
// their key whether or not there is a value, while range_90d_pct and ret_stdev_20d_pct are left
// out when they cannot be computed.
Json build_market_snapshot(const MarketSnapshotInput& in)
{
    Json out = Json::object();
    out["symbol"] = normalized_symbol(in.symbol).toStdString();
    // Set before the date is known, so the key exists on the early return too and keeps its place
    // ahead of last_close.
    out["as_of"] = "";
    if (in.close.empty()) {
        return out;
    }
    const double last = in.close.back();
    out["last_close"] = last;
    if (!in.xs.empty() && in.xs.back().isValid()) {
        out["as_of"] = in.xs.back().date().toString(Qt::ISODate).toStdString();
    }

    // The numbers count bars, not calendar days: c7 is the close seven bars back, which for daily
    // bars spans more than a week.
    const auto prev = nth_ago_close(in.close, 1);
    const auto prev2 = nth_ago_close(in.close, 2);
    const auto c5 = nth_ago_close(in.close, 5);
    const auto c7 = nth_ago_close(in.close, 7);
    const auto c15 = nth_ago_close(in.close, 15);
    const auto c30 = nth_ago_close(in.close, 30);
    const auto c60 = nth_ago_close(in.close, 60);
    const auto c90 = nth_ago_close(in.close, 90);

    // One value serves two keys. For closes 100, 102, 105 it is about 2.94, and move_prev_pct, the
    // step before it, is 2.
    const auto move_today = pct_change(last, prev);
    out["move_today_pct"] = base::json_or_null(move_today);
    out["move_1d_pct"] = base::json_or_null(move_today);
    out["move_5d_pct"] = base::json_or_null(pct_change(last, c5));
    out["move_prev_pct"] = base::json_or_null(pct_change(prev, prev2));
    out["move_7d_pct"] = base::json_or_null(pct_change(last, c7));
    out["move_15d_pct"] = base::json_or_null(pct_change(last, c15));
    out["move_30d_pct"] = base::json_or_null(pct_change(last, c30));
    out["move_60d_pct"] = base::json_or_null(pct_change(last, c60));
    out["move_90d_pct"] = base::json_or_null(pct_change(last, c90));

    // The latest usable value of each average. A history shorter than the window has none, and
    // then the distance has none either.
    const auto m20 = last_non_nan(in.ma20);
    const auto m50 = last_non_nan(in.ma50);
    const auto m200 = last_non_nan(in.ma200);
    out["ma20"] = base::json_or_null(m20);
    out["ma50"] = base::json_or_null(m50);
    out["ma200"] = base::json_or_null(m200);
    out["dist_ma20_pct"] = base::json_or_null(dist_pct(last, m20));
    out["dist_ma50_pct"] = base::json_or_null(dist_pct(last, m50));
    out["dist_ma200_pct"] = base::json_or_null(dist_pct(last, m200));
    out["ma50_slope_20d_pct"] = base::json_or_null(ma_slope_pct(in.ma50, 20));
    out["ma200_slope_20d_pct"] = base::json_or_null(ma_slope_pct(in.ma200, 20));
    out["last_close_percentile_1y"] = base::json_or_null(percentile_rank(in.close, last));

    // Equal values pass both tests; the bullish test comes first. NaN fails both.
    std::string regime = "mixed";
    // Needs both averages. A last close of 110 with averages 105 and 100 is bullish; 110 with 100
    // and 105 is out of order and stays mixed.
    if (m20 && m50) {
        if (last >= *m20 && *m20 >= *m50) {
            regime = "bullish";
        } else if (last <= *m20 && *m20 <= *m50) {
            regime = "bearish";
        }
    }
    out["ma_regime"] = regime;

    // This test also guarantees the 91 closes that range_90d_pct indexes without checking.
    if (c90) {
        if (auto r = range_90d_pct(in.close)) {
            out["range_90d_pct"] = *r;
        }
    }
    if (in.close.size() >= 25) {
        if (auto s = ret_stdev_20d_pct(in.close)) {
            out["ret_stdev_20d_pct"] = *s;
        }
    }
    return out;
}

// The result is as long as the input, so entry i belongs to the same bar: {1, 2, 3, 4} with window
// 3 gives NaN, NaN, 2, 3. A window below 1 or longer than the list leaves every entry NaN.
std::vector<double> simple_moving_average(const std::vector<double>& values, int window)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> out(values.size(), nan);
    if (window < 1) {
        return out;
    }
    const size_t w = static_cast<size_t>(window);
    for (size_t i = w - 1; i < values.size(); ++i) {
        // Each window is summed afresh. In a running total one NaN would spoil all later averages,
        // while here it affects only the windows that contain it.
        double sum = 0.0;
        bool complete = true;
        for (size_t j = i + 1 - w; j <= i; ++j) {
            if (std::isnan(values[j])) {
                complete = false;
                break;
            }
            sum += values[j];
        }
        if (complete) {
            out[i] = sum / static_cast<double>(w);
        }
    }
    return out;
}

namespace {

// Symbol for the earnings lookup: the argument, else the snapshot's own, trimmed and upper-cased.
// A given argument wins even when it is only blanks (and then nothing is looked up).
QString earnings_symbol(const Json& out, const QString& symbol)
{
    if (!symbol.isEmpty()) {
        return normalized_symbol(symbol);
    }
    auto it = out.find("symbol");
    if (it != out.end() && it->is_string()) {
        return normalized_symbol(QString::fromStdString(it->get<std::string>()));
    }
    return QString();
}

// Shared by both public overloads; a null client selects the lookup that takes no client. A
// snapshot that is not an object is replaced by an empty one.
Json add_earnings_impl(const Json& snapshot, const QString& symbol, quote::QuoteClient* client)
{
    Json out = snapshot.is_object() ? snapshot : Json::object();
    const QString sym = earnings_symbol(out, symbol);
    if (sym.isEmpty()) {
        return out;
    }
    const auto date = client ? fetch_next_earnings_date(sym, client) : fetch_next_earnings_date(sym);
    // Without a date the placeholders fill only missing keys, so earnings already in the snapshot
    // survive a lookup that finds nothing. A date that is found replaces both keys.
    if (!date) {
        if (!out.contains("earnings_date")) {
            out["earnings_date"] = "";
        }
        if (!out.contains("earnings_text")) {
            out["earnings_text"] = "Earnings: n/a";
        }
    } else {
        const std::string text = date->toString(Qt::ISODate).toStdString();
        out["earnings_date"] = text;
        out["earnings_text"] = "Earnings: " + text;
    }
    return out;
}

}  // namespace

Json add_earnings_to_market_snapshot(const Json& snapshot, const QString& symbol)
{
    return add_earnings_impl(snapshot, symbol, nullptr);
}

Json add_earnings_to_market_snapshot(const Json& snapshot, const QString& symbol, quote::QuoteClient& client)
{
    return add_earnings_impl(snapshot, symbol, &client);
}

// Borrows the client for the length of the call, and the earnings lookup goes through the same
// one.
Json load_market_context_snapshot(const QString& symbol, bool include_earnings, quote::QuoteClient* client)
{
    const QString sym = normalized_symbol(symbol);
    if (sym.isEmpty() || client == nullptr) {
        return Json::object();
    }
    const auto history = client->history(sym.toStdString(), quote::HistoryRequest::by_period(MA_HISTORY_PERIOD, "1d"));
    if (!history.ok() || history->empty()) {
        return Json::object();
    }
    MarketSnapshotInput in;
    in.symbol = sym;
    in.xs = history->index();
    in.close = history->closes();
    in.ma20 = simple_moving_average(in.close, 20);
    in.ma50 = simple_moving_average(in.close, 50);
    in.ma200 = simple_moving_average(in.close, 200);
    Json snapshot = build_market_snapshot(in);
    if (include_earnings) {
        snapshot = add_earnings_to_market_snapshot(snapshot, sym, *client);
    }
    return snapshot;
}

Json load_market_context_snapshot(const QString& symbol, bool include_earnings)
{
    if (symbol.trimmed().isEmpty()) {
        return Json::object();
    }
    // The local shared pointer keeps the client alive while the other overload works with the raw
    // pointer.
    const std::shared_ptr<quote::QuoteClient> client = quote::default_client();
    return load_market_context_snapshot(symbol, include_earnings, client.get());
}

}  // namespace market
