/*
 * Checks how a chain's rows are sampled, how the sample is turned into a quality score with its
 * label and text, and how provider names are shortened. Rows are JSON objects: sample_chain_rows
 * picks evenly spread positions, and summarize_chain_quality measures the sampled rows, adds the
 * load statistics if given, and returns percentages, a score, a label and a detail sentence. The
 * tests share no state; the worked examples start from complete rows and spoil chosen fields, so
 * each expected percentage can be counted by hand.
 */
#include <gtest/gtest.h>

#include "option_chain/chain_quality_sample.h"

using namespace option_chain;

namespace {

// A row with nothing estimated, greeks present and liquidity well above the light limits, so a
// test has to spoil only the field it is about. With bid 1.96 and ask 2.04 the spread is 0.08 on a
// mid of 2.00, or 4 %.
Json quote_row(const std::string& expiration, double bid, double ask)
{
    return Json{{"expiration", expiration},
                {"bid", bid},
                {"ask", ask},
                {"delta", 0.5},
                {"gamma", 0.01},
                {"theta", -0.01},
                {"vega", 0.1},
                {"volume", 100},
                {"openInterest", 500},
                {"bid_estimated", false},
                {"ask_estimated", false},
                {"iv_estimated", false}};
}

// Each row carries its own index, which lets positions() tell which rows were picked.
std::vector<Json> numbered(int n)
{
    std::vector<Json> rows;
    for (int i = 0; i < n; ++i) {
        rows.push_back(Json{{"i", i}});
    }
    return rows;
}

// Reads the index back from the picked rows, so it works only on rows that have an "i".
std::vector<int> positions(const std::vector<Json>& rows, int limit)
{
    std::vector<int> out;
    for (std::size_t pos : sample_chain_rows(rows, limit)) {
        out.push_back(rows[pos]["i"].get<int>());
    }
    return out;
}

}  // namespace

TEST(ChainSample, EvenlySpreadPositions)
{
    // The step is 10 / 4 = 2.5, giving 0, 2.5, 5 and 7.5, and the fraction is cut off.
    EXPECT_EQ(positions(numbered(10), 4), std::vector<int>({0, 2, 5, 7}));
    EXPECT_EQ(positions(numbered(5), 240), std::vector<int>({0, 1, 2, 3, 4}));
    // A limit of 0 means no sampling here: all the rows are returned, as when there are fewer rows
    // than the limit.
    EXPECT_EQ(positions(numbered(5), 0), std::vector<int>({0, 1, 2, 3, 4}));

    const auto p241 = positions(numbered(241), 240);
    ASSERT_EQ(p241.size(), 240u);
    // The step is a little over 1, so the last pick is 239.996 cut to 239. The final row, number
    // 240, is not reached.
    EXPECT_EQ(p241.back(), 239);
    const auto p480 = positions(numbered(480), 240);
    ASSERT_EQ(p480.size(), 240u);
    EXPECT_EQ(p480[1], 2);
    EXPECT_EQ(p480.back(), 478);
    // Repeated addition of 250/240 stays just under 50.0 at the 49th step.
    const auto p250 = positions(numbered(250), 240);
    // Multiplying 48 by 250/240 would give 50, so this value changes if the positions are no
    // longer found by adding up the step.
    EXPECT_EQ(p250[48], 49);

    // Non-mappings are never sampled; a limit below one samples the first mapping only.
    std::vector<Json> mixed = {Json(3), Json{{"i", 1}}, Json{{"i", 2}}};
    // The positions refer to the list as passed in, non-mappings included, so they can be used as
    // indexes into it directly.
    EXPECT_EQ(sample_chain_rows(mixed, 240), std::vector<std::size_t>({1, 2}));
    const auto one = summarize_chain_quality(mixed, Json(), -3);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->rows_sampled, 1);
    // The total counts the non-mapping too, although it can't be sampled.
    EXPECT_EQ(one->rows_total, 3);
}

// Without a single mapping there is no summary at all, rather than one full of zeros, so callers
// have to check before they read it.
TEST(ChainSample, NothingWithoutMappings)
{
    EXPECT_FALSE(summarize_chain_quality(std::vector<Json>{}));
    EXPECT_FALSE(summarize_chain_quality(std::vector<Json>{Json(1), Json("x")}));
}

