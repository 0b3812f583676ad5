/*
 * Runs the options chain loader against a scripted quote client and checks the rows, statistics,
 * log text and number of requests that come back. The fixture points the log at a folder of its
 * own and gives QQQ a quick quote of 500.0; a test then scripts expirations, chains or failures
 * before it starts a load, since the fake answers from what it holds at that moment. The fake also
 * records the requests made, and a test that runs two loads clears that record in between when it
 * counts the second one alone. Dates are pinned, so day counts and horizons don't depend on the
 * clock.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>

#include "option_chain/chain_fetch.h"
#include "option_chain/chain_loader.h"
#include "option_chain/options_data_log.h"
#include "support/fake_quote_client.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

using namespace option_chain;
using test_support::FakeQuoteClient;

namespace {

// Day counts and horizons in these tests start here: 2026-03-20 is 18 days ahead and 2026-04-16 is
// 45.
const QDate TODAY(2026, 3, 2);

// Makes one row per strike in the order given, without sorting, so a test can pass strikes out of
// order and see the loader sort them. The contract symbol is the side's letter and the strike, so
// 500 among the calls gives "C500".
quote::OptionChain chain_of(std::vector<double> call_strikes, std::vector<double> put_strikes)
{
    quote::OptionChain chain;
    for (double k : call_strikes) {
        chain.calls.push_back(
            test_support::make_option_row(QStringLiteral("C%1").arg(k).toStdString(), k, 1.0, 1.1, 1.05));
    }
    for (double k : put_strikes) {
        chain.puts.push_back(
            test_support::make_option_row(QStringLiteral("P%1").arg(k).toStdString(), k, 1.0, 1.1, 1.05));
    }
    // With a volatility on each row the loader has nothing to estimate, which is why the walk test
    // can expect iv_est=0. A test that wants estimates has to reset the field itself.
    for (auto* table : {&chain.calls, &chain.puts}) {
        for (auto& row : *table) {
            row.implied_volatility = 0.25;
        }
    }
    return chain;
}

// Sets only the horizon and the date. The other options keep their defaults, and the log check for
// compute_greeks=True and estimate_missing=True relies on that.
ChainLoadOptions options_for(int days_ahead)
{
    ChainLoadOptions o;
    o.days_ahead = days_ahead;
    o.today = TODAY;
    return o;
}

// Logs of each test go to a data folder of its own.
class ChainLoaderTest : public ::testing::Test {
protected:
    // The environment is set before the log state is reset, and both come before a test's first
    // load, because log_text() looks for the log under this folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        env_.set("VANTRELAPP_DATA_DIR", dir_.path());
        env_.unset("VANTRELAPP_PORTABLE_DATA");
        // The walk test looks for a DEBUG line with the underlying spot, so the level has to let
        // that one through.
        env_.set(OPTIONS_DATA_LOG_LEVEL_ENV, "DEBUG");
        detail::reset_options_data_logging_for_tests();
        fake_ = std::make_shared<FakeQuoteClient>();
        fake_->set_fast_quote("QQQ", test_support::make_fast_quote("QQQ", 500.0));
    }
    // Runs before the members are destroyed, so the log state is reset while the folder still
    // exists.
    void TearDown() override { detail::reset_options_data_logging_for_tests(); }

    QString log_text() const { return QString::fromUtf8(read_text_file(dir_.path() + "/logs/options_data.log")); }

    // Members are destroyed in reverse order: env_ goes first, and the folder its variables point
    // to is removed after it.
    QTemporaryDir dir_;
    ScopedEnv env_;
    std::shared_ptr<FakeQuoteClient> fake_;
};

}  // namespace

TEST_F(ChainLoaderTest, BlankSymbolFailsBeforeAnyRequest)
{
    // An empty symbol and one of spaces must fail alike, so the blank check has to see the symbol
    // without its surrounding spaces.
    for (const char* symbol : {"", "   "}) {
        try {
            load_options_chain_year_from_quote_service(symbol, options_for(45), fake_);
            // Without this line a load that returns normally would pass unnoticed, since the
            // message is compared only inside the catch.
            ADD_FAILURE() << "loaded a blank symbol";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Symbol is required");
        }
    }
    EXPECT_TRUE(fake_->calls().empty());
}

TEST_F(ChainLoaderTest, WalksExpirationsUpToTheHorizon)
{
    // 2026-03-01 past, 03-02 today, 04-16 = today + 45 (the horizon), 04-17 one day later,
    // "2026-13-01" unreadable, 03-20 listed twice.
    fake_->set_expirations("QQQ", {"2026-03-01", "2026-03-02", "2026-03-20", "2026-04-16", "2026-04-17", "2026-13-01",
                                   "2026-03-20", "2026-03-27"});
    fake_->set_option_chain("QQQ", "2026-03-02", chain_of({500}, {500}));
    // The calls are given as 510, 490 on purpose: the third row of the result is expected to have
    // strike 490.
    fake_->set_option_chain("QQQ", "2026-03-20", chain_of({510, 490}, {480}));
    fake_->set_option_chain("QQQ", "2026-04-16", chain_of({520}, {}));
    // 2026-03-27 is listed but its chain cannot be fetched.

    const ChainResult result = load_options_chain_year_from_quote_service("  qqq ", options_for(45), fake_);
    // The symbol was passed as "  qqq ", so it is both trimmed and put in capitals before it is
    // used for requests and in the result.
    EXPECT_EQ(result.symbol, "QQQ");
    EXPECT_EQ(result.underlying_price, 500.0);
    EXPECT_EQ(result.source, "yfinance");
    ASSERT_TRUE(result.load_stats);
    const ChainLoadStats& s = *result.load_stats;
    // The unreadable date counts in the total but not as parsed, hence 8 and 7. The date listed
    // twice counts twice throughout: the four processed ones are 03-02, 03-20, 03-20 again and
    // 04-16.
    EXPECT_EQ(s.exp_total, 8);
    EXPECT_EQ(s.exp_parsed, 7);
    EXPECT_EQ(s.exp_skipped_past, 1);
    EXPECT_EQ(s.exp_skipped_cutoff, 1);
    EXPECT_EQ(s.exp_chain_fail, 1);
    EXPECT_EQ(s.exp_processed, 4);
    // A parsed expiration ends in exactly one of four outcomes, here 7 = 1 + 1 + 1 + 4. A new way
    // to skip an expiration would need a counter of its own to keep this sum.
    EXPECT_EQ(s.exp_parsed, s.exp_skipped_cutoff + s.exp_skipped_past + s.exp_chain_fail + s.exp_processed);
    // Two rows come from 03-02, three from each of the two listings of 03-20 and one from 04-16.
    // By side that is 1 + 2 + 2 + 1 calls and 1 + 1 + 1 + 0 puts.
    EXPECT_EQ(s.rows_total, 2 + 3 + 3 + 1);
    EXPECT_EQ(s.rows_calls, 6);
    EXPECT_EQ(s.rows_puts, 3);
    // Today's expiration gets no greeks.
    EXPECT_EQ(s.greeks_rows, 7);
    EXPECT_EQ(static_cast<std::int64_t>(result.rows.size()), s.rows_total);
    EXPECT_EQ(result.rows.front().expiration, "2026-03-02");
    EXPECT_EQ(result.rows.front().dte, 0);
    EXPECT_FALSE(result.rows.front().greeks);
    // Indexes 0 and 1 hold the call and the put of 03-02, so index 2 is the first call of the next
    // expiration.
    EXPECT_EQ(result.rows[2].expiration, "2026-03-20");
    EXPECT_EQ(result.rows[2].strike, 490.0);
    EXPECT_EQ(result.rows[2].dte, 18);
    EXPECT_EQ(result.rows.back().expiration, "2026-04-16");
    EXPECT_EQ(result.rows.back().dte, 45);

    // The dictionary form carries the source besides the counters, with provider_source as its
    // first key, so the order of the keys is part of what is checked.
    const Json stats = result.load_stats_dict();
    EXPECT_EQ(stats.begin().key(), "provider_source");
    EXPECT_EQ(stats["provider_source_label"], "yfinance");
    EXPECT_EQ(stats.size(), 15u);

    const QString log = log_text();
    EXPECT_TRUE(log.contains("INFO [analyzer.options_data] load_options_chain_year start: symbol=QQQ days_ahead=45 "
                             "compute_greeks=True estimate_missing=True"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("DEBUG [analyzer.options_data] Underlying spot: 500.0"));
    EXPECT_TRUE(log.contains("INFO [analyzer.options_data] Expirations loaded: 8 (cutoff_days_ahead=45)"));
    EXPECT_TRUE(log.contains("WARNING [analyzer.options_data] option_chain failed: symbol=QQQ exp=2026-03-27"));
    // The expected text stops at "ms=" because the duration after it differs from run to run.
    EXPECT_TRUE(log.contains("load_options_chain_year done: symbol=QQQ rows=9 calls=6 puts=3 expirations=8 parsed=7 "
                             "processed=4 chain_fail=1 skipped_cutoff=1 skipped_past=1 iv_est=0 bid_est=0 ask_est=0 "
                             "greeks_rows=7 realized_vol_used=no ms="));
}

// The fake was given no expirations here. An empty list is a load that ran: the statistics are
// present with their default values, whereas a failed load has none.
TEST_F(ChainLoaderTest, NoExpirationsIsAnEmptyResult)
{
    const auto result = load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(*result.load_stats, ChainLoadStats());
}

TEST_F(ChainLoaderTest, DaysAheadZeroAndNegative)
{
    fake_->set_expirations("QQQ", {"2026-03-02", "2026-03-03"});
    fake_->set_option_chain("QQQ", "2026-03-02", chain_of({500}, {}));
    fake_->set_option_chain("QQQ", "2026-03-03", chain_of({500}, {}));
    // With 0 days the horizon is today itself, so 03-02 is loaded and 03-03 falls beyond it.
    const auto today_only = load_options_chain_year_from_quote_service("QQQ", options_for(0), fake_);
    EXPECT_EQ(today_only.load_stats->exp_processed, 1);
    EXPECT_EQ(today_only.load_stats->exp_skipped_cutoff, 1);
    // With -1 the horizon is 03-01. Both dates are later than that and count as beyond the cutoff;
    // today's is not counted as past.
    const auto none = load_options_chain_year_from_quote_service("QQQ", options_for(-1), fake_);
    EXPECT_EQ(none.load_stats->exp_processed, 0);
    EXPECT_EQ(none.load_stats->exp_skipped_cutoff, 2);
}

// The failed answer is the load's failure record, not an exception: no rows, no statistics, and
// the reason the caller shows.
TEST_F(ChainLoaderTest, ExpirationListFailureFailsTheLoad)
{
    fake_->set_failure(FakeQuoteClient::Op::Expirations, "*", "service down");
    const ChainResult result = load_options_chain_year_from_quote_service("qqq", options_for(45), fake_);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.error, "Could not load options expirations for QQQ: service down");
    EXPECT_EQ(result.symbol, "QQQ");
    EXPECT_TRUE(result.rows.empty());
    EXPECT_FALSE(result.load_stats);
    // Once the list of expirations has failed there is nothing to walk, so no chain may be
    // requested.
    EXPECT_EQ(fake_->call_count(FakeQuoteClient::Op::OptionChain), 0);

    // A load that ran is no failure, however few rows it found.
    fake_->clear_failures();
    EXPECT_FALSE(load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_).failed());
}

TEST_F(ChainLoaderTest, UnderlyingPriceFallsBackToTheFullQuote)
{
    // The quick quote answers but has no price. That is the case in which the full quote is asked,
    // and its regularMarketPrice becomes the underlying price.
    fake_->set_fast_quote("QQQ", test_support::make_fast_quote("QQQ", std::nullopt));
    fake_->set_company_info("QQQ", Json{{"regularMarketPrice", 498.5}});
    fake_->set_expirations("QQQ", {"2026-03-20"});
    fake_->set_option_chain("QQQ", "2026-03-20", chain_of({500}, {}));
    EXPECT_EQ(load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_).underlying_price, 498.5);

    // A failed quick quote skips the full quote: no price, no greeks.
    fake_->set_failure(FakeQuoteClient::Op::FastQuote, "*", "nope");
    // The first load made a full-quote request, which would spoil the count of 0 expected below.
    fake_->clear_calls();
    const auto result = load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_);
    EXPECT_FALSE(result.underlying_price);
    EXPECT_EQ(result.load_stats->greeks_rows, 0);
    EXPECT_EQ(fake_->call_count(FakeQuoteClient::Op::CompanyInfo), 0);
}

TEST_F(ChainLoaderTest, FailedHistoryIsAskedOncePerLoad)
{
    fake_->set_failure(FakeQuoteClient::Op::History, "*", "history down");
    std::vector<std::string> expirations;
    // Gives the days 3, 9, 15, 21 and 27: five expirations with ten rows each, the 50 rows
    // expected below.
    for (int day = 3; day <= 27; day += 6) {
        const std::string exp = QDate(2026, 3, day).toString("yyyy-MM-dd").toStdString();
        expirations.push_back(exp);
        quote::OptionChain chain = chain_of({490, 495, 500, 505, 510}, {490, 495, 500, 505, 510});
        for (auto* table : {&chain.calls, &chain.puts}) {
            for (auto& row : *table) {
                // Whole tables lose their volatility, so no row can borrow from its neighbours and
                // the loader has to turn to the price history.
                row.implied_volatility.reset();
            }
        }
        fake_->set_option_chain("QQQ", exp, chain);
    }
    fake_->set_expirations("QQQ", expirations);
    const auto result = load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_);
    EXPECT_EQ(result.load_stats->rows_total, 50);
    EXPECT_EQ(result.load_stats->iv_estimated_rows, 0);
    // Five expirations need the history, yet the failed request is made once: the failure is kept
    // as the answer for the rest of the load.
    EXPECT_EQ(fake_->call_count(FakeQuoteClient::Op::History), 1);
    EXPECT_TRUE(log_text().contains("Realized vol computed (lookback=60d): None"));

    // With a history, every row is estimated from it and it is still asked once.
    fake_->clear_failures();
    fake_->clear_calls();
    std::vector<double> closes;
    // The closes cycle through 500, 501, 502 and 503. Constant closes would have no day-to-day
    // change to work a volatility out from.
    for (int i = 0; i < 42; ++i) {
        closes.push_back(500.0 + (i % 4));
    }
    fake_->set_history("QQQ", test_support::make_daily_history("QQQ", TODAY.addDays(-1), closes));
    const auto estimated = load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_);
    EXPECT_EQ(estimated.load_stats->iv_estimated_rows, 50);
    EXPECT_EQ(fake_->call_count(FakeQuoteClient::Op::History), 1);
    EXPECT_TRUE(log_text().contains("realized_vol_used=yes"));
}

TEST_F(ChainLoaderTest, CancelStopsAtTheNextRequestAndCountsTheRestAsFailures)
{
    // Atomic because the hook below sets it on whichever thread asks for a chain while the loader
    // reads it on others.
    std::atomic<bool> cancel{false};
    auto client = std::make_shared<FakeQuoteClient>();
    // The cancel comes with the second chain asked for.
    std::atomic<int> chains_asked{0};
    client->set_before_answer([&](const FakeQuoteClient::Call& call) {
        if (call.op == FakeQuoteClient::Op::OptionChain && ++chains_asked >= 2) {
            cancel = true;
        }
    });
    client->set_fast_quote("QQQ", test_support::make_fast_quote("QQQ", 500.0));
    std::vector<std::string> expirations;
    // 28 expirations, all within the 45 days, so a load without a cancel would ask for each of
    // them.
    for (int day = 3; day <= 30; ++day) {
        const std::string exp = QDate(2026, 3, day).toString("yyyy-MM-dd").toStdString();
        expirations.push_back(exp);
        client->set_option_chain("QQQ", exp, chain_of({500}, {500}));
    }
    client->set_expirations("QQQ", expirations);
    auto options = options_for(45);
    options.cancel = &cancel;
    const auto result = load_options_chain_year_from_quote_service("QQQ", options, client);
    // The chains are asked for side by side: besides the request that brought the cancel, only
    // those already started on the other threads are made, and an answer that came after the
    // cancel is dropped (at most the first one can have arrived before it).
    EXPECT_GE(client->call_count(FakeQuoteClient::Op::OptionChain), 2);
    // At most one request can be answered before the cancel, and at most PARALLEL_CHAIN_REQUESTS
    // are under way when it comes.
    EXPECT_LE(client->call_count(FakeQuoteClient::Op::OptionChain), 1 + PARALLEL_CHAIN_REQUESTS);
    EXPECT_LE(result.load_stats->exp_processed, 1);
    // Expirations that were not asked for, or whose answer was dropped, count as failed chains, so
    // the two counters still add up to all 28.
    EXPECT_EQ(result.load_stats->exp_processed + result.load_stats->exp_chain_fail, 28);
    EXPECT_EQ(result.rows.size(), 2u * static_cast<std::size_t>(result.load_stats->exp_processed));

    // Cancelled before the expiration list: the load fails.
    const auto stopped = load_options_chain_year_from_quote_service("QQQ", options, client);
    // The flag is still set from the load above, so this one stops at the expiration list and
    // fails instead of returning a partial result.
    EXPECT_EQ(stopped.error, "Could not load options expirations for QQQ: the load was cancelled");
    EXPECT_TRUE(stopped.rows.empty());
}

TEST_F(ChainLoaderTest, ChainLoaderInterfaceServesTheSameLoad)
{
    fake_->set_expirations("QQQ", {"2026-03-20"});
    fake_->set_option_chain("QQQ", "2026-03-20", chain_of({500, 505}, {495}));
    QuoteServiceChainLoader loader(fake_);
    // Called through the base type, as a caller that knows only the interface would do it.
    ChainLoader& source = loader;
    const auto result = source.load("qqq", options_for(45));
    // Whole results are compared, so the spelling "qqq" may leave no trace in them.
    EXPECT_EQ(result, load_options_chain_year_from_quote_service("QQQ", options_for(45), fake_));
    EXPECT_EQ(result.rows.size(), 3u);

    // The public entry goes through the process's client.
    test_support::ScopedDefaultQuoteClient scope(fake_);
    // This entry takes no client argument. The scope object above puts the fake in place of the
    // default client and has to stay alive during the call.
    EXPECT_EQ(load_options_chain_year("QQQ", options_for(45)).rows.size(), 3u);
}
