#include "option_chain/chain_row_builder.h"

#include <algorithm>

#include "option_chain/bsm_pricing.h"
#include "option_chain/chain_values.h"
#include "quote/quote_client.h"

namespace option_chain {

namespace {

constexpr double IV_ESTIMATE_MIN = 0.05;
constexpr double IV_ESTIMATE_MAX = 2.5;

}  // namespace

ChainRowBuilder::ChainRowBuilder(RowBuildSettings settings, std::function<std::optional<double>()> realized_vol)
    : settings_(settings), realized_vol_source_(std::move(realized_vol))
{}

void ChainRowBuilder::add_expiration(const std::string& expiration, int dte, const quote::OptionChain& chain)
{
    // Pass 1 over both tables first is not needed: each (expiration, type) only ever reads its own
    // table's samples, which add_table gathers before it builds a row.
    add_table(expiration, dte, chain.calls, true);
    add_table(expiration, dte, chain.puts, false);
}

std::optional<double> ChainRowBuilder::estimate_iv(const std::string& expiration, char type)
{
    const auto it = iv_cache_.find({expiration, type});
    if (it != iv_cache_.end() && !it->second.empty()) {
        std::vector<double> sorted = it->second;
        const std::size_t middle = sorted.size() / 2;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end());
        return clamp_value(sorted[middle], IV_ESTIMATE_MIN, IV_ESTIMATE_MAX);
    }
    // One history request per load at most, whatever it gives.
    if (!realized_vol_asked_) {
        realized_vol_asked_ = true;
        if (realized_vol_source_) {
            realized_vol_ = realized_vol_source_();
        }
    }
    return realized_vol_;
}

void ChainRowBuilder::add_table(const std::string& expiration, int dte, const std::vector<quote::OptionRow>& table,
                                bool is_call)
{
    const char type = is_call ? 'C' : 'P';
    const std::string type_text(1, type);
    auto& samples = iv_cache_[{expiration, type}];
    for (const auto& cell : table) {
        const auto strike = finite_or_none(cell.strike);
        const auto vol = finite_or_none(cell.implied_volatility);
        // A placeholder volatility is no sample: it would drag the estimate towards zero.
        if (strike && !is_missing_volatility(vol) && *vol > 0.0) {
            samples.push_back(*vol);
        }
    }
    // The table's estimate is the same for every row that needs one: work it out once.
    std::optional<std::optional<double>> table_iv_estimate;

    const auto& spot = settings_.underlying_price;
    for (const auto& cell : table) {
        const auto strike = finite_or_none(cell.strike);
        const auto raw_bid = finite_or_none(cell.bid);
        const auto raw_ask = finite_or_none(cell.ask);
        const auto raw_iv = finite_or_none(cell.implied_volatility);

        OptionChainRow row;
        row.contract_symbol = cell.contract_symbol;
        row.type = type_text;
        row.expiration = expiration;
        row.dte = dte;
        row.strike = strike;
        std::optional<double> bid = is_missing(raw_bid) ? std::nullopt : raw_bid;
        std::optional<double> ask = is_missing(raw_ask) ? std::nullopt : raw_ask;
        std::optional<double> iv = is_missing_volatility(raw_iv) ? std::nullopt : raw_iv;
        const auto raw_last = finite_or_none(cell.last_price);
        const std::optional<double> last = is_missing(raw_last) ? std::nullopt : raw_last;

        if (settings_.estimate_missing && !iv && strike) {
            if (!table_iv_estimate) {
                table_iv_estimate = estimate_iv(expiration, type);
            }
            if (*table_iv_estimate && **table_iv_estimate > 0.0) {
                iv = *table_iv_estimate;
                row.iv_estimated = true;
            }
        }

        BsmInputs model;
        model.S = spot.value_or(0.0);
        model.K = strike.value_or(0.0);
        model.T = static_cast<double>(dte) / 365.0;
        model.r = settings_.r;
        model.q = settings_.q;
        model.sigma = iv.value_or(0.0);
        model.is_call = is_call;
        // Only a model with every input positive gives a price worth quoting.
        const bool model_valid = spot && strike && iv && dte > 0 && model.valid();

        if (settings_.estimate_missing && (!bid || !ask)) {
            std::optional<double> mark;
            if (bid) {
                mark = bid;
            } else if (ask) {
                mark = ask;
            } else if (last && *last > 0.0) {
                mark = last;
            } else if (model_valid) {
                mark = bsm_price(model);
            }
            if (mark) {
                const double m = std::max(0.0, *mark);
                const double spread = (m >= 1.0) ? 0.06 : 0.15;
                const double half = m * spread / 2.0;
                if (!bid) {
                    bid = std::max(0.0, m - half);
                    row.bid_estimated = true;
                }
                if (!ask) {
                    ask = std::max(bid.value_or(0.0), m + half);
                    row.ask_estimated = true;
                }
            }
        }

        row.last_price = last;
        row.bid = bid;
        row.ask = ask;
        row.volume = truncated_or_none(cell.volume);
        row.open_interest = truncated_or_none(cell.open_interest);
        row.implied_volatility = iv;
        row.in_the_money = cell.in_the_money.value_or(false);

        if (settings_.compute_greeks && model_valid) {
            row.greeks = bsm_greeks(model);
            ++counts_.greeks_rows;
        }

        if (is_call) {
            ++counts_.rows_calls;
        } else {
            ++counts_.rows_puts;
        }
        counts_.bid_estimated_rows += row.bid_estimated ? 1 : 0;
        counts_.ask_estimated_rows += row.ask_estimated ? 1 : 0;
        counts_.iv_estimated_rows += row.iv_estimated ? 1 : 0;
        ++counts_.rows_total;
        rows_.push_back(std::move(row));
    }
}

std::vector<OptionChainRow> ChainRowBuilder::take_sorted_rows()
{
    auto strike_key = [](const OptionChainRow& row) { return (row.strike && *row.strike != 0.0) ? *row.strike : 0.0; };
    auto before = [&](const OptionChainRow& a, const OptionChainRow& b) {
        if (a.expiration != b.expiration) {
            return a.expiration < b.expiration;
        }
        if (a.type != b.type) {
            return a.type < b.type;
        }
        return strike_key(a) < strike_key(b);
    };
    std::vector<OptionChainRow> rows = std::move(rows_);
    rows_.clear();
    if (std::is_sorted(rows.begin(), rows.end(), before)) {
        return rows;
    }
    // Sort positions, then move each row once: rows are large to shuffle around.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(rows[a], rows[b]); });
    std::vector<OptionChainRow> out;
    out.reserve(rows.size());
    for (std::size_t i : order) {
        out.push_back(std::move(rows[i]));
    }
    return out;
}

}  // namespace option_chain