TEST(ChainSample, WorkedExampleVeryGood)
{
    std::vector<Json> rows;
    for (int i = 0; i < 1000; ++i) {
        // The months run from 01 to 08 in turn, and the sampling step of 1000 / 240 is not a whole
        // number, so the sample still meets all eight.
        rows.push_back(quote_row("2026-0" + std::to_string(1 + i % 8) + "-20", 1.96, 2.04));
    }
    const auto s = summarize_chain_quality(rows);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rows_sampled, 240);
    EXPECT_EQ(s->rows_total, 1000);
    EXPECT_EQ(s->expirations_seen, 8);
    EXPECT_NEAR(*s->median_spread_pct, 4.0, 1e-9);
    EXPECT_EQ(s->score, 87);
    EXPECT_EQ(s->quality, "Very Good");
    EXPECT_EQ(s->level, "good");
    EXPECT_EQ(s->detail, "Top issue: Median bid/ask spread 4.0% of mid. Sampled 240 of 1000 chain rows across 8 "
                         "expiration(s). Real bid/ask coverage 100%. Greeks coverage 100%.");
    // No statistics were passed, so the ratio is absent and not 0.
    EXPECT_FALSE(s->chain_fail_ratio);
}

TEST(ChainSample, WorkedExampleWithSeveralIssues)
{
    std::vector<Json> rows;
    // The groups of n are chosen so that each measure can be counted out of 20: rows 1 to 4 have
    // an estimated bid, 5 and 6 a zero bid, 7 to 12 a low volume, 13 to 15 an estimated
    // volatility, and 19 and 20 no ask.
    for (int n = 1; n <= 20; ++n) {
        Json r = {{"expiration", "2026-03-20"}, {"bid", 1.0}, {"ask", 1.1}, {"volume", 100}, {"openInterest", 500}};
        if (n <= 4) {
            r["bid_estimated"] = true;
        }
        if (n == 5 || n == 6) {
            r["bid"] = 0.0;
        }
        if (n >= 19) {
            r.erase("ask");
        }
        if (n >= 7 && n <= 12) {
            r["volume"] = 2;
        }
        if (n >= 13 && n <= 15) {
            r["iv_estimated"] = true;
        }
        // A delta alone is enough for a row to count as covered by greeks: 16 of 20 give 80 %.
        if (n <= 16) {
            r["delta"] = 0.4;
        }
        rows.push_back(r);
    }
    // The text entry raises the total to 21 but is not sampled, so the percentages below still
    // divide by 20.
    rows.insert(rows.begin() + 7, Json("not a row"));
    const Json stats = {{"exp_total", 8}, {"exp_chain_fail", 1}};
    const auto s = summarize_chain_quality(rows, stats);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rows_sampled, 20);
    EXPECT_EQ(s->rows_total, 21);
    // Of 20 rows, 4 with an estimated bid and 2 without an ask drop out, leaving 14. The two zero
    // bids still count as real quotes.
    EXPECT_DOUBLE_EQ(s->real_quote_coverage_pct, 70.0);
    EXPECT_DOUBLE_EQ(s->estimated_quote_pct, 20.0);
    EXPECT_DOUBLE_EQ(s->iv_estimated_pct, 15.0);
    EXPECT_DOUBLE_EQ(s->greeks_coverage_pct, 80.0);
    EXPECT_DOUBLE_EQ(s->low_liquidity_pct, 30.0);
    EXPECT_DOUBLE_EQ(s->zero_bid_pct, 10.0);
    // The two zero-bid rows have a spread of 200 %, but as a small minority they don't move the
    // median from 0.1 / 1.05.
    EXPECT_NEAR(*s->median_spread_pct, 0.1 / 1.05 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(*s->chain_fail_ratio, 0.125);
    EXPECT_EQ(s->score, 29);
    EXPECT_EQ(s->quality, "Poor");
    EXPECT_EQ(s->level, "bad");
    // The ratio 0.125 is printed as 12%, not 13%. The estimated volatilities and the light rows
    // are measured above but get no sentence here.
    EXPECT_EQ(s->detail, "Top issue: Expiration fetch failures 12% of requested chains. Estimated bid/ask on 20% of "
                         "sampled rows. Zero-bid rows 10%. Sampled 20 of 21 chain rows across 1 expiration(s). Real "
                         "bid/ask coverage 70%. Median bid/ask spread 9.5% of mid. Greeks coverage 80%.");
}

