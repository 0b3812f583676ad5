/*
 * Checks the display texts built for a company and the fetch that gathers them into one
 * CompanyInfo. The table-driven tests pass quote records as Json straight to the text builders,
 * with missing, null, textual and non-finite values among them. The fetch tests script a
 * FakeQuoteClient, run market::fetch_company_info_best_effort against it and compare the whole
 * record. They then read the client's call counts to see what was asked. Failing sources have to
 * show as "n/a" texts, not as an exception.
 */
#include "market/company_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fake_quote_client.h"

using market::CompanyInfo;

namespace {

using Op = test_support::FakeQuoteClient::Op;

// A missing label prints as "none", so a label that is present but empty would still fail a
// comparison with "none".
std::string text_or_none(const std::optional<QString>& s)
{
    return s ? s->toStdString() : std::string("none");
}

}  // namespace

// The price decides whether there is a line at all: a change without a price gives "Spot: n/a". A
// null or NaN regularMarketPrice gives way to currentPrice, which may also be text such as "101".
// Zero keeps its sign, so -0.0 prints as -0.00 and 0.0 as +0.00.
TEST(CompanyInfoLines, SpotLine)
{
    struct Case {
        Json info;
        const char* expected;
    };
    const Case cases[] = {
        {{{"regularMarketPrice", 187.4}, {"regularMarketChange", 1.234}, {"regularMarketChangePercent", 0.66}},
         "Spot: 187.40 (+1.23 +0.66%)"},
        {{{"regularMarketPrice", 187.4}, {"regularMarketChange", 1.234}}, "Spot: 187.40 (+1.23)"},
        {{{"regularMarketPrice", 187.4}, {"regularMarketChangePercent", 0.66}}, "Spot: 187.40 (+0.66%)"},
        {{{"regularMarketPrice", 187.4}}, "Spot: 187.40"},
        {{{"regularMarketPrice", 187.4}, {"regularMarketChange", -0.0}}, "Spot: 187.40 (-0.00)"},
        {{{"regularMarketPrice", 187.4}, {"regularMarketChange", 0.0}}, "Spot: 187.40 (+0.00)"},
        {{{"regularMarketPrice", 10}, {"regularMarketChange", -2.5}, {"regularMarketChangePercent", -20}},
         "Spot: 10.00 (-2.50 -20.00%)"},
        {{{"regularMarketChange", 1.0}}, "Spot: n/a"},
        {{{"regularMarketPrice", nullptr}, {"currentPrice", "101"}}, "Spot: 101.00"},
        {{{"regularMarketPrice", "nan"}, {"currentPrice", 99.5}}, "Spot: 99.50"},
        {{{"regularMarketPrice", "abc"}}, "Spot: n/a"},
        {Json::object(), "Spot: n/a"},
        {Json::array({1}), "Spot: n/a"},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the dumped record is what tells the
        // failing case from the others.
        EXPECT_EQ(market::select_display_spot_text(c.info).toStdString(), c.expected) << c.info.dump();
    }
}

