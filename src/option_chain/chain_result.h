#pragma once
// One load of option chains: the flat rows (one per contract) and the load statistics. Rows are
// typed values here; to_dict() gives the mapping other parts of the program store and read, with
// the keys in their fixed order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "option_chain/bsm_pricing.h"

namespace option_chain {

struct OptionChainRow {
    std::string contract_symbol;
    std::string type;        // "C" or "P"
    std::string expiration;  // as the quote service lists it, "YYYY-MM-DD"
    int dte = 0;             // calendar days from the load's today, 0 or more
    std::optional<double> strike;
    std::optional<double> last_price;  // none when missing or zero
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<std::int64_t> volume;
    std::optional<std::int64_t> open_interest;
    std::optional<double> implied_volatility;  // yearly fraction
    bool in_the_money = false;
    bool bid_estimated = false;
    bool ask_estimated = false;
    bool iv_estimated = false;
    std::optional<Greeks> greeks;

    bool is_call() const { return type == "C"; }

    // contractSymbol, type, expiration, dte, strike, lastPrice, bid, ask, volume, openInterest,
    // impliedVolatility, inTheMoney, bid_estimated, ask_estimated, iv_estimated and, with greeks,
    // delta, gamma, theta, vega. Missing values are null.
    Json to_dict() const;
    // Tolerant reader of that mapping: unreadable members take their defaults.
    static OptionChainRow from_dict(const Json& row);

    bool operator==(const OptionChainRow&) const = default;
};

// The counts of one load. exp_parsed = exp_skipped_cutoff + exp_skipped_past + exp_chain_fail +
// exp_processed; rows_total = rows_calls + rows_puts.
struct ChainLoadStats {
    std::string provider_source = "yfinance";
    std::string provider_source_label = "yfinance";
    std::int64_t exp_total = 0;
    std::int64_t exp_parsed = 0;
    std::int64_t exp_processed = 0;
    std::int64_t exp_chain_fail = 0;
    std::int64_t exp_skipped_cutoff = 0;
    std::int64_t exp_skipped_past = 0;
    std::int64_t rows_total = 0;
    std::int64_t rows_calls = 0;
    std::int64_t rows_puts = 0;
    std::int64_t bid_estimated_rows = 0;
    std::int64_t ask_estimated_rows = 0;
    std::int64_t iv_estimated_rows = 0;
    std::int64_t greeks_rows = 0;

    Json to_dict() const;
    bool operator==(const ChainLoadStats&) const = default;
};

struct ChainResult {
    std::string symbol;  // trimmed and upper-cased
    std::optional<double> underlying_price;
    std::vector<OptionChainRow> rows;
    std::optional<ChainLoadStats> load_stats;
    std::string source = "yfinance";
    // Why the load failed as a whole, with no rows and no statistics; empty for a load that ran,
    // however few rows it found.
    std::string error;

    bool failed() const { return !error.empty(); }

    // The rows as mappings, in order.
    std::vector<Json> row_dicts() const;
    // The statistics mapping, or null.
    Json load_stats_dict() const;

    bool operator==(const ChainResult&) const = default;
};

}  // namespace option_chain
