/*
 * Runs the fetch behind a shared entry against a fake quote client and checks the payload it puts
 * together: a snapshot, the last seven daily closes, the day's 5-minute closes, a spot price and a
 * company name. Daily bars feed the snapshot and the short series, and the spot price prefers
 * intraday closes over daily ones. The two kinds of failure are kept apart: a failed history
 * request reaches the caller as an exception, while failed name lookups just leave the name empty.
 */
#include "market/share_entry_market_payload.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "support/fake_quote_client.h"

using market::ShareEntryMarketPayload;

namespace {

using Op = test_support::FakeQuoteClient::Op;
const double kNan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> ramp(int n, double start = 100.0, double step = 1.0)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(start + step * i);
    }
    return v;
}

// The daily bars end on the day the 5-minute bars start, at 9:30 New York time. An empty vector
// stands for an answer without bars, which is not the same as a failed request. No name is set up,
// so a test that needs one adds it.
std::shared_ptr<test_support::FakeQuoteClient> client_with(const std::vector<double>& daily,
                                                           const std::vector<double>& intraday)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_history_for_interval("ABC", "1d", test_support::make_daily_history("ABC", QDate(2025, 2, 28), daily));
    fake->set_history_for_interval(
        "ABC", "5m",
        test_support::make_intraday_history(
            "ABC", QDateTime(QDate(2025, 2, 28), QTime(9, 30), QTimeZone("America/New_York")), 5, intraday));
    return fake;
}

}  // namespace

TEST(ShareEntryMarketPayload, FullFetch)
{
    // 252 bars run from 100 to 351, enough for the 200-bar average; the last seven are 345 to 351.
    // The last intraday close, 352.25, differs from the quick quote's 352.0 and 351.0, so the spot
    // check shows which source was used.
    auto fake = client_with(ramp(252), {350.0, 351.5, 352.25});
    fake->set_fast_quote("ABC", test_support::make_fast_quote("ABC", 352.0, 351.0, "ABC Corp"));

    const ShareEntryMarketPayload p = market::fetch_share_entry_market_payload(" abc ", fake.get());
    EXPECT_EQ(p.symbol, QStringLiteral("ABC"));
    EXPECT_EQ(p.company_name, QStringLiteral("ABC Corp"));
    EXPECT_EQ(p.snapshot["symbol"], "ABC");
    EXPECT_EQ(p.snapshot["as_of"], "2025-02-28");
    EXPECT_EQ(p.snapshot["last_close"], 351.0);
    EXPECT_EQ(p.snapshot["ma_regime"], "bullish");
    EXPECT_FALSE(p.snapshot["ma200"].is_null());
    ASSERT_EQ(p.daily7_close.size(), 7u);
    EXPECT_EQ(p.daily7_close.front(), 345.0);
    EXPECT_EQ(p.daily7_close.back(), 351.0);
    EXPECT_EQ(p.daily7_xs.back().date(), QDate(2025, 2, 28));
    EXPECT_EQ(p.intraday_close.size(), 3u);
    EXPECT_EQ(p.spot, 352.25);  // the last 5-minute close, not the last daily close

    // The quick quote already gave a name, so no company information request follows. The order of
    // the requests is part of the check.
    EXPECT_EQ(test_support::call_texts(*fake),
              (std::vector<std::string>{"history ABC 1y 1d", "history ABC 1d 5m", "fast_quote ABC"}));
}

TEST(ShareEntryMarketPayload, ShortSeriesAndMissingPieces)
{
    // Five daily bars, no intraday bars (before the open), no quick-quote name.
    auto fake = client_with({10, 11, 12, 13, 14}, {});
    // The empty short name is passed over in favour of the long one.
    fake->set_company_info("ABC", {{"shortName", ""}, {"longName", "ABC Long Name"}});
    const ShareEntryMarketPayload p = market::fetch_share_entry_market_payload("ABC", fake.get());
    // With fewer than seven bars the series is simply shorter; it is not padded.
    EXPECT_EQ(p.daily7_close, (std::vector<double>{10, 11, 12, 13, 14}));
    EXPECT_TRUE(p.intraday_xs.empty());
    EXPECT_EQ(p.spot, 14.0);
    EXPECT_EQ(p.company_name, QStringLiteral("ABC Long Name"));
    EXPECT_TRUE(p.snapshot["ma20"].is_null());
}

TEST(ShareEntryMarketPayload, MissingLastCloseTakesTheLastNumber)
{
    // The search for a number goes backwards within the intraday closes first, so 20.5 wins over
    // the daily 12.
    auto fake = client_with({10, 11, 12, kNan}, {20.0, 20.5, kNan});
    EXPECT_EQ(market::fetch_share_entry_market_payload("ABC", fake.get()).spot, 20.5);

    auto daily_only = client_with({10, 11, 12, kNan}, {});
    const auto p = market::fetch_share_entry_market_payload("ABC", daily_only.get());
    EXPECT_EQ(p.spot, 12.0);
    EXPECT_TRUE(std::isnan(p.daily7_close.back()));  // the series keeps one entry per bar
}

TEST(ShareEntryMarketPayload, EmptySeriesGiveTheSymbolOnlySnapshotAndNoSpot)
{
    auto fake = client_with({}, {});
    // Both sources of the name fail, yet the fetch must still return a payload.
    fake->set_failure(Op::FastQuote, "*", "down");
    fake->set_failure(Op::CompanyInfo, "*", "down");
    const auto p = market::fetch_share_entry_market_payload("ABC", fake.get());
    // No as_of key is expected, unlike the result of the snapshot builder for an empty close list.
    EXPECT_EQ(p.snapshot, Json({{"symbol", "ABC"}}));
    EXPECT_FALSE(p.spot);
    EXPECT_TRUE(p.company_name.isEmpty());
    EXPECT_TRUE(p.daily7_xs.empty());
}

TEST(ShareEntryMarketPayload, BlankSymbolMakesNoRequestAndFailedHistoryThrows)
{
    auto fake = client_with(ramp(30), {});
    const auto blank = market::fetch_share_entry_market_payload("   ", fake.get());
    EXPECT_TRUE(blank.symbol.isEmpty());
    EXPECT_TRUE(blank.snapshot.empty());
    // This has to come before the failing fetch below, which records calls on the same client.
    EXPECT_TRUE(fake->calls().empty());

    fake->set_failure(Op::History, "ABC", "HTTP 500 from the quote service");
    try {
        market::fetch_share_entry_market_payload("ABC", fake.get());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message of the failed request must arrive unchanged.
        EXPECT_STREQ(e.what(), "HTTP 500 from the quote service");
    }
}
