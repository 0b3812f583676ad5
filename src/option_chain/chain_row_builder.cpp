/*
 * Turns the call and put tables of each expiration into typed option rows, fills gaps in
 * volatility, bid and ask with estimates when the settings ask for it, and gathers everything into
 * one sorted list. rows_of() builds into a result of its own, and the one member it may change is
 * the realized volatility, guarded by std::call_once. add() then merges that result into the
 * shared rows and counts, with no lock of its own. take_sorted_rows() comes last, because it
 * empties the gathered rows.
 */
#include "option_chain/chain_row_builder.h"

#include <algorithm>
#include <iterator>

#include "option_chain/bsm_pricing.h"
#include "option_chain/chain_values.h"
#include "quote/quote_client.h"

namespace option_chain {

namespace {

// These bounds apply to the median taken from a table's quoted volatilities; a volatility quoted
// for the row itself is kept unclamped.
constexpr double IV_ESTIMATE_MIN = 0.05;
constexpr double IV_ESTIMATE_MAX = 2.5;

}  // namespace

ChainRowBuilder::ChainRowBuilder(RowBuildSettings settings, std::function<std::optional<double>()> realized_vol)
    : settings_(settings), realized_vol_source_(std::move(realized_vol))
{}

ExpirationRows ChainRowBuilder::rows_of(const std::string& expiration, int dte, const quote::OptionChain& chain)
{
    ExpirationRows out;
    out.rows.reserve(chain.calls.size() + chain.puts.size());
    add_table(expiration, dte, chain.calls, true, out);
    add_table(expiration, dte, chain.puts, false, out);
    return out;
}

void ChainRowBuilder::add(ExpirationRows rows)
{
    // Reserves for the whole load from the size of the first expiration plus a quarter: 200 rows
    // and 10 expected expirations reserve 2,500. Multiplying before dividing keeps the integer
    // result from losing the extra quarter.
    if (rows_.empty() && expected_expirations_ > 1) {
        rows_.reserve(rows.rows.size() * expected_expirations_ * 5 / 4);
    }
    // Taking over the incoming buffer is cheapest when nothing large enough is reserved. After the
    // reserve above this test is false, so the rows are moved in one by one and the reserved space
    // is kept.
    if (rows_.empty() && rows_.capacity() < rows.rows.size()) {
        rows_ = std::move(rows.rows);
    } else {
        rows_.insert(rows_.end(), std::make_move_iterator(rows.rows.begin()), std::make_move_iterator(rows.rows.end()));
    }
    counts_.rows_total += rows.counts.rows_total;
    counts_.rows_calls += rows.counts.rows_calls;
    counts_.rows_puts += rows.counts.rows_puts;
    counts_.bid_estimated_rows += rows.counts.bid_estimated_rows;
    counts_.ask_estimated_rows += rows.counts.ask_estimated_rows;
    counts_.iv_estimated_rows += rows.counts.iv_estimated_rows;
    counts_.greeks_rows += rows.counts.greeks_rows;
}

void ChainRowBuilder::add_expiration(const std::string& expiration, int dte, const quote::OptionChain& chain)
{
    add(rows_of(expiration, dte, chain));
}

// One history request per load at most, whatever it gives.
std::optional<double> ChainRowBuilder::realized_vol_once()
{
    // Expirations built at the same time wait here until the first caller has the value, so the
    // read below sees a finished result. With no source set the value stays none, and tables
    // without a quoted volatility get no estimate.
    std::call_once(realized_vol_asked_, [this] {
        if (realized_vol_source_) {
            realized_vol_ = realized_vol_source_();
        }
    });
    return realized_vol_;
}

// Works in two passes: the first collects the quoted volatilities, the second builds the rows. The
// first must finish beforehand, so that even the first row can be estimated from a volatility
// quoted on the last.
void ChainRowBuilder::add_table(const std::string& expiration, int dte, const std::vector<quote::OptionRow>& table,
                                bool is_call, ExpirationRows& out)
{
    const char type = is_call ? 'C' : 'P';
    const std::string type_text(1, type);
    // Quoted volatilities (at least MIN_QUOTED_VOLATILITY) of this table, in its order: a table
    // without one estimates from the realized volatility instead.
    std::vector<double> samples;
    for (const auto& cell : table) {
        const auto strike = finite_or_none(cell.strike);
        const auto vol = finite_or_none(cell.implied_volatility);
        // A placeholder volatility is no sample: it would drag the estimate towards zero.
        if (strike && !is_missing_volatility(vol) && *vol > 0.0) {
            samples.push_back(*vol);
        }
    }
    const auto estimate_iv = [&]() -> std::optional<double> {
        if (!samples.empty()) {
            // Takes the upper middle value for an even count: 0.2, 0.5, 0.3 and 0.4 give 0.4.
            // nth_element reorders the samples, which does no harm because they serve only this
            // median.
            const std::size_t middle = samples.size() / 2;
            std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(middle), samples.end());
            return clamp_value(samples[middle], IV_ESTIMATE_MIN, IV_ESTIMATE_MAX);
        }
        return realized_vol_once();
    };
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

