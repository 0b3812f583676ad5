/*
 * Pins the numeric contract of the option pricing code: Black-Scholes-Merton prices and greeks,
 * realized volatility from daily closes, and the small value coercions. The pricing tests combine
 * fixed reference numbers with identities that hold for other inputs, so a formula error and a
 * scaling error show up separately. The volatility tests call the calculation on plain vectors
 * first, then go through a fake quote client to check the request made and the result when it
 * fails. Every test builds its own data, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "option_chain/bsm_pricing.h"
#include "option_chain/chain_values.h"
#include "support/fake_quote_client.h"

using namespace option_chain;

namespace {

// Six adjacent doubles convert silently if swapped, so keep the order S, K, T, r, q, sigma. T is
// in years, and r, q and sigma are fractions: 0.05 means 5 %.
BsmInputs inputs(double S, double K, double T, double r, double q, double sigma, bool is_call)
{
    BsmInputs in;
    in.S = S;
    in.K = K;
    in.T = T;
    in.r = r;
    in.q = q;
    in.sigma = sigma;
    in.is_call = is_call;
    return in;
}

}  // namespace

TEST(BsmPricing, AtTheMoneyOneYearMatchesReferenceValues)
{
    // By hand: d1 = (0.05 + 0.2 * 0.2 / 2) / 0.2 = 0.35, and the normal distribution at 0.35 is
    // 0.636831, the call's delta.
    const auto call = inputs(100, 100, 1, 0.05, 0.0, 0.2, true);
    const auto put = inputs(100, 100, 1, 0.05, 0.0, 0.2, false);
    EXPECT_NEAR(bsm_price(call), 10.450584, 1e-6);
    EXPECT_NEAR(bsm_price(put), 5.573526, 1e-6);
    const Greeks gc = bsm_greeks(call);
    const Greeks gp = bsm_greeks(put);
    EXPECT_NEAR(gc.delta, 0.636831, 1e-6);
    EXPECT_NEAR(gp.delta, -0.363169, 1e-6);
    EXPECT_NEAR(gc.gamma, 0.018762, 1e-6);
    EXPECT_NEAR(gp.gamma, 0.018762, 1e-6);
    // Vega is per percentage point of volatility: the textbook 37.524 divided by 100. Theta below
    // is per calendar day: about -6.414 a year divided by 365 gives -0.017573.
    EXPECT_NEAR(gc.vega, 0.375240, 1e-6);
    EXPECT_NEAR(gc.theta, -0.017573, 1e-6);
    EXPECT_NEAR(gp.theta, -0.004542, 1e-6);
}

TEST(BsmPricing, DividendYieldExample)
{
    const auto call = inputs(100, 90, 0.5, 0.045, 0.02, 0.3, true);
    const auto put = inputs(100, 90, 0.5, 0.045, 0.02, 0.3, false);
    EXPECT_NEAR(bsm_price(call), 14.584200, 1e-6);
    EXPECT_NEAR(bsm_price(put), 3.576828, 1e-6);
    EXPECT_NEAR(bsm_greeks(call).delta, 0.738485, 1e-6);
    EXPECT_NEAR(bsm_greeks(put).delta, -0.251564, 1e-6);
    EXPECT_NEAR(bsm_greeks(call).gamma, 0.014959, 1e-6);
    EXPECT_NEAR(bsm_greeks(call).vega, 0.224380, 1e-6);
}

TEST(BsmPricing, PutCallParityHoldsAcrossStrikesRatesAndYields)
{
    struct Case {
        double S, K, T, r, q, sigma;
    };
    const Case cases[] = {
        {100, 100, 1, 0.05, 0.0, 0.2},     {100, 90, 0.5, 0.045, 0.02, 0.3},       {50, 80, 0.1, 0.01, 0.0, 0.6},
        {250, 200, 2.0, 0.03, 0.04, 0.15}, {10, 10.5, 1.0 / 365, 0.045, 0.0, 1.2},
    };
    for (const Case& c : cases) {
        const double call = bsm_price(inputs(c.S, c.K, c.T, c.r, c.q, c.sigma, true));
        const double put = bsm_price(inputs(c.S, c.K, c.T, c.r, c.q, c.sigma, false));
        // Volatility cancels out of call minus put, so the expected gap needs no pricing call. For
        // the fourth case it is 250 * exp(-0.08) - 200 * exp(-0.06), about 42.43.
        const double forward_gap = c.S * std::exp(-c.q * c.T) - c.K * std::exp(-c.r * c.T);
        EXPECT_NEAR(call - put, forward_gap, 1e-9) << c.S << " " << c.K;
        // The deltas of a call and a put differ by the dividend discount.
        const Greeks gc = bsm_greeks(inputs(c.S, c.K, c.T, c.r, c.q, c.sigma, true));
        const Greeks gp = bsm_greeks(inputs(c.S, c.K, c.T, c.r, c.q, c.sigma, false));
        EXPECT_NEAR(gc.delta - gp.delta, std::exp(-c.q * c.T), 1e-12);
    }
}

TEST(BsmPricing, NonPositiveInputsPriceZeroAndGreeksFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils one input. NaN is the subtle one: it compares false with everything, so a
    // test for sigma <= 0 alone would let it through.
    const BsmInputs bad[] = {
        inputs(0, 100, 1, 0.05, 0, 0.2, true),    inputs(100, 0, 1, 0.05, 0, 0.2, true),
        inputs(100, 100, 0, 0.05, 0, 0.2, true),  inputs(100, 100, 1, 0.05, 0, 0, false),
        inputs(100, 100, 1, 0.05, 0, -0.3, true), inputs(-5, 100, 1, 0.05, 0, 0.2, false),
        inputs(100, 100, 1, 0.05, 0, nan, true),
    };
    for (const auto& in : bad) {
        EXPECT_EQ(bsm_price(in), 0.0);
        try {
            bsm_greeks(in);
            // Reached only if no exception was thrown. The failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "greeks accepted invalid inputs";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid inputs for greeks");
        }
    }
}

TEST(BsmPricing, NormalDistribution)
{
    EXPECT_DOUBLE_EQ(norm_cdf(0.0), 0.5);
    EXPECT_DOUBLE_EQ(norm_pdf(0.0), 0.3989422804014327);
    EXPECT_NEAR(norm_cdf(1.959963984540054), 0.975, 1e-12);
    EXPECT_NEAR(norm_cdf(-1.0) + norm_cdf(1.0), 1.0, 1e-15);
}

TEST(RealizedVol, NeedsTwentyPositiveClosesAndClamps)
{
    std::vector<double> closes;
    for (int i = 0; i < 19; ++i) {
        closes.push_back(100.0 + (i % 2));
    }
    EXPECT_FALSE(realized_vol_from_closes(closes));
    // The twentieth close is the boundary: the same series gave no value one close earlier.
    closes.push_back(100.0);
    ASSERT_TRUE(realized_vol_from_closes(closes));

    // Flat prices: zero volatility, clamped up to the floor.
    EXPECT_DOUBLE_EQ(*realized_vol_from_closes(std::vector<double>(25, 50.0)), 0.05);

    // Wild swings clamp at the ceiling.
    std::vector<double> wild;
    // Each step is a log return of about 2.3 up or down, which annualizes to far more than the
    // ceiling of 2.5.
    for (int i = 0; i < 30; ++i) {
        wild.push_back(i % 2 ? 10.0 : 100.0);
    }
    EXPECT_DOUBLE_EQ(*realized_vol_from_closes(wild), 2.5);
}

TEST(RealizedVol, DropsZeroAndMissingClosesAndSpansTheGap)
{
    // Alternating +1 % / -1 % log steps: a known sample deviation.
    std::vector<double> clean;
    double price = 100.0;
    // 21 closes give 20 returns, ten up and ten down; the price computed in the last pass is never
    // stored.
    for (int i = 0; i < 21; ++i) {
        clean.push_back(price);
        price *= std::exp(i % 2 ? -0.01 : 0.01);
    }
    std::vector<double> gappy = clean;
    gappy.insert(gappy.begin() + 5, 0.0);
    // Index 9 counts the zero already inserted, so the NaN lands between clean[7] and clean[8].
    gappy.insert(gappy.begin() + 9, std::numeric_limits<double>::quiet_NaN());
    const auto a = realized_vol_from_closes(clean);
    const auto b = realized_vol_from_closes(gappy);
    ASSERT_TRUE(a && b);
    // Dropping the bad cells must restore the clean series exactly. Its volatility, about 0.163,
    // lies inside the clamp range, so neither limit can hide a difference.
    EXPECT_DOUBLE_EQ(*a, *b);
    // 20 returns of ±0.01, mean 0: stdev = 0.01 * sqrt(20/19).
    EXPECT_NEAR(*a, 0.01 * std::sqrt(20.0 / 19.0) * std::sqrt(252.0), 1e-12);

    // 19 positive closes among zeros are too few.
    std::vector<double> sparse(19, 10.0);
    // The vector now has 24 entries, so a check on its raw length would wrongly pass.
    sparse.insert(sparse.end(), 5, 0.0);
    EXPECT_FALSE(realized_vol_from_closes(sparse));
}

TEST(RealizedVol, AsksForSixtyDaysOfDailyBarsAndFailsQuietly)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i) {
        closes.push_back(100.0 + (i % 3));
    }
    fake->set_history("SPY", test_support::make_daily_history("SPY", QDate(2025, 3, 14), closes));
    EXPECT_TRUE(realized_vol_annualized(*fake, "SPY"));
    const auto calls = test_support::call_texts(*fake);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "history SPY 60d 1d");

    // A failed request must come back as an empty result, since an escaping exception would fail
    // this test.
    fake->set_failure(test_support::FakeQuoteClient::Op::History, "*", "boom");
    EXPECT_FALSE(realized_vol_annualized(*fake, "SPY"));
}

TEST(ChainValues, CoercionsAndExpirationTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(finite_or_none(std::nullopt));
    EXPECT_FALSE(finite_or_none(nan));
    EXPECT_FALSE(finite_or_none(inf));
    EXPECT_FALSE(finite_or_none(-inf));
    EXPECT_EQ(finite_or_none(3.5), 3.5);

    // Rounding goes toward zero; floor would turn -7.9 into -8. Values too large for an integer
    // must be refused before the cast, which is undefined for them in C++.
    EXPECT_EQ(truncated_or_none(7.9), 7);
    EXPECT_EQ(truncated_or_none(-7.9), -7);
    EXPECT_FALSE(truncated_or_none(nan));
    EXPECT_FALSE(truncated_or_none(inf));
    EXPECT_FALSE(truncated_or_none(1e30));

    EXPECT_EQ(parse_expiration("2025-01-17"), QDate(2025, 1, 17));
    EXPECT_EQ(parse_expiration("2025-1-7"), QDate(2025, 1, 7));
    // The shape is right but the day does not exist. Single-digit months and days are accepted,
    // while surrounding text and two-digit years are not.
    EXPECT_FALSE(parse_expiration("2025-02-30"));
    EXPECT_FALSE(parse_expiration("2025-01-17 00:00"));
    EXPECT_FALSE(parse_expiration(" 2025-01-17"));
    EXPECT_FALSE(parse_expiration("25-01-17"));
    EXPECT_FALSE(parse_expiration(""));

    EXPECT_TRUE(is_missing(std::nullopt));
    EXPECT_TRUE(is_missing(0.0));
    EXPECT_FALSE(is_missing(0.05));
    // Only an absent value or exactly zero counts as missing. NaN passes as present, so it has to
    // go through finite_or_none first where it should count as absent.
    EXPECT_FALSE(is_missing(nan));
    EXPECT_FALSE(is_missing(-1.0));

    EXPECT_EQ(clamp_value(3.0, 0.05, 2.5), 2.5);
    EXPECT_EQ(clamp_value(0.01, 0.05, 2.5), 0.05);
    // Comparisons with NaN are false, so this result hangs on the order of operands inside
    // clamp_value; a rewrite must still return the upper bound.
    EXPECT_EQ(clamp_value(nan, 0.05, 2.5), 2.5);
    EXPECT_EQ(clamp_value(0.3, 0.05, 2.5), 0.3);
}
