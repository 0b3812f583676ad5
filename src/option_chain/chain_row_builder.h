#pragma once
// Turns the calls and puts of loaded expirations into option chain rows: a missing bid, ask or
// volatility estimated on request, greeks added, counts kept. The network-free half of the chain
// loader; one builder serves one load.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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

// The rows of one expiration and their counts (rows_*, *_estimated_rows, greeks_rows).
struct ExpirationRows {
    std::vector<OptionChainRow> rows;
    ChainLoadStats counts;
};

class ChainRowBuilder {
public:
    // `realized_vol` is asked at most once, when a table has no positive volatility to estimate
    // from; its answer (a value or nothing) is kept for the rest of the load.
    ChainRowBuilder(RowBuildSettings settings, std::function<std::optional<double>()> realized_vol);

    // Rows of one expiration, calls then puts, in table order. Any number of threads may make
    // rows at once: the first that needs the realized volatility asks for it, and any other that
    // needs it meanwhile waits for its answer.
    ExpirationRows rows_of(const std::string& expiration, int dte, const quote::OptionChain& chain);
    // Adds rows made by rows_of after those added before.
    void add(ExpirationRows rows);
    // Makes room, at the first add, for about this many expirations like the first: the rows then
    // grow into it as they come, where a move to a larger block, and the faults of its fresh
    // pages, would fall after a load's last answer.
    void expect_expirations(std::size_t expirations) { expected_expirations_ = expirations; }
    // rows_of, then add.
    void add_expiration(const std::string& expiration, int dte, const quote::OptionChain& chain);

    // The rows sorted by expiration, type and strike (no strike sorts as 0.0), stable; the
    // builder is empty afterwards.
    std::vector<OptionChainRow> take_sorted_rows();

    // Row counts of the rows added so far.
    const ChainLoadStats& counts() const { return counts_; }
    // Once no rows are being made.
    bool realized_vol_known() const { return realized_vol_.has_value(); }
    const std::optional<double>& realized_vol() const { return realized_vol_; }

private:
    void add_table(const std::string& expiration, int dte, const std::vector<quote::OptionRow>& table, bool is_call,
                   ExpirationRows& out);
    std::optional<double> realized_vol_once();

    RowBuildSettings settings_;
    std::function<std::optional<double>()> realized_vol_source_;
    std::once_flag realized_vol_asked_;
    std::optional<double> realized_vol_;
    std::vector<OptionChainRow> rows_;
    std::size_t expected_expirations_ = 0;
    ChainLoadStats counts_;
};

}  // namespace option_chain
