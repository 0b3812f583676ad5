#pragma once
// Turns the calls and puts of loaded expirations into option chain rows: a missing bid, ask or
// volatility estimated on request, greeks added, counts kept. The network-free half of the chain
// loader; one builder serves one load.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "option_chain/chain_result.h"

namespace quote {
struct OptionChain;
struct OptionRow;
}  // namespace quote

namespace option_chain {

struct RowBuildSettings {
    std::optional<double> underlying_price;
    double r = 0.045;
    double q = 0.0;
    bool compute_greeks = true;
    bool estimate_missing = true;
};

class ChainRowBuilder {
public:
    // `realized_vol` is asked at most once, when a table has no positive volatility to estimate
    // from; its answer (a value or nothing) is kept for the rest of the load.
    ChainRowBuilder(RowBuildSettings settings, std::function<std::optional<double>()> realized_vol);

    // Rows of one expiration, calls then puts, in table order.
    void add_expiration(const std::string& expiration, int dte, const quote::OptionChain& chain);

    // The rows sorted by expiration, type and strike (no strike sorts as 0.0), stable; the
    // builder is empty afterwards.
    std::vector<OptionChainRow> take_sorted_rows();

    // Row counts so far (rows_*, *_estimated_rows, greeks_rows).
    const ChainLoadStats& counts() const { return counts_; }
    bool realized_vol_known() const { return realized_vol_.has_value(); }
    const std::optional<double>& realized_vol() const { return realized_vol_; }

private:
    void add_table(const std::string& expiration, int dte, const std::vector<quote::OptionRow>& table, bool is_call);
    std::optional<double> estimate_iv(const std::string& expiration, char type);

    RowBuildSettings settings_;
    std::function<std::optional<double>()> realized_vol_source_;
    std::optional<double> realized_vol_;
    bool realized_vol_asked_ = false;
    // Quoted volatilities (at least MIN_QUOTED_VOLATILITY) of each (expiration, type), in table order.
    std::map<std::pair<std::string, char>, std::vector<double>> iv_cache_;
    std::vector<OptionChainRow> rows_;
    ChainLoadStats counts_;
};

}  // namespace option_chain
