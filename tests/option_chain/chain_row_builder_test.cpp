/*
 * Checks how raw option rows become finished chain rows: missing quotes and volatilities are
 * estimated, greeks are worked out, and counts and sort order are kept. A ChainRowBuilder gets its
 * settings and a function that supplies the realized volatility, which it calls only when a table
 * offers nothing to estimate from. Expirations go in through add_expiration, or through rows_of on
 * several threads followed by add; the counts are read from the builder, and take_sorted_rows
 * hands over the rows at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "option_chain/bsm_pricing.h"
#include "option_chain/chain_row_builder.h"
#include "quote/quote_client.h"

using namespace option_chain;

namespace {

// The volatility defaults to 0.3, so a row needs a volatility estimate only when a test passes
// std::nullopt for it.
quote::OptionRow cell(std::optional<double> strike, std::optional<double> bid, std::optional<double> ask,
                      std::optional<double> last = std::nullopt, std::optional<double> iv = 0.3)
{
    quote::OptionRow r;
    r.contract_symbol = std::string(1, 'X');  // GCC 12 at -O3 warns falsely of an overflow in assigning "X"
    r.strike = strike;
    r.bid = bid;
    r.ask = ask;
    r.last_price = last;
    r.implied_volatility = iv;
    r.volume = 12.0;
    r.open_interest = 340.0;
    return r;
}

quote::OptionChain calls_only(std::vector<quote::OptionRow> calls)
{
    quote::OptionChain chain;
    chain.calls = std::move(calls);
    return chain;
}

// Builds a single row with no realized volatility to fall back on. With the default settings there
// is no underlying price either, so no model price and no greeks come in unless the test asks for
// them.
OptionChainRow build_one(const quote::OptionRow& row, RowBuildSettings settings = {}, int dte = 30)
{
    ChainRowBuilder builder(settings, [] { return std::optional<double>(); });
    builder.add_expiration("2026-04-17", dte, calls_only({row}));
    auto rows = builder.take_sorted_rows();
    return rows.at(0);
}

}  // namespace

TEST(ChainRowBuilder, QuoteEstimates)
{
    struct Case {
        std::optional<double> bid, ask, last;
        double want_bid, want_ask;
        bool bid_est, ask_est;
    };
    // The estimate lies 3 % away from the known price from 1.00 upwards and 7.5 % below that: an
    // ask of 2.00 gives a bid of 1.94, while a bid of 0.50 gives an ask of 0.5375. With only a
    // last price of 0.80, both sides are set around it, at 0.74 and 0.86.
    const Case cases[] = {
        {std::nullopt, 2.00, std::nullopt, 1.94, 2.00, true, false},
        {0.50, std::nullopt, std::nullopt, 0.50, 0.5375, false, true},
        {std::nullopt, std::nullopt, 0.80, 0.74, 0.86, true, true},
        {1.00, std::nullopt, std::nullopt, 1.00, 1.03, false, true},
        {std::nullopt, 1.00, std::nullopt, 0.97, 1.00, true, false},
        {0.99, std::nullopt, std::nullopt, 0.99, 0.99 * 1.075, false, true},
        {0.0, 2.00, std::nullopt, 1.94, 2.00, true, false},  // a zero bid is missing
    };
    for (const Case& c : cases) {
        const auto row = build_one(cell(100, c.bid, c.ask, c.last));
        // Stops the test here if a side is missing, since the next lines read both values.
        ASSERT_TRUE(row.bid && row.ask);
        EXPECT_NEAR(*row.bid, c.want_bid, 1e-12);
        EXPECT_NEAR(*row.ask, c.want_ask, 1e-12);
        EXPECT_EQ(row.bid_estimated, c.bid_est);
        EXPECT_EQ(row.ask_estimated, c.ask_est);
    }
    // A negative bid is used as it is; the ask estimated from it never goes below it.
    const auto negative = build_one(cell(100, -0.10, std::nullopt));
    // Unlike a zero bid, a negative one is not treated as missing. The 7.5 % rule alone would put
    // the ask at -0.1075, below the bid; 0.0 is expected instead.
    EXPECT_EQ(negative.bid, -0.10);
    EXPECT_EQ(negative.ask, 0.0);
    EXPECT_TRUE(negative.ask_estimated);

    RowBuildSettings off;
    off.estimate_missing = false;
    // With estimates off, the zero bid still comes out as missing, and the last price of 0.8 is
    // not used to fill either side.
    const auto plain = build_one(cell(100, 0.0, std::nullopt, 0.8, std::nullopt), off);
    EXPECT_FALSE(plain.bid);
    EXPECT_FALSE(plain.ask);
    EXPECT_FALSE(plain.implied_volatility);
    EXPECT_FALSE(plain.bid_estimated || plain.ask_estimated || plain.iv_estimated);
}

TEST(ChainRowBuilder, ModelMarkOnlyFromPositiveInputs)
{
    RowBuildSettings with_spot;
    with_spot.underlying_price = 100.0;
    // There is no bid, ask or last price, so the model price is the only source for a quote. 365
    // days make T exactly 1.0, which keeps the comparison below simple.
    const auto priced = build_one(cell(100, std::nullopt, std::nullopt, std::nullopt, 0.2), with_spot, 365);
    BsmInputs in;
    in.S = 100;
    in.K = 100;
    in.T = 1.0;
    // Has to equal the rate the builder uses by default, or the two model prices differ.
    in.r = 0.045;
    in.sigma = 0.2;
    const double model = bsm_price(in);
    ASSERT_TRUE(priced.bid && priced.ask);
    // The model price is well above 1.00, so the 3 % distance applies on both sides.
    EXPECT_NEAR(*priced.bid, model * 0.97, 1e-12);
    EXPECT_NEAR(*priced.ask, model * 1.03, 1e-12);
    ASSERT_TRUE(priced.greeks);

    // A negative volatility, no spot or dte 0: no fake quote of 0.0 and no greeks.
    const auto negative_vol = build_one(cell(100, std::nullopt, std::nullopt, std::nullopt, -0.2), with_spot);
    EXPECT_FALSE(negative_vol.bid || negative_vol.ask);
    EXPECT_FALSE(negative_vol.bid_estimated || negative_vol.ask_estimated);
    // The row keeps the volatility as it was sent; it is only not used for a price or greeks.
    EXPECT_EQ(negative_vol.implied_volatility, -0.2);
    EXPECT_FALSE(negative_vol.greeks);
    EXPECT_FALSE(build_one(cell(100, std::nullopt, std::nullopt), RowBuildSettings{}).bid);
    const auto today = build_one(cell(100, std::nullopt, std::nullopt), with_spot, 0);
    EXPECT_FALSE(today.bid || today.greeks);
}

TEST(ChainRowBuilder, VolatilityEstimatesFromTheSameTable)
{
    auto estimate_with = [](std::vector<double> vols) {
        std::vector<quote::OptionRow> rows;
        // The row to be estimated has the lowest strike, so it is at index 0 after sorting. The
        // others only supply volatilities.
        rows.push_back(cell(100, 1.0, 1.1, std::nullopt, std::nullopt));
        for (double v : vols) {
            rows.push_back(cell(110, 1.0, 1.1, std::nullopt, v));
        }
        // The value 0.33 is not among the volatilities passed in, so a result of 0.33 can only
        // come from this function.
        ChainRowBuilder builder({}, [] { return std::optional<double>(0.33); });
        builder.add_expiration("2026-04-17", 30, calls_only(rows));
        const auto out = builder.take_sorted_rows();
        return out.at(0);
    };
    // Sorted, the four are 0.20, 0.30, 0.40 and 0.50, and index 2 is taken: an even count gives
    // the upper middle, not the mean of 0.35.
    const auto upper_middle = estimate_with({0.50, 0.20, 0.40, 0.30});
    EXPECT_EQ(upper_middle.implied_volatility, 0.40);
    EXPECT_TRUE(upper_middle.iv_estimated);
    // Estimates are held between 0.05 and 2.5: a median of 3.1 comes down to 2.5, and one of 0.01
    // goes up to 0.05.
    EXPECT_EQ(estimate_with({3.1}).implied_volatility, 2.5);
    EXPECT_EQ(estimate_with({0.01}).implied_volatility, 0.05);
    EXPECT_EQ(estimate_with({}).implied_volatility, 0.33);  // realized volatility
    // Puts never borrow from calls.
    quote::OptionChain chain;
    chain.calls = {cell(100, 1.0, 1.1, std::nullopt, 0.25)};
    chain.puts = {cell(100, 1.0, 1.1, std::nullopt, std::nullopt)};
    ChainRowBuilder builder({}, [] { return std::optional<double>(); });
    builder.add_expiration("2026-04-17", 30, chain);
    // Calls sort before puts within an expiration, so index 1 is the put. With no realized
    // volatility it stays without one, although a call of the same strike has 0.25.
    const auto rows = builder.take_sorted_rows();
    EXPECT_FALSE(rows.at(1).implied_volatility);
    EXPECT_FALSE(rows.at(1).iv_estimated);
}

// The service sends 1.0000000000000003e-05 for a contract without a volatility. Taken as it
// is, a near-the-money call gets delta 1.0, gamma 0 and vega 0; it is estimated instead, and it
// is no sample for the estimate of the other rows.
TEST(ChainRowBuilder, PlaceholderVolatilityIsEstimatedLikeAMissingOne)
{
    const double placeholder = 1.0000000000000003e-05;
    RowBuildSettings with_spot;
    with_spot.underlying_price = 100.0;
    auto build = [&](std::vector<quote::OptionRow> rows, RowBuildSettings settings) {
        ChainRowBuilder builder(settings, [] { return std::optional<double>(0.33); });
        builder.add_expiration("2026-04-17", 30, calls_only(std::move(rows)));
        // Read in a statement of its own: arguments of one call are evaluated in no fixed order,
        // so inside make_pair the rows could be taken first.
        const ChainLoadStats counts = builder.counts();
        return std::make_pair(builder.take_sorted_rows(), counts);
    };

    // Placeholders beside quoted volatilities 0.20, 0.30, 0.40: the median of those three.
    const auto [rows, counts] =
        build({cell(100, 1.0, 1.1, std::nullopt, placeholder), cell(105, 1.0, 1.1, std::nullopt, 0.20),
               cell(110, 1.0, 1.1, std::nullopt, placeholder), cell(115, 1.0, 1.1, std::nullopt, 0.30),
               cell(120, 1.0, 1.1, std::nullopt, 0.40)},
              with_spot);
    const OptionChainRow& atm = rows.at(0);
    // Had the two placeholders counted as samples, the middle of the five values would be 0.20.
    // The 0.30 shows that they were left out.
    EXPECT_EQ(atm.implied_volatility, 0.30);
    EXPECT_TRUE(atm.iv_estimated);
    ASSERT_TRUE(atm.greeks);
    // Spot and strike are both 100, so a delta near one half is expected. The bounds are wide on
    // purpose: they tell a usable volatility from the placeholder, not one model result from
    // another.
    EXPECT_GT(atm.greeks->delta, 0.45);
    EXPECT_LT(atm.greeks->delta, 0.65);
    EXPECT_GT(atm.greeks->gamma, 0.01);
    EXPECT_GT(atm.greeks->vega, 0.05);
    EXPECT_EQ(rows.at(2).implied_volatility, 0.30);
    EXPECT_EQ(counts.iv_estimated_rows, 2);

    // A table of placeholders only: the realized volatility, as for missing ones.
    const auto [only, only_counts] = build({cell(100, 1.0, 1.1, std::nullopt, placeholder)}, with_spot);
    EXPECT_EQ(only.at(0).implied_volatility, 0.33);
    EXPECT_TRUE(only.at(0).iv_estimated);

    // Without estimates the row has no volatility and so no greeks.
    RowBuildSettings no_estimates = with_spot;
    no_estimates.estimate_missing = false;
    const auto [bare, bare_counts] = build({cell(100, 1.0, 1.1, std::nullopt, placeholder)}, no_estimates);
    EXPECT_FALSE(bare.at(0).implied_volatility);
    EXPECT_FALSE(bare.at(0).greeks);
    EXPECT_EQ(bare_counts.greeks_rows, 0);

    // 0.001 is the smallest volatility taken as quoted.
    const auto [edge, edge_counts] = build({cell(100, 1.0, 1.1, std::nullopt, 0.001)}, with_spot);
    // The lower limit of 0.05 holds for estimates only; a quoted volatility is not raised to it.
    EXPECT_EQ(edge.at(0).implied_volatility, 0.001);
    EXPECT_FALSE(edge.at(0).iv_estimated);
}

TEST(ChainRowBuilder, RealizedVolatilityIsAskedOncePerLoadEvenWhenItFails)
{
    int asked = 0;
    // Answers with nothing, which is the case most easily asked again: an empty answer has to be
    // remembered as an answer.
    ChainRowBuilder builder({}, [&asked] {
        ++asked;
        return std::optional<double>();
    });
    for (int e = 0; e < 5; ++e) {
        std::vector<quote::OptionRow> rows;
        for (int i = 0; i < 50; ++i) {
            // No row of a table has a volatility, so none can be borrowed and each of the 250 rows
            // needs the realized one.
            rows.push_back(cell(100 + i, 1.0, 1.1, std::nullopt, std::nullopt));
        }
        builder.add_expiration("2026-05-" + std::to_string(10 + e), 40 + e, calls_only(rows));
    }
    EXPECT_EQ(asked, 1);
    // "Known" means that there is a value, not that the question was asked.
    EXPECT_FALSE(builder.realized_vol_known());
    EXPECT_EQ(builder.counts().iv_estimated_rows, 0);
}

TEST(ChainRowBuilder, GreeksRowsCountsAndOrder)
{
    RowBuildSettings settings;
    settings.underlying_price = 100.0;
    ChainRowBuilder builder(settings, [] { return std::optional<double>(); });
    quote::OptionChain late;
    // Covers three cases in one table: a plain row, one without a strike, and one whose missing
    // bid is estimated from the ask. It is also out of strike order.
    late.calls = {cell(110, 1.0, 1.1), cell(std::nullopt, 1.0, 1.1), cell(90, std::nullopt, 1.1)};
    late.puts = {cell(95, 1.0, 1.1)};
    quote::OptionChain early;
    early.puts = {cell(105, 1.0, 1.1), cell(100, 1.0, 1.1)};
    early.calls = {cell(100, 1.0, 1.1)};
    // The later expiration is added first, so the order checked below has to come from the sort.
    builder.add_expiration("2026-06-19", 60, late);
    builder.add_expiration("2026-05-15", 25, early);
    const auto counts = builder.counts();
    EXPECT_EQ(counts.rows_total, 7);
    EXPECT_EQ(counts.rows_calls, 4);
    EXPECT_EQ(counts.rows_puts, 3);
    EXPECT_EQ(counts.bid_estimated_rows, 1);
    EXPECT_EQ(counts.greeks_rows, 6);  // the row without a strike has none
    const auto rows = builder.take_sorted_rows();
    std::vector<std::string> order;
    for (const auto& r : rows) {
        // Joins the sort keys into one word for each row, with "-" for a missing strike.
        order.push_back(r.expiration + r.type + (r.strike ? std::to_string(static_cast<int>(*r.strike)) : "-"));
    }
    // Rows are ordered by expiration, then calls before puts, then rising strike, and a missing
    // strike comes first.
    EXPECT_EQ(order, std::vector<std::string>({"2026-05-15C100", "2026-05-15P100", "2026-05-15P105", "2026-06-19C-",
                                               "2026-06-19C90", "2026-06-19C110", "2026-06-19P95"}));
    const Json dict = rows[0].to_dict();
    std::vector<std::string> keys;
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        keys.push_back(it.key());
    }
    // The order of the keys is checked as well as their names, so inserting a field in the middle
    // of to_dict() breaks this test.
    EXPECT_EQ(keys, std::vector<std::string>({"contractSymbol", "type", "expiration", "dte", "strike", "lastPrice",
                                              "bid", "ask", "volume", "openInterest", "impliedVolatility", "inTheMoney",
                                              "bid_estimated", "ask_estimated", "iv_estimated", "delta", "gamma",
                                              "theta", "vega"}));
    EXPECT_EQ(dict["volume"], 12);
    // Going through the dictionary and back must lose nothing that the comparison of rows looks
    // at.
    EXPECT_EQ(OptionChainRow::from_dict(dict), rows[0]);
}

// Expirations built side by side ask for the realized volatility once: the first that needs it
// asks, the others wait for its answer and use it.
TEST(ChainRowBuilder, RowsMadeOnSeveralThreadsAskTheRealizedVolatilityOnce)
{
    // Atomic because the function below may be entered from several threads, and a second call has
    // to be counted reliably.
    std::atomic<int> asked{0};
    ChainRowBuilder builder({}, [&asked] {
        ++asked;
        // Keeps the first question open long enough for the other threads to arrive while it is
        // unanswered. Without the pause they might run one after another and never have to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::optional<double>(0.42);
    });
    constexpr int kThreads = 4;
    // Sized up front, so the vector doesn't move its elements while threads write to them. Each
    // thread has an element of its own and needs no lock.
    std::vector<ExpirationRows> made(kThreads);
    {
        // The inner block matters: a jthread joins when it is destroyed, so the results are read
        // only after all four threads have finished.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&builder, &made, i] {
                made[static_cast<std::size_t>(i)] =
                    builder.rows_of("2026-05-1" + std::to_string(i), 20 + i,
                                    calls_only({cell(100, 1.0, 1.1, std::nullopt, std::nullopt)}));
            });
        }
    }
    EXPECT_EQ(asked.load(), 1);
    for (ExpirationRows& rows : made) {
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].implied_volatility, 0.42);
        EXPECT_EQ(rows.counts.iv_estimated_rows, 1);
        // The rows are moved out here, so the checks on them have to come first.
        builder.add(std::move(rows));
    }
    // One row from each thread makes four. The builder's totals grow in add; rows_of returns its
    // counts with the rows and leaves the totals alone, or the sum would be eight.
    EXPECT_EQ(builder.counts().rows_total, kThreads);
    EXPECT_EQ(builder.realized_vol(), 0.42);
}