        // This step comes before the model is filled, so an estimated volatility also feeds the
        // model price and the greeks.
        if (settings_.estimate_missing && !iv && strike) {
            // The outer optional says whether the estimate was worked out, the inner one whether
            // it gave a value. Testing the outer one keeps a failed estimate from being repeated
            // for each row.
            if (!table_iv_estimate) {
                table_iv_estimate = estimate_iv();
            }
            if (*table_iv_estimate && **table_iv_estimate > 0.0) {
                iv = *table_iv_estimate;
                row.iv_estimated = true;
            }
        }

        BsmInputs model;
        // The zeros only stand in for missing inputs; model_valid below requires the real values,
        // so no price or greeks are computed from them.
        model.S = spot.value_or(0.0);
        model.K = strike.value_or(0.0);
        model.T = static_cast<double>(dte) / 365.0;
        model.r = settings_.r;
        model.q = settings_.q;
        model.sigma = iv.value_or(0.0);
        model.is_call = is_call;
        // Only a model with every input positive gives a price worth quoting.
        const bool model_valid = spot && strike && iv && dte > 0 && model.valid();

        // The mark is the quoted side if there is one, then the last price, then the model price.
        // A quoted bid or ask is never overwritten; only the missing side is filled and flagged.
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
                // The full spread is 6% of the mark from 1.00 upwards and 15% below. With neither
                // side quoted, a mark of 2.00 gives 1.94 and 2.06, and 0.40 gives 0.37 and 0.43.
                // With a quoted bid of 2.00 the ask becomes 2.06.
                const double spread = (m >= 1.0) ? 0.06 : 0.15;
                const double half = m * spread / 2.0;
                if (!bid) {
                    bid = std::max(0.0, m - half);
                    row.bid_estimated = true;
                }
                if (!ask) {
                    // Needs the bid settled first, since the estimated ask must not fall below it.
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
        // The flag comes from the quote table alone; when absent it is false, not derived from
        // spot and strike.
        row.in_the_money = cell.in_the_money.value_or(false);

        ChainLoadStats& counts = out.counts;
        // A row expiring today has dte 0, so it gets no greeks but is still kept and counted.
        if (settings_.compute_greeks && model_valid) {
            row.greeks = bsm_greeks(model);
            ++counts.greeks_rows;
        }

        if (is_call) {
            ++counts.rows_calls;
        } else {
            ++counts.rows_puts;
        }
        counts.bid_estimated_rows += row.bid_estimated ? 1 : 0;
        counts.ask_estimated_rows += row.ask_estimated ? 1 : 0;
        counts.iv_estimated_rows += row.iv_estimated ? 1 : 0;
        ++counts.rows_total;
        out.rows.push_back(std::move(row));
    }
}

std::vector<OptionChainRow> ChainRowBuilder::take_sorted_rows()
{
    // A row without a strike sorts as 0, ahead of the positive strikes of its expiration and type.
    auto strike_key = [](const OptionChainRow& row) { return (row.strike && *row.strike != 0.0) ? *row.strike : 0.0; };
    // Expirations compare as text, which is date order for the YYYY-MM-DD form, and "C" puts calls
    // before puts.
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
    // A moved-from vector has no guaranteed content, so clearing it makes the builder definitely
    // empty; counts_ is left as it is.
    rows_.clear();
    if (std::is_sorted(rows.begin(), rows.end(), before)) {
        return rows;
    }
    // Sort positions, then move each row once: rows are large to shuffle around.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Stable sorting keeps rows with equal keys in the order they were added. Strikes 110, 100,
    // 105 give the positions 1, 2, 0.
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
