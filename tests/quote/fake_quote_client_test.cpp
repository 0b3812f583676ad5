/*
 * Checks the fake quote client that other tests rely on, and the value types that quote clients
 * return. The fake is filled with a history and a quote, installed as the default client for the
 * scope, and then asked through quote::default_client(), so the replacement is covered as well.
 * The remaining tests build their values directly and need no client.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_quote_client.h"
#include "quote/quote_client.h"

using test_support::FakeQuoteClient;

TEST(FakeQuoteClient, AnswersSetDataAndFailsUnknownSymbols)
{
    auto fake = std::make_shared<FakeQuoteClient>();
    fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2024, 3, 15), {1, 2, 3, 4, 5, 6, 7}));
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 171.5, 170.0, "Apple Inc."));
    test_support::ScopedDefaultQuoteClient scope(fake);

    auto client = quote::default_client();
    auto all = client->history("AAPL", quote::HistoryRequest::by_period("1y"));
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 7u);
    EXPECT_EQ(all->bars.back().time.date(), QDate(2024, 3, 15));
    // Seven weekdays back from Friday 15 March: 1 and 2 fall on the 7th and 8th, 3 to 7 on the
    // 11th to 15th, which is why the 14th holds 6 below.
    EXPECT_EQ(all->bars.front().time.date(), QDate(2024, 3, 7));  // weekend skipped
    EXPECT_EQ(all->closes().back(), 7.0);
    EXPECT_EQ(all->bars.back().time.timeZone().id(), QByteArray("America/New_York"));

    // End is exclusive: the range of one day holds that day's bar only.
    auto day = client->history("AAPL", quote::HistoryRequest::by_range(QDate(2024, 3, 14), QDate(2024, 3, 15)));
    ASSERT_TRUE(day.ok());
    ASSERT_EQ(day->size(), 1u);
    EXPECT_EQ(day->closes()[0], 6.0);
    auto saturday = client->history("AAPL", quote::HistoryRequest::by_range(QDate(2024, 3, 16), QDate(2024, 3, 17)));
    ASSERT_TRUE(saturday.ok());
    EXPECT_TRUE(saturday->empty());

    auto q = client->fast_quote("AAPL");
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->get("shortName"), "Apple Inc.");
    EXPECT_EQ(q->get("last_price"), 171.5);
    EXPECT_TRUE(q->get("nothing").is_null());

    auto missing = client->history("MSFT", quote::HistoryRequest::by_period("1d"));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());
    // The year, the single day, the Saturday and the unknown MSFT make four: a call that fails is
    // counted too.
    EXPECT_EQ(fake->call_count(FakeQuoteClient::Op::History), 4);

    // The failure set for "*" wins over the AAPL quote that answered a moment ago.
    fake->set_failure(FakeQuoteClient::Op::FastQuote, "*", "boom");
    EXPECT_EQ(client->fast_quote("AAPL").error(), "boom");
}

TEST(QuoteValues, HistoryColumnsAndOptionRowMapping)
{
    quote::PriceHistory h = test_support::make_daily_history("X", QDate(2024, 1, 5), {10, 11});
    EXPECT_TRUE(quote::PriceHistory::has_column("Close"));
    EXPECT_FALSE(quote::PriceHistory::has_column("Adj Close"));
    EXPECT_TRUE(h.column("Nope").empty());
    // Closes of 10 and 11 come with opens of 10 and 10: the second open equals the close before
    // it.
    EXPECT_EQ(h.column("Open"), (std::vector<double>{10, 10}));

    quote::OptionRow row;
    row.contract_symbol = "AAPL220301C00150000";
    row.strike = 150.0;
    row.bid = 1.5;
    Json j = row.to_json();
    EXPECT_EQ(j["contractSymbol"], "AAPL220301C00150000");
    EXPECT_EQ(j["strike"], 150.0);
    EXPECT_TRUE(j["ask"].is_null());
    EXPECT_TRUE(j["inTheMoney"].is_null());
}

TEST(QuoteValues, FailureAlwaysCarriesText)
{
    auto r = quote::Result<int>::failure("");
    // Even an empty reason has to come out as some text, so a message shown to the user is not
    // blank.
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.value_or(3), 3);
}