// Ties count upward: 100, 100 and 100 is Bullish. Bearish takes the price below the 50-day average
// and that average below the 200-day one, as in 90 < 95 < 100. A mixed order such as 105, 95, 100
// is Neutral, while a missing average gives "n/a" because the order cannot be judged.
TEST(CompanyInfoLines, TrendLine)
{
    struct Case {
        Json info;
        const char* expected;
    };
    const Case cases[] = {
        {{{"regularMarketPrice", 100}, {"fiftyDayAverage", 100}, {"twoHundredDayAverage", 100}}, "Trend: Bullish"},
        {{{"regularMarketPrice", 90}, {"fiftyDayAverage", 95}, {"twoHundredDayAverage", 100}}, "Trend: Bearish"},
        {{{"regularMarketPrice", 105}, {"fiftyDayAverage", 95}, {"twoHundredDayAverage", 100}}, "Trend: Neutral"},
        {{{"regularMarketPrice", 105}, {"fiftyDayAverage", 95}}, "Trend: n/a"},
        {{{"currentPrice", 101}, {"fiftyDayAverage", 100}, {"twoHundredDayAverage", 90}}, "Trend: Bullish"},
        {Json::object(), "Trend: n/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(market::select_display_trend_text(c.info).toStdString(), c.expected) << c.info.dump();
    }
}

// Upper bounds belong to the better label: 4.5 is still Sell and 4.51 is Strong Sell. Words match
// whatever their case, outer spaces or use of hyphen and underscore. The word "none" and an empty
// word both yield no label.
TEST(CompanyInfoLines, ConsensusLabelFromMeanOrWord)
{
    struct Case {
        Json mean;
        Json key;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1.5, nullptr, "Strong Buy"},
        {2.5, nullptr, "Buy"},
        {3.5, nullptr, "Hold"},
        {4.5, nullptr, "Sell"},
        {4.51, nullptr, "Strong Sell"},
        {"2.1", nullptr, "Buy"},
        {4.8, "buy", "Strong Sell"},  // the mean wins over the word
        {nullptr, "Moderate-Buy", "Buy"},
        {nullptr, "market perform", "Hold"},
        {nullptr, " STRONG_BUY ", "Strong Buy"},
        {nullptr, "strong-sell", "Strong Sell"},
        {nullptr, "none", "none"},
        {nullptr, "", "none"},
        {"abc", "underweight", "Sell"},  // an unreadable mean is no mean
        {nan, "hold", "Hold"},           // NaN is no mean either, not "Strong Sell"
        {"nan", nullptr, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_or_none(market::normalize_consensus_label(c.mean, c.key)), c.expected)
            << c.mean.dump() << " " << c.key.dump();
    }
}