TEST(ChainSample, EdgeMeasures)
{
    // A zero bid adds a 200 % spread; a crossed quote adds 0; a zero mid adds none but still quotes.
    const auto zero_bid = summarize_chain_quality({Json{{"bid", 0}, {"ask", 0.5}}});
    // The spread is taken relative to the mid: 0.5 / 0.25 = 2, or 200 %.
    EXPECT_DOUBLE_EQ(*zero_bid->median_spread_pct, 200.0);
    EXPECT_DOUBLE_EQ(zero_bid->zero_bid_pct, 100.0);
    EXPECT_DOUBLE_EQ(*summarize_chain_quality({Json{{"bid", 1.2}, {"ask", 1.0}}})->median_spread_pct, 0.0);
    const auto no_mid = summarize_chain_quality({Json{{"bid", 0}, {"ask", 0}}});
    EXPECT_FALSE(no_mid->median_spread_pct);
    EXPECT_DOUBLE_EQ(no_mid->real_quote_coverage_pct, 100.0);

    // Median of an even count takes the upper middle.
    std::vector<Json> four;
    for (double spread : {2.0, 4.0, 6.0, 8.0}) {
        // Spreads a quote evenly around a mid of 1.0: for 6 % the bid is 0.97 and the ask 1.03.
        // Sorted, the four spreads have 6 at index 2, the upper of the two middle ones.
        const double half = spread / 200.0;
        four.push_back(Json{{"bid", 1.0 - half}, {"ask", 1.0 + half}});
    }
    EXPECT_NEAR(*summarize_chain_quality(four)->median_spread_pct, 6.0, 1e-9);

    // Light liquidity thresholds; missing values never make a row light.
    auto light = [](Json fields) { return summarize_chain_quality({fields})->low_liquidity_pct > 0; };
    // A volume under 5 or an open interest under 50 makes a row light; 5 and 50 themselves don't.
    // With a single row the share is either 0 or 100 %, so testing for above 0 is enough.
    EXPECT_TRUE(light({{"volume", 4}}));
    EXPECT_FALSE(light({{"volume", 5}, {"openInterest", 50}}));
    EXPECT_TRUE(light({{"openInterest", 49}}));
    EXPECT_FALSE(light({{"x", 1}}));
    EXPECT_FALSE(light({{"volume", "12.5"}}));  // not a whole number: no value

    // Failure ratio from the statistics.
    auto ratio = [](Json stats) { return summarize_chain_quality({Json{{"x", 1}}}, stats)->chain_fail_ratio; };
    // Nine failures out of four are capped at 1.0. A total of zero, a negative count or statistics
    // that are not an object give no ratio.
    EXPECT_DOUBLE_EQ(*ratio({{"exp_total", 4}, {"exp_chain_fail", 9}}), 1.0);
    EXPECT_FALSE(ratio({{"exp_total", 0}, {"exp_chain_fail", 1}}));
    EXPECT_FALSE(ratio({{"exp_total", 4}, {"exp_chain_fail", -1}}));
    EXPECT_FALSE(ratio(Json::array({1, 2})));
}

// Greeks worked out from the service's placeholder volatility (1e-05) are degenerate (delta 1.0,
// gamma 0, vega 0): such rows are not covered. Text cells are read as numbers.
TEST(ChainSample, PlaceholderVolatilityRowsAreNotGreeksCoverage)
{
    std::vector<Json> rows;
    for (int i = 0; i < 4; ++i) {
        Json row = quote_row("2026-03-20", 1.96, 2.04);
        // All four rows have the same greeks from quote_row; only the volatility beside them
        // decides that the first two don't count.
        row["impliedVolatility"] = i < 2 ? Json(1.0000000000000003e-05) : Json(0.25);
        rows.push_back(row);
    }
    const auto s = summarize_chain_quality(rows);
    EXPECT_DOUBLE_EQ(s->greeks_coverage_pct, 50.0);
    EXPECT_TRUE(s->detail.contains(QStringLiteral("Greeks coverage 50%."))) << s->detail.toStdString();

    // The first row now counts, while the second stays a placeholder although it is sent as text:
    // 3 of 4 rows are covered.
    rows[0]["impliedVolatility"] = "0.3";  // a quoted volatility sent as text
    rows[1]["impliedVolatility"] = "1e-05";
    EXPECT_DOUBLE_EQ(summarize_chain_quality(rows)->greeks_coverage_pct, 75.0);

    Json text_quote = quote_row("2026-03-20", 0, 0);
    // The surrounding spaces must not keep the price from being read.
    text_quote["bid"] = " 1.96 ";
    text_quote["ask"] = "2.04";
    EXPECT_DOUBLE_EQ(summarize_chain_quality({text_quote})->real_quote_coverage_pct, 100.0);
}

