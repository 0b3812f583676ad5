#pragma once
// How far a loaded option chain can be trusted: an evenly spread sample of its rows is measured
// (real and estimated quotes, estimated volatility, greeks, liquidity, zero bids, median spread,
// failed expirations), scored 5 … 95, labelled and explained. Also the feed label of a set of rows
// and its compact form for the status strip's chip. Pure; any thread.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_result.h"

namespace option_chain {

struct ChainQualitySample {
    std::int64_t rows_sampled = 0;
    std::int64_t rows_total = 0;
    std::int64_t expirations_seen = 0;
    int score = 0;
    QString quality;
    QString level;
    QString detail;
    double real_quote_coverage_pct = 0.0;
    double estimated_quote_pct = 0.0;
    double iv_estimated_pct = 0.0;
    double greeks_coverage_pct = 0.0;
    double low_liquidity_pct = 0.0;
    double zero_bid_pct = 0.0;
    std::optional<double> median_spread_pct;
    std::optional<double> chain_fail_ratio;

    bool operator==(const ChainQualitySample&) const = default;
};

inline constexpr int DEFAULT_CHAIN_SAMPLE_LIMIT = 240;

// The sample's whole-number reader: integers, true/false, reals truncated toward zero and
// whole-number text only. (Its reals are read by base::safe_float.)
std::optional<std::int64_t> sample_int(const Json& value);

// Positions (into `rows`) of at most `limit` mapping entries spread evenly from the first; all of
// them when there are no more than `limit` or `limit` ≤ 0.
std::vector<std::size_t> sample_chain_rows(const std::vector<Json>& rows, int limit);

// Nothing when `rows` holds no mapping. `load_stats` is read only when it is a mapping.
std::optional<ChainQualitySample> summarize_chain_quality(const std::vector<Json>& rows,
                                                          const Json& load_stats = Json(),
                                                          int sample_limit = DEFAULT_CHAIN_SAMPLE_LIMIT);
// The loader's own result: its rows and statistics.
std::optional<ChainQualitySample> summarize_loaded_chain_quality(const ChainResult& chain,
                                                                 int sample_limit = DEFAULT_CHAIN_SAMPLE_LIMIT);

// The feed of a set of rows from their _data_source / provider_source tags: "" (no tag),
// "Robinhood", "yfinance", "Mixed feeds" (two or more tags) or the one other tag in lower case.
QString provider_label_from_rows(const std::vector<Json>& rows);
// The chip text of a provider label: "yfinance fallback", "Robinhood", "yfinance" or the label
// trimmed.
QString compact_provider_label(const QString& label);

}  // namespace option_chain
