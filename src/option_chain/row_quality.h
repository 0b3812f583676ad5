#pragma once
// The quote-quality verdict on one option chain row: impossible (hard reject), weak (estimated on
// both sides, no trading interest or an extreme spread), or a viable peer that makes weak rows of
// its strike neighbourhood (the dominance bucket) redundant; plus penalty points. Pure functions,
// safe on any thread. Rows are read either as loose mappings (any key may be missing or hold text)
// or as the loader's typed rows; both give the same verdict.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "option_chain/chain_result.h"

namespace option_chain {

struct RowQuality {
    bool hard_reject = false;
    bool viable_peer = false;
    bool weak = false;
    double score = 0.0;  // 0.0 … 7.5, higher is worse

    bool operator==(const RowQuality&) const = default;
};

struct DominanceBucket {
    std::string symbol;      // underlying, trimmed, upper case
    std::string right;       // type, else right; trimmed, upper case
    std::string expiration;  // trimmed
    std::int64_t moneyness = 0;

    bool operator==(const DominanceBucket&) const = default;
};

struct DominanceBucketHash {
    std::size_t operator()(const DominanceBucket& bucket) const;
};

// The whole-number reader of row values: base::safe_float (text parsed, true/false as 1/0, NaN
// nothing, infinity passes) truncated toward zero; 0 for anything unreadable, NaN or infinite,
// saturating beyond 64 bits. Reals of a row are read by base::safe_float itself.
std::int64_t row_int(const Json& value);

// The facts the verdict, the bucket and the badges read from a row.
struct RowFacts {
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> strike;
    std::optional<double> dte;
    std::optional<double> spot;
    std::int64_t volume = 0;
    std::int64_t open_interest = 0;
    bool bid_estimated = false;
    bool ask_estimated = false;
    bool iv_estimated = false;
};

RowFacts row_facts(const Json& row);
RowFacts row_facts(const OptionChainRow& row, std::optional<double> spot = std::nullopt);

// (ask − bid) / mid × 100; nothing without both sides, with ask < bid, or with mid ≤ 0.
std::optional<double> spread_pct(const RowFacts& facts);
std::optional<double> spread_pct(const Json& row);

// Steps of 2.5 % of moneyness when the spot is above zero, else steps of 5.0 of strike, rounded
// half to even; 0 without a strike. A step count beyond 64 bits (an infinite or huge strike)
// saturates at the largest or smallest value.
std::int64_t moneyness_bucket(const RowFacts& facts);
std::int64_t moneyness_bucket(const Json& row);

DominanceBucket dominance_bucket(const Json& row);
DominanceBucket dominance_bucket(const OptionChainRow& row, std::optional<double> spot = std::nullopt);

RowQuality classify_option_row_quality(const RowFacts& facts);
RowQuality classify_option_row_quality(const Json& row);
RowQuality classify_option_row_quality(const OptionChainRow& row);

}  // namespace option_chain