TEST(ChainSample, CoverageAndExpirationScoring)
{
    // Nine quote rows of ten: 90 % coverage is not below 90.
    std::vector<Json> rows;
    for (int i = 0; i < 9; ++i) {
        rows.push_back(quote_row("2026-03-20", 1.96, 2.04));
    }
    // This row has no bid or ask, but a delta and enough liquidity, so the quote coverage is what
    // it lowers.
    rows.push_back(Json{{"expiration", "2026-04-17"}, {"delta", 0.3}, {"volume", 100}, {"openInterest", 500}});
    const auto s = summarize_chain_quality(rows);
    // Only the real-quote coverage (90 % ≥ 75) — no penalty; 2 expirations change nothing.
    EXPECT_EQ(s->score, 84);

    // One expiration instead of two, with the same quotes, is expected to score 80, four points
    // less than the rows above.
    std::vector<Json> one_exp(5, quote_row("2026-03-20", 1.96, 2.04));
    EXPECT_EQ(summarize_chain_quality(one_exp)->score, 80);
}

TEST(ChainSample, GatesDecideTheLabelAboveTheScore)
{
    // Estimated IV on 20 % of rows (−4) over six expirations (+3): 83, "Good" through the good gate.
    std::vector<Json> rows;
    for (int i = 0; i < 10; ++i) {
        // The months 01 to 06 in turn give the six expirations that earn the three points.
        Json r = quote_row("2026-0" + std::to_string(1 + i % 6) + "-20", 1.96, 2.04);
        r["iv_estimated"] = i < 2;
        rows.push_back(r);
    }
    const auto good = summarize_chain_quality(rows);
    EXPECT_EQ(good->score, 83);
    EXPECT_EQ(good->quality, "Good");

    // Score 80 with a failing good gate (greeks under 55 %): "OK".
    std::vector<Json> few_greeks;
    for (int i = 0; i < 10; ++i) {
        Json r = quote_row("2026-0" + std::to_string(1 + i % 6) + "-20", 1.96, 2.04);
        if (i < 5) {
            // All four are removed, because a remaining delta would still count the row as
            // covered.
            for (const char* g : {"delta", "gamma", "theta", "vega"}) {
                r.erase(g);
            }
        }
        few_greeks.push_back(r);
    }
    const auto ok = summarize_chain_quality(few_greeks);
    // greeks 50 %: −4 −6 = 77 +3 = 77; 50 is not below 50.
    EXPECT_EQ(ok->score, 77);
    EXPECT_EQ(ok->quality, "OK");
    EXPECT_EQ(ok->level, "ok");
}

TEST(ProviderLabels, FromRowsAndCompact)
{
    EXPECT_EQ(provider_label_from_rows({}), "");
    EXPECT_EQ(provider_label_from_rows({Json(1), Json("yfinance")}), "");
    // An empty _data_source falls through to provider_source. When both are filled, as in the next
    // check, _data_source wins.
    EXPECT_EQ(provider_label_from_rows({Json{{"_data_source", ""}, {"provider_source", "Robinhood"}}}), "Robinhood");
    EXPECT_EQ(provider_label_from_rows({Json{{"_data_source", "robinhood"}, {"provider_source", "yfinance"}}}),
              "Robinhood");
    // The two spellings differ only in a space and capitals, so they are one source and not a mix.
    EXPECT_EQ(provider_label_from_rows({Json{{"_data_source", "yfinance"}}, Json{{"provider_source", " YFinance"}}}),
              "yfinance");
    EXPECT_EQ(provider_label_from_rows({Json{{"_data_source", "robinhood"}}, Json{{"_data_source", "yfinance"}}}),
              "Mixed feeds");
    EXPECT_EQ(provider_label_from_rows({Json{{"_data_source", "a"}}, Json{{"_data_source", "b"}}}), "Mixed feeds");
    // A name without a display form of its own is trimmed and put in lower case.
    EXPECT_EQ(provider_label_from_rows({Json{{"provider_source", "  Polygon "}}}), "polygon");

    EXPECT_EQ(compact_provider_label(" ROBINHOOD "), "Robinhood");
    EXPECT_EQ(compact_provider_label("YFINANCE"), "yfinance");
    // The word "fallback" and the provider's name are found anywhere in the text, and the rest of
    // it is dropped.
    EXPECT_EQ(compact_provider_label("x Fallback via YFinance!"), "yfinance fallback");
    EXPECT_EQ(compact_provider_label(" Robinhood fallback "), "Robinhood fallback");
    EXPECT_EQ(compact_provider_label("Mixed feeds"), "Mixed feeds");
    EXPECT_EQ(compact_provider_label("   "), "");
    EXPECT_EQ(compact_provider_label(QString()), "");
}
