/*
 * Checks symbol lookup, live snapshots and option leg marks against an in-memory quote client,
 * which is installed as the default before each test. A test first gives the fake the data for its
 * ticker, then calls the function and compares the result; whatever was not supplied acts as data
 * the service does not have. The fake also records its calls, which lets some tests show that bad
 * input is turned away before a request goes out. Clearing that record just before the call in
 * question is what makes such a check meaningful.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "support/fake_quote_client.h"
#include "kestrava/refresh/market_data.h"

using kestrava::lookup_symbol_context;
using kestrava::option_leg_mark_snapshot;
using kestrava::refresh_live_snapshot;
using test_support::FakeQuoteClient;
using Op = test_support::FakeQuoteClient::Op;

namespace {

// Each value is computed from the first and not by adding up steps, so rounding errors do not pile
// up over a long series.
std::vector<double> rising_closes(int count, double first, double step)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i) {
        closes.push_back(first + step * i);
    }
    return closes;
}

// Keeps a shared pointer to the fake, so a test can go on adding data and reading calls while the
// fake serves as the default client.
class MarketDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<FakeQuoteClient>();
        scope = std::make_unique<test_support::ScopedDefaultQuoteClient>(fake);
    }
    void TearDown() override { scope.reset(); }

    // A year of daily closes ending at 150.0, and the next earnings far ahead.
    void add_history(const std::string& symbol)
    {
        // 252 closes have 251 steps between them, so 99.8 + 251 x (50.2 / 251) ends at 150.0. That
        // last close is what the tests see as the previous close, within rounding.
        fake->set_history(
            symbol, test_support::make_daily_history(symbol, QDate(2025, 6, 13), rising_closes(252, 99.8, 50.2 / 251)));
        fake->set_earnings_calendar(symbol, Json{{"Earnings Date", Json::array({"2099-01-30"})}});
    }

    std::shared_ptr<FakeQuoteClient> fake;
    std::unique_ptr<test_support::ScopedDefaultQuoteClient> scope;
};

// Strike and entry price are taken as Json and not as double, so a test can pass null or text to
// build an incomplete leg.
Json leg(const char* side, const char* right, Json strike, const char* expiration, Json entry_price)
{
    return Json{{"side", side},         {"contracts", 1},           {"right", right},
                {"strike", strike},     {"expiration", expiration}, {"entry_price", entry_price},
                {"exit_price", nullptr}};
}

}  // namespace

TEST_F(MarketDataTest, KnownSymbolGivesNamePricesAndSnapshotWithEarnings)
{
    add_history("AAPL");
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 151.25, 150.0, "Apple Inc."));

    // The blanks and lower case are deliberate: the result must carry the cleaned ticker, and the
    // data is stored under that form.
    const auto result = lookup_symbol_context(QStringLiteral("  aapl "));
    EXPECT_TRUE(result.ok()) << result.error_text.toStdString();
    EXPECT_EQ(result.symbol, "AAPL");
    EXPECT_EQ(result.company_name, "Apple Inc.");
    EXPECT_EQ(result.spot_price, 151.25);
    ASSERT_TRUE(result.previous_close.has_value());
    EXPECT_NEAR(*result.previous_close, 150.0, 1e-9);

    const Json& snap = result.entry_snapshot;
    EXPECT_EQ(snap.at("symbol"), "AAPL");
    EXPECT_EQ(snap.at("company_name"), "Apple Inc.");
    EXPECT_EQ(snap.at("spot_price"), 151.25);
    EXPECT_NEAR(snap.at("previous_close").get<double>(), 150.0, 1e-9);
    EXPECT_EQ(snap.at("earnings_date"), "2099-01-30");
    EXPECT_EQ(snap.at("earnings_text"), "Earnings: 2099-01-30");
    EXPECT_TRUE(snap.contains("ma200"));
    // The market snapshot's keys first, ours after the earnings keys.
    std::vector<std::string> keys;
    // Walks the keys in stored order, which means something because Json keeps the order of
    // insertion. With sorted keys neither the first key nor the last three would be fixed this
    // way.
    for (auto it = snap.begin(); it != snap.end(); ++it) {
        keys.push_back(it.key());
    }
    // Guards the step back of three from the end, which would be undefined on a shorter list.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(keys.front(), "symbol");
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"company_name", "spot_price", "previous_close"}));
}

TEST_F(MarketDataTest, UnknownSymbolFailsWithItsText)
{
    // Nothing was set for this ticker, so neither a price nor a name can be found. The message
    // shows it in upper case.
    const auto result = lookup_symbol_context(QStringLiteral("zzzz"));
    EXPECT_EQ(result.error_text, "Could not load market data for ZZZZ.");
    EXPECT_EQ(result.symbol, "ZZZZ");
    EXPECT_FALSE(result.spot_price.has_value());
    EXPECT_FALSE(result.previous_close.has_value());
    EXPECT_TRUE(result.entry_snapshot.empty());
    EXPECT_TRUE(result.company_name.isEmpty());

    // A name found without any price is kept.
    fake->set_company_info("DELIST", Json{{"longName", "Delisted Holdings Corp."}});
    const auto named = lookup_symbol_context(QStringLiteral("delist"));
    EXPECT_EQ(named.error_text, "Could not load market data for DELIST.");
    EXPECT_EQ(named.company_name, "Delisted Holdings Corp.");

    // A null string, an empty one and one of blanks are treated alike: a message, no symbol and no
    // request.
    for (const QString& blank : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
        fake->clear_calls();
        const auto empty = lookup_symbol_context(blank);
        EXPECT_EQ(empty.error_text, "Enter a ticker symbol.");
        EXPECT_TRUE(empty.symbol.isEmpty());
        EXPECT_TRUE(fake->calls().empty());
    }
}

TEST_F(MarketDataTest, WithoutALatestPriceTheLastCloseIsTheSpot)
{
    add_history("MSFT");
    const auto result = lookup_symbol_context(QStringLiteral("MSFT"));
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.spot_price && result.previous_close);
    // No quote was set, so the last close fills both fields. They are the same number and not two
    // neighbouring closes, so they can be compared exactly.
    EXPECT_EQ(*result.spot_price, *result.previous_close);
    EXPECT_EQ(result.entry_snapshot.at("spot_price"), result.entry_snapshot.at("previous_close"));

    // History unavailable but a current price: a success without previous close.
    fake->set_fast_quote("NOHIST", test_support::make_fast_quote("NOHIST", 12.5));
    const auto priced = lookup_symbol_context(QStringLiteral("NOHIST"));
    EXPECT_TRUE(priced.ok());
    EXPECT_EQ(priced.spot_price, 12.5);
    EXPECT_FALSE(priced.previous_close.has_value());
    EXPECT_EQ(priced.entry_snapshot.at("spot_price"), 12.5);
    // A missing previous close is left out of the entry snapshot and not stored as null. A failed
    // live snapshot does the opposite and carries the key with null.
    EXPECT_FALSE(priced.entry_snapshot.contains("previous_close"));
    EXPECT_TRUE(priced.entry_snapshot.contains("earnings_text"));
}

TEST_F(MarketDataTest, CompanyNameSources)
{
    fake->set_fast_quote("A", test_support::make_fast_quote("A", 1.0, std::nullopt, " Quick Name "));
    fake->set_company_info("A", Json{{"shortName", "Info Short"}});
    fake->set_company_info("B", Json{{"shortName", ""}, {"longName", "Long B"}});
    fake->set_company_info("C", Json::array({"not", "a", "mapping"}));
    fake->set_company_info("D", Json{{"shortName", "Short D"}, {"longName", "Long D"}});
    // The name in the quote wins over the company information and is trimmed, and the ticker is
    // cleaned as well.
    EXPECT_EQ(kestrava::company_name_for_symbol(" a "), "Quick Name");
    // An empty short name counts as missing, so the long one is used. When both are present, as
    // for D, the short one wins.
    EXPECT_EQ(kestrava::company_name_for_symbol("B"), "Long B");
    // Company information that is not an object gives an empty name and does not throw.
    EXPECT_EQ(kestrava::company_name_for_symbol("C"), "");
    EXPECT_EQ(kestrava::company_name_for_symbol("D"), "Short D");
    EXPECT_EQ(kestrava::company_name_for_symbol("E"), "");
    EXPECT_EQ(kestrava::company_name_for_symbol(""), "");
}

TEST_F(MarketDataTest, LiveSnapshotAlwaysCarriesTheBaseKeys)
{
    add_history("AAPL");
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 151.25, 150.0));
    const Json live = refresh_live_snapshot(QStringLiteral("AAPL"));
    // The quote was built without a name, yet the key is there with an empty string, so readers
    // can use it without checking first.
    EXPECT_EQ(live.at("company_name"), "");
    EXPECT_EQ(live.at("spot_price"), 151.25);
    EXPECT_TRUE(live.at("previous_close").is_number());
    EXPECT_FALSE(live.contains("error_text"));
    EXPECT_FALSE(live.contains("option_marks"));

    const Json failed = refresh_live_snapshot(QStringLiteral("ZZZZ"));
    // A failed refresh is returned as data: the base keys with empty or null values, and the
    // reason in error_text. The comparison covers the whole object, so an extra key would fail it
    // too.
    EXPECT_EQ(failed, (Json{{"company_name", ""},
                            {"spot_price", nullptr},
                            {"previous_close", nullptr},
                            {"error_text", "Could not load market data for ZZZZ."}}));
    const Json blank = refresh_live_snapshot(QStringLiteral(" "));
    // Blank input leaves no ticker to store, so the key is absent and not empty.
    EXPECT_FALSE(blank.contains("symbol"));
    EXPECT_EQ(blank.at("error_text"), "Enter a ticker symbol.");
}

TEST_F(MarketDataTest, RefreshWithoutAPriceIsAFailureNotASnapshot)
{
    add_history("AAPL");
    // There is history but no quote here, and that is enough, since the last close serves as the
    // spot price.
    EXPECT_NO_THROW(kestrava::require_live_snapshot(QStringLiteral("AAPL")));
    try {
        kestrava::require_live_snapshot(QStringLiteral("zzzz"));
        FAIL() << "no exception";
    } catch (const kestrava::LiveSnapshotUnavailable& error) {
        // The exception carries the same text that the plain lookup returns. Another exception
        // type would not be caught above and would fail the test.
        EXPECT_STREQ(error.what(), "Could not load market data for ZZZZ.");
    }
}

TEST_F(MarketDataTest, IncompleteLegsAreReportedWithoutRequests)
{
    // The cases are an expiration that is empty or blank, a strike that is null or not a number,
    // and a right that is empty or shortened to "c", which is not taken for "call".
    const Json legs[] = {
        leg("buy", "call", 100.0, "", 2.0),
        leg("buy", "call", 100.0, "   ", 2.0),
        leg("buy", "call", nullptr, "2099-01-15", 2.0),
        leg("buy", "call", "abc", "2099-01-15", 2.0),
        leg("buy", "", 100.0, "2099-01-15", 2.0),
        leg("buy", "c", 100.0, "2099-01-15", 2.0),
    };
    for (const Json& l : legs) {
        fake->clear_calls();
        EXPECT_EQ(option_leg_mark_snapshot("AAPL", l),
                  (Json{{"mark", nullptr},
                        {"source", "unavailable"},
                        {"detail", "Option leg is missing expiration, strike, or type."}}))
            << l.dump();
        // The leg is checked before the client is asked, so an incomplete leg costs no request.
        EXPECT_TRUE(fake->calls().empty()) << l.dump();
    }
    // The short form has no place for a reason and gives an empty optional.
    EXPECT_FALSE(kestrava::option_leg_live_mark("AAPL", legs[0]).has_value());
}

TEST_F(MarketDataTest, LiveSnapshotWithLegMarksFromQuotesAndEstimates)
{
    add_history("AAPL");
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 110.0, 108.0, "Apple Inc."));
    fake->set_expirations("AAPL", {"2099-01-15"});
    quote::OptionChain chain;
    chain.expiration = "2099-01-15";
    // The mark expected below is the middle of 1.0 and 1.5, which is 1.25, and not the 1.2 that
    // follows them.
    chain.puts.push_back(test_support::make_option_row("AAPL990115P00095000", 95.0, 1.0, 1.5, 1.2));
    fake->set_option_chain("AAPL", "2099-01-15", chain);

    const Json live = refresh_live_snapshot(QStringLiteral("AAPL"));
    // The estimate needs the spot at entry to find out how much of the premium was extrinsic.
    const Json entry = Json{{"spot_price", 102.0}};
    // Listed put, right in lower case: quoted mid.
    const Json put = option_leg_mark_snapshot("AAPL", leg("sell", "put", 95.0, "2099-01-15", 2.0), live, entry, true);
    EXPECT_EQ(put, (Json{{"mark", 1.25}, {"source", "quote"}, {"detail", "Live option quote"}}));
    // Unlisted call: estimated from the move 102 -> 110 (intrinsic 10 + extrinsic 3).
    const Json call = option_leg_mark_snapshot("AAPL", leg("buy", "call", 100.0, "2099-01-15", 5.0), live, entry, true);
    // At entry the 100 call had 102 - 100 = 2 of intrinsic value, so 3 of the 5 paid was
    // extrinsic. At 110 the intrinsic part is 10, and the 3 is added unchanged, giving 13.
    EXPECT_EQ(call, (Json{{"mark", 13.0}, {"source", "estimate"}, {"detail", "Estimated from underlying move"}}));
    // No quote and no entry premium: nothing.
    const Json none = option_leg_mark_snapshot("AAPL", leg("buy", "call", 100.0, "2099-01-15", nullptr), live, entry);
    // The leg itself is complete, so the detail stays empty and does not carry the text about
    // missing fields. Without a premium paid there is no extrinsic part to carry over.
    EXPECT_EQ(none, (Json{{"mark", nullptr}, {"source", "unavailable"}, {"detail", ""}}));

    // Without live lookups the option quote is still asked.
    fake->clear_calls();
    // Called without snapshots and with the right in upper case, which must find the same contract
    // as lower case.
    option_leg_mark_snapshot("AAPL", leg("sell", "PUT", 95.0, "2099-01-15", 2.0));
    // At least one chain request is required and not an exact number, which leaves the client free
    // to ask more than once.
    EXPECT_GE(fake->call_count(Op::OptionChain), 1);
    EXPECT_EQ(kestrava::option_leg_live_mark("AAPL", leg("sell", "put", 95.0, "2099-01-15", 2.0)), 1.25);
}