// The ratings count is an addition to the label and cannot stand alone, so five opinions without a
// usable label still give "n/a". Zero or unreadable counts drop the brackets, and a fraction is
// cut, not rounded: "12.9" shows 12.
TEST(CompanyInfoLines, ConsensusLineWithRatingsCount)
{
    struct Case {
        Json info;
        const char* expected;
    };
    const Case cases[] = {
        {{{"recommendationKey", "buy"}, {"numberOfAnalystOpinions", 23}}, "Consensus: Buy (23 ratings)"},
        {{{"recommendationMean", 3.0}, {"numberOfAnalystOpinions", 0}}, "Consensus: Hold"},
        {{{"recommendationMean", 3.0}, {"numberOfAnalystOpinions", 1}}, "Consensus: Hold (1 ratings)"},
        {{{"recommendationMean", 3.0}, {"numberOfAnalystOpinions", "12.9"}}, "Consensus: Hold (12 ratings)"},
        {{{"recommendationMean", 3.0}, {"numberOfAnalystOpinions", "many"}}, "Consensus: Hold"},
        {{{"recommendationKey", "none"}, {"numberOfAnalystOpinions", 5}}, "Consensus: n/a"},
        {Json::object(), "Consensus: n/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(market::select_display_consensus_text(c.info).toStdString(), c.expected) << c.info.dump();
    }
}

TEST(CompanyInfoLines, CompanyNameAndNumbers)
{
    // A name of blanks counts as missing, so the search moves on to shortName.
    EXPECT_EQ(market::select_display_company_name({{"longName", "  "}, {"shortName", "Sample Industries"}}, "X"),
              QStringLiteral("Sample Industries"));
    // With no name in the record the symbol itself serves, trimmed and upper-cased.
    EXPECT_EQ(market::select_display_company_name(Json::object(), QStringLiteral(" abc ")), QStringLiteral("ABC"));
    EXPECT_EQ(market::select_display_company_name({{"displayName", 0}, {"name", "Named"}}, "X"),
              QStringLiteral("Named"));

    EXPECT_FALSE(market::info_float(""));
    EXPECT_FALSE(market::info_float("nan"));
    EXPECT_FALSE(market::info_float("abc"));
    EXPECT_FALSE(market::info_float(nullptr));
    // Comparing an optional with a plain number fails when the optional is empty. The zero case
    // below therefore also proves that a real 0 is not taken for a missing value.
    EXPECT_EQ(market::info_float("1e3"), 1000.0);
    EXPECT_EQ(market::info_float(0), 0.0);
    EXPECT_EQ(market::info_float(" 2.5 "), 2.5);
    // Infinity passes although NaN is refused, so a caller that needs a finite number has to test
    // for that itself.
    EXPECT_TRUE(std::isinf(*market::info_float("inf")));
}

// The symbol goes into the address twice, once in the path and once in the query, and has to be
// percent-encoded in both. The hyphen and the dot stay as they are.
TEST(CompanyInfoLines, ProfileAddressEncodesTheSymbol)
{
    EXPECT_EQ(market::yahoo_profile_url("ABC-B"),
              QStringLiteral("https://finance.yahoo.com/quote/ABC-B/profile?p=ABC-B"));
    EXPECT_EQ(market::yahoo_profile_url("BRK.B"),
              QStringLiteral("https://finance.yahoo.com/quote/BRK.B/profile?p=BRK.B"));
    // Nothing of the symbol can leave the path or the query, nor break out of an attribute.
    EXPECT_EQ(market::yahoo_profile_url("A/B?x=1&\"y\"#z"),
              QStringLiteral(
                  "https://finance.yahoo.com/quote/A%2FB%3Fx%3D1%26%22y%22%23z/profile?p=A%2FB%3Fx%3D1%26%22y%22%23z"));
}

// Two future earnings dates compete here, and the earlier one, 2099-06-01 from the calendar, wins
// over the 2100 timestamp. Both lie far ahead so that the run date does not matter. The mean of
// 2.0 lies between 1.5 and 2.5, hence Buy.
TEST(CompanyInfoFetch, FullRecordAsksEachThingOnce)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_company_info("AAPL", {{"longName", "Apple Inc."},
                                    {"regularMarketPrice", 187.4},
                                    {"regularMarketChange", 1.234},
                                    {"regularMarketChangePercent", 0.66},
                                    {"fiftyDayAverage", 180.0},
                                    {"twoHundredDayAverage", 170.0},
                                    {"recommendationMean", 2.0},
                                    {"numberOfAnalystOpinions", 40},
                                    {"earningsTimestamp", 4102444800LL}});  // 2100-01-01
    fake->set_earnings_calendar("AAPL", {{"Earnings Date", Json::array({"2099-06-01"})}});

    const CompanyInfo info = market::fetch_company_info_best_effort("AAPL", fake.get());
    EXPECT_EQ(info, (CompanyInfo{"AAPL", "Apple Inc.", "Spot: 187.40 (+1.23 +0.66%)", "Earnings: 2099-06-01",
                                 "Consensus: Buy (40 ratings)", "Trend: Bullish",
                                 "https://finance.yahoo.com/quote/AAPL/profile?p=AAPL"}));
    EXPECT_FALSE(market::is_fallback_company_info(info));
    // market::extract_earnings_datetimes reads the company record too, so asking for it again for
    // the earnings text would make this count 2.
    EXPECT_EQ(fake->call_count(Op::CompanyInfo), 1);
    EXPECT_EQ(fake->call_count(Op::EarningsCalendar), 1);
    EXPECT_EQ(fake->call_count(Op::EarningsDates), 1);
}

// The symbol and the address keep the caller's spelling "zzz"; the name alone is upper-cased. The
// result has to equal the record built without a client, so a total failure leaves no partial data
// behind.
TEST(CompanyInfoFetch, UnreachableServiceGivesTheFallbackRecord)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    for (Op op : {Op::CompanyInfo, Op::EarningsCalendar, Op::EarningsDates}) {
        fake->set_failure(op, "*", "Could not connect");
    }
    const CompanyInfo info = market::fetch_company_info_best_effort("zzz", fake.get());
    EXPECT_EQ(info, (CompanyInfo{"zzz", "ZZZ", "Spot: n/a", "Earnings: n/a", "Consensus: n/a", "Trend: n/a",
                                 "https://finance.yahoo.com/quote/zzz/profile?p=zzz"}));
    EXPECT_TRUE(market::is_fallback_company_info(info));
    EXPECT_EQ(info, market::fallback_company_info("zzz"));
}

// Blanks have to be recognised before the client is touched, which the empty call log proves.
TEST(CompanyInfoFetch, BlankSymbolMakesNoRequest)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    const CompanyInfo info = market::fetch_company_info_best_effort("   ", fake.get());
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_TRUE(market::is_fallback_company_info(info));
}
