#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/request_scope.h"
#include "option_chain/chain_fetch.h"
#include "option_chain/chain_loader.h"
#include "option_chain/chain_values.h"
#include "option_chain/options_data_log.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

using namespace option_chain;
using test_support::FakeQuoteServer;

namespace {

// Saturday before the chain's first expiration (Monday 2025-02-24).
const QDate TODAY(2025, 2, 22);

// A QQQ chain taken with the market shut (bid and ask 0 everywhere, as the service then gives
// them): six expirations, four of them within 30 days; three calls and two puts each.
Json small_chain()
{
    const std::vector<QDate> expirations = {QDate(2025, 2, 24), QDate(2025, 2, 28), QDate(2025, 3, 7),
                                            QDate(2025, 3, 21), QDate(2025, 4, 17), QDate(2025, 6, 20)};
    const QDate first = expirations.front();
    using test_support::option_contract;
    return test_support::options_answer("QQQ", 538.15, expirations,
                                        {option_contract("QQQ", first, 'C', 451, 75.98, 0, 0, 1.05),
                                         option_contract("QQQ", first, 'C', 540, 4.2, 0, 0, 0.21),
                                         option_contract("QQQ", first, 'C', 560, 0.4, 0, 0, 0.25)},
                                        {option_contract("QQQ", first, 'P', 500, 0.6, 0, 0, 0.3),
                                         option_contract("QQQ", first, 'P', 540, 5.1, 0, 0, 0.22)});
}

// Serves a chain under whichever expiration is asked for; `edit` may change the body first. The
// answer without a date lists every expiration.
class ChainServer {
public:
    explicit ChainServer(std::function<void(Json&)> edit = {}) : ChainServer(small_chain(), "QQQ", std::move(edit)) {}
    ChainServer(Json body, const std::string& symbol, std::function<void(Json&)> edit = {})
        : body_(std::move(body)), options_path_("/v7/finance/options/" + symbol)
    {
        if (edit) {
            edit(body_);
        }
        const Json quote = test_support::quote_answer(symbol, {{"regularMarketPrice", 538.15}});
        ready_ = server_.add_recorded(test_support::recorded_answer(test_support::quote_url(symbol), quote),
                                      "quote-" + symbol + ".json");
        server_.set_handler([this](const FakeQuoteServer::Request& req) -> std::optional<FakeQuoteServer::Response> {
            if (req.path != options_path_) {
                if (quote_hook_ && req.path == "/v7/finance/quote") {
                    quote_hook_();
                }
                return std::nullopt;
            }
            const std::string date = req.param("date");
            ++(date.empty() ? lists_asked_ : chains_asked_);
            if (date.empty()) {
                if (list_hook_) {
                    list_hook_();
                }
                return FakeQuoteServer::Response::json(body_);
            }
            if (hang_chains_) {
                return FakeQuoteServer::Response::hang();
            }
            if (chain_hook_) {
                chain_hook_(std::stoll(date));
            }
            Json answer = body_;
            answer["optionChain"]["result"][0]["options"][0]["expirationDate"] = std::stoll(date);
            return FakeQuoteServer::Response::json(answer);
        });
    }

    bool ready() const { return ready_; }
    void hang_chains() { hang_chains_ = true; }
    // Runs on the server's connection thread before a chain is answered (set before any load).
    void on_chain(std::function<void(long long epoch)> hook) { chain_hook_ = std::move(hook); }
    // Run on the connection thread before the spot quote and the expiration list are answered
    // (set before any load).
    void on_quote(std::function<void()> hook) { quote_hook_ = std::move(hook); }
    void on_list(std::function<void()> hook) { list_hook_ = std::move(hook); }
    FakeQuoteServer& server() { return server_; }
    int lists_asked() const { return lists_asked_; }
    int chains_asked() const { return chains_asked_; }
    // For a test's stopper thread: a stop that comes before the request it means to stop tests
    // something else, and on a busy machine a fixed sleep does not say that the request was made.
    static void await(const std::atomic<int>& asked, int count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (asked < count && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void await_list(int count) const { await(lists_asked_, count); }
    void await_chain(int count) const { await(chains_asked_, count); }
    std::shared_ptr<quote::HttpQuoteClient> client(long total_timeout_ms = 5000)
    {
        quote::QuoteClientOptions options;
        options.base_url = server_.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = total_timeout_ms;
        return std::make_shared<quote::HttpQuoteClient>(options);
    }

private:
    Json body_;
    std::string options_path_;
    bool ready_ = false;
    std::atomic<bool> hang_chains_{false};
    std::atomic<int> lists_asked_{0};
    std::atomic<int> chains_asked_{0};
    std::function<void(long long)> chain_hook_;
    std::function<void()> quote_hook_;
    std::function<void()> list_hook_;
    // Last, so that it goes first: its connection threads end before the answers and hooks they
    // read do.
    FakeQuoteServer server_;
};

class ChainLoaderServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        env_.set("VANTRELAPP_DATA_DIR", dir_.path());
        env_.unset("VANTRELAPP_PORTABLE_DATA");
        env_.unset(OPTIONS_DATA_LOG_LEVEL_ENV);
        detail::reset_options_data_logging_for_tests();
    }
    void TearDown() override { detail::reset_options_data_logging_for_tests(); }

    QString log_text() const { return QString::fromUtf8(read_text_file(dir_.path() + "/logs/options_data.log")); }

    static ChainLoadOptions options(int days_ahead)
    {
        ChainLoadOptions o;
        o.days_ahead = days_ahead;
        o.today = TODAY;
        return o;
    }

    QTemporaryDir dir_;
    ScopedEnv env_;
};

}  // namespace

TEST_F(ChainLoaderServerTest, ChainLoadsWithEstimatesGreeksAndLogLines)
{
    ChainServer served;
    ASSERT_TRUE(served.ready());
    const auto result = load_options_chain_year_from_quote_service("qqq", options(30), served.client());

    // Through 2025-03-24: 24 and 28 February, 7 and 21 March.
    const ChainLoadStats& s = *result.load_stats;
    EXPECT_EQ(s.exp_total, 6);
    EXPECT_EQ(s.exp_parsed, 6);
    EXPECT_EQ(s.exp_processed, 4);
    EXPECT_EQ(s.exp_skipped_cutoff, 2);
    EXPECT_EQ(s.exp_chain_fail, 0);
    // The list's answer holds the chain of 24 February: only the other three are asked for.
    EXPECT_EQ(served.lists_asked(), 1);
    EXPECT_EQ(served.chains_asked(), 3);
    EXPECT_EQ(s.rows_calls, 4 * 3);
    EXPECT_EQ(s.rows_puts, 4 * 2);
    EXPECT_EQ(s.rows_total, 4 * 5);
    // No bid or ask anywhere: both come from the last price.
    EXPECT_EQ(s.bid_estimated_rows, s.rows_total);
    EXPECT_EQ(s.ask_estimated_rows, s.rows_total);
    EXPECT_EQ(s.iv_estimated_rows, 0);
    EXPECT_EQ(s.greeks_rows, s.rows_total);
    EXPECT_EQ(result.underlying_price, 538.15);

    const OptionChainRow& first = result.rows.front();
    EXPECT_EQ(first.contract_symbol, "QQQ250224C00451000");
    EXPECT_EQ(first.type, "C");
    EXPECT_EQ(first.expiration, "2025-02-24");
    EXPECT_EQ(first.dte, 2);
    EXPECT_EQ(first.strike, 451.0);
    EXPECT_EQ(first.last_price, 75.98);
    EXPECT_NEAR(*first.bid, 75.98 * 0.97, 1e-9);
    EXPECT_NEAR(*first.ask, 75.98 * 1.03, 1e-9);
    EXPECT_EQ(first.volume, 1);
    EXPECT_EQ(first.open_interest, 0);
    EXPECT_TRUE(first.in_the_money);
    EXPECT_EQ(result.rows.back().type, "P");
    EXPECT_EQ(result.rows.back().expiration, "2025-03-21");

    const QString log = log_text();
    EXPECT_TRUE(log.contains("load_options_chain_year start: symbol=QQQ days_ahead=30 compute_greeks=True "
                             "estimate_missing=True"));
    EXPECT_TRUE(log.contains("Expirations loaded: 6 (cutoff_days_ahead=30)"));
    EXPECT_FALSE(log.contains("Underlying spot"));  // a DEBUG line at INFO
    EXPECT_TRUE(log.contains("load_options_chain_year done: symbol=QQQ rows=20 calls=12 puts=8 expirations=6 "
                             "parsed=6 processed=4 chain_fail=0 skipped_cutoff=2 skipped_past=0 iv_est=0 "
                             "bid_est=20 ask_est=20 greeks_rows=20 realized_vol_used=no ms="))
        << log.toStdString();
}

TEST_F(ChainLoaderServerTest, FailingHistoryIsRequestedOncePerLoad)
{
    ChainServer served([](Json& body) {
        for (const char* side : {"calls", "puts"}) {
            for (Json& row : body["optionChain"]["result"][0]["options"][0][side]) {
                row.erase("impliedVolatility");
            }
        }
    });
    ASSERT_TRUE(served.ready());
    served.server().set_route("/v8/finance/chart/QQQ", FakeQuoteServer::Response::json(Json{{"error", "down"}}, 500));
    const auto result = load_options_chain_year_from_quote_service("QQQ", options(30), served.client());
    EXPECT_EQ(result.load_stats->rows_total, 20);
    EXPECT_EQ(result.load_stats->iv_estimated_rows, 0);
    EXPECT_EQ(result.load_stats->greeks_rows, 0);
    EXPECT_EQ(served.server().request_count("/v8/finance/chart/QQQ"), 1);
}

TEST_F(ChainLoaderServerTest, DeadlineAndCancelStopALoadThatNeverAnswers)
{
    ChainServer served;
    ASSERT_TRUE(served.ready());
    served.hang_chains();
    using Clock = std::chrono::steady_clock;

    // Three chains that never answer (the fourth, the nearest, came with the list), each allowed
    // 20 s by the client: the deadline ends the requests in flight and the load with them.
    auto timed = options(30);
    timed.deadline = std::chrono::milliseconds(300);
    auto start = Clock::now();
    const auto late = load_options_chain_year_from_quote_service("QQQ", timed, served.client(20000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(late.load_stats->exp_processed, 1);
    EXPECT_EQ(late.load_stats->exp_chain_fail, 3);
    EXPECT_EQ(late.rows.size(), 5u);
    EXPECT_EQ(late.rows.back().expiration, "2025-02-24");

    std::atomic<bool> cancel{false};
    auto cancellable = options(30);
    cancellable.cancel = &cancel;
    const int chains_before = served.chains_asked();
    std::jthread canceller([&cancel, &served, chains_before] {
        served.await_chain(chains_before + 1);
        cancel = true;
    });
    start = Clock::now();
    const auto cancelled = load_options_chain_year_from_quote_service("QQQ", cancellable, served.client(20000));
    canceller.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(cancelled.load_stats->exp_chain_fail, 3);
    EXPECT_TRUE(log_text().contains("option_chain failed: symbol=QQQ exp=2025-03-21"));
}

// Cells the service sends as text are numbers all the same, and exp_total counts every entry of
// the service's list, also a repeated one and one that is no date.
TEST_F(ChainLoaderServerTest, TextCellsLoadAndEveryListedExpirationCounts)
{
    ChainServer served([](Json& body) {
        Json& result = body["optionChain"]["result"][0];
        Json& call = result["options"][0]["calls"][1];  // strike 540
        call["strike"] = "540";
        call["impliedVolatility"] = " 0.5 ";
        call["bid"] = "4.1";
        call["ask"] = "4.3";
        call["volume"] = "17";
        result["expirationDates"].push_back(result["expirationDates"][0]);
        result["expirationDates"].push_back("soon");
    });
    ASSERT_TRUE(served.ready());
    const auto result = load_options_chain_year_from_quote_service("QQQ", options(30), served.client());
    const ChainLoadStats& s = *result.load_stats;
    EXPECT_EQ(s.exp_total, 8);
    EXPECT_EQ(s.exp_parsed, 6);
    EXPECT_EQ(s.exp_processed + s.exp_skipped_cutoff + s.exp_skipped_past + s.exp_chain_fail, s.exp_parsed);

    const auto it = std::find_if(result.rows.begin(), result.rows.end(),
                                 [](const OptionChainRow& r) { return r.contract_symbol == "QQQ250224C00540000"; });
    ASSERT_NE(it, result.rows.end());
    EXPECT_EQ(it->strike, 540.0);
    EXPECT_EQ(it->implied_volatility, 0.5);
    EXPECT_FALSE(it->iv_estimated);
    EXPECT_EQ(it->bid, 4.1);
    EXPECT_EQ(it->ask, 4.3);
    EXPECT_FALSE(it->bid_estimated || it->ask_estimated);
    EXPECT_EQ(it->volume, 17);
    EXPECT_TRUE(it->greeks);
    EXPECT_TRUE(log_text().contains("Expirations loaded: 8 (cutoff_days_ahead=30)"));
}

// The chains are fetched side by side, at most PARALLEL_CHAIN_REQUESTS at once, and the load
// comes out as one of one request after another: answers arriving in reverse order change
// nothing.
TEST_F(ChainLoaderServerTest, ParallelFetchGivesTheSequentialResult)
{
    ChainServer steady;
    ASSERT_TRUE(steady.ready());
    const auto reference = load_options_chain_year_from_quote_service("QQQ", options(120), steady.client());
    ASSERT_EQ(reference.load_stats->exp_processed, 6);

    ChainServer reversed;
    ASSERT_TRUE(reversed.ready());
    std::atomic<int> in_flight{0};
    std::atomic<int> most_in_flight{0};
    const long long last = test_support::utc_epoch(QDate(2025, 6, 20));
    reversed.on_chain([&](long long epoch) {
        const int now = ++in_flight;
        int seen = most_in_flight.load();
        while (now > seen && !most_in_flight.compare_exchange_weak(seen, now)) {
        }
        // The last expiration answers first, the first one last.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (last - epoch) / 86400));
        --in_flight;
    });
    const auto parallel = load_options_chain_year_from_quote_service("QQQ", options(120), reversed.client());

    EXPECT_EQ(parallel.load_stats_dict(), reference.load_stats_dict());
    ASSERT_EQ(parallel.rows.size(), reference.rows.size());
    for (std::size_t i = 0; i < parallel.rows.size(); ++i) {
        EXPECT_EQ(parallel.rows[i].to_dict(), reference.rows[i].to_dict()) << i;
    }
    EXPECT_GE(most_in_flight.load(), 2);
    EXPECT_LE(most_in_flight.load(), PARALLEL_CHAIN_REQUESTS);

    // A spot quote that answers only after chains came in: those are built as they are handed
    // over, the later ones where they were fetched, and the rows are the same.
    ChainServer late_spot;
    ASSERT_TRUE(late_spot.ready());
    std::mutex mutex;
    std::condition_variable answered;
    int chains_answered = 0;
    late_spot.on_chain([&](long long) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++chains_answered;
        answered.notify_all();
    });
    late_spot.on_quote([&] {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait_for(lock, std::chrono::seconds(3), [&] { return chains_answered >= 2; });
    });
    const auto spot_later = load_options_chain_year_from_quote_service("QQQ", options(120), late_spot.client());
    EXPECT_EQ(spot_later.load_stats_dict(), reference.load_stats_dict());
    ASSERT_EQ(spot_later.rows.size(), reference.rows.size());
    for (std::size_t i = 0; i < spot_later.rows.size(); ++i) {
        EXPECT_EQ(spot_later.rows[i].to_dict(), reference.rows[i].to_dict()) << i;
    }
}

// A stop of the calling thread's own request limits (a window's cancel) reaches the requests
// made on other threads for it.
TEST_F(ChainLoaderServerTest, CallersRequestScopeStopsTheParallelFetch)
{
    ChainServer served;
    ASSERT_TRUE(served.ready());
    served.hang_chains();
    std::atomic<bool> closing{false};
    std::jthread closer([&closing, &served] {
        served.await_chain(1);
        closing = true;
    });
    const auto start = std::chrono::steady_clock::now();
    ChainResult result;
    {
        const net::RequestScope window(std::chrono::milliseconds(60000), &closing);
        result = load_options_chain_year_from_quote_service("QQQ", options(30), served.client(20000));
    }
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(result.load_stats->exp_chain_fail, 3);  // the nearest came with the list

    // The calling thread's deadline holds the same way.
    const auto again = std::chrono::steady_clock::now();
    {
        const net::RequestScope budget(std::chrono::milliseconds(250));
        result = load_options_chain_year_from_quote_service("QQQ", options(30), served.client(20000));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1500));
    EXPECT_EQ(result.load_stats->exp_chain_fail, 3);
}

// The spot quote, the expiration list and the chains do not wait for each other: the quote is
// still unanswered when the list and then a chain are asked for, and the rows still have the spot.
TEST_F(ChainLoaderServerTest, SpotQuoteExpirationListAndChainsAreAskedTogether)
{
    ChainServer served;
    ASSERT_TRUE(served.ready());
    std::mutex mutex;
    std::condition_variable asked;
    bool list_asked = false;
    bool chain_asked = false;
    bool asked_during_quote = false;
    served.on_list([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        list_asked = true;
        asked.notify_all();
    });
    served.on_chain([&](long long) {
        const std::lock_guard<std::mutex> lock(mutex);
        chain_asked = true;
        asked.notify_all();
    });
    served.on_quote([&] {
        std::unique_lock<std::mutex> lock(mutex);
        asked_during_quote = asked.wait_for(lock, std::chrono::seconds(3), [&] { return list_asked && chain_asked; });
    });
    const auto result = load_options_chain_year_from_quote_service("QQQ", options(30), served.client());
    EXPECT_TRUE(asked_during_quote);
    EXPECT_EQ(result.underlying_price, 538.15);
    EXPECT_EQ(result.load_stats->exp_processed, 4);
    EXPECT_EQ(result.load_stats->greeks_rows, result.load_stats->rows_total) << "priced with the spot";
}

// A spot quote that never answers holds the load no longer than its deadline or the caller's
// cancel: the load ends promptly, without a spot, with the chains that were asked for meanwhile.
TEST_F(ChainLoaderServerTest, SilentSpotQuoteStopsWithTheLoad)
{
    ChainServer served;
    ASSERT_TRUE(served.ready());
    served.server().set_route("/v7/finance/quote", FakeQuoteServer::Response::hang());
    using Clock = std::chrono::steady_clock;

    auto timed = options(30);
    timed.deadline = std::chrono::milliseconds(300);
    auto start = Clock::now();
    const auto late = load_options_chain_year_from_quote_service("QQQ", timed, served.client(20000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(late.underlying_price);
    EXPECT_EQ(late.load_stats->exp_processed, 4);
    EXPECT_EQ(late.load_stats->exp_chain_fail, 0);

    std::atomic<bool> closing{false};
    const int lists_before = served.lists_asked();
    std::jthread closer([&closing, &served, lists_before] {
        served.await_list(lists_before + 1);
        // The load then waits on the silent quote alone; the pause lets the list's answer reach it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        closing = true;
    });
    start = Clock::now();
    ChainResult cancelled;
    {
        const net::RequestScope window(std::chrono::milliseconds(60000), &closing);
        cancelled = load_options_chain_year_from_quote_service("QQQ", options(30), served.client(20000));
    }
    closer.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(cancelled.underlying_price);
    EXPECT_EQ(cancelled.load_stats->exp_processed, 4);
}

// The chains are handed over in the order asked while the later ones are still on the way; a
// receiver that fails stops the fetch and its exception comes back to the caller.
TEST_F(ChainLoaderServerTest, FetchHandsChainsOverInOrderAndPassesOnAFailure)
{
    std::atomic<int> answered{0};
    ChainServer served;
    ASSERT_TRUE(served.ready());
    const std::vector<std::string> dates = {"2025-02-24", "2025-02-28", "2025-03-07",
                                            "2025-03-21", "2025-04-17", "2025-06-20"};
    const long long last = test_support::utc_epoch(QDate(2025, 6, 20));
    served.on_chain([&](long long epoch) {
        if (epoch == last) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last one comes late
        }
        ++answered;
    });
    const auto client = served.client();
    const auto far = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::size_t> order;
    int answered_when_first_handed = -1;
    fetch_chains(*client, "QQQ", dates, far, nullptr, [&](std::size_t index, FetchedChain&& fetched) {
        if (order.empty()) {
            answered_when_first_handed = answered.load();
        }
        order.push_back(index);
        EXPECT_TRUE(fetched.chain) << fetched.error;
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_LT(answered_when_first_handed, 6);  // the first chain came before the slow last one

    // Work on each answer is done where it was fetched, before it is handed over.
    std::mutex prepared_mutex;
    std::map<std::size_t, std::thread::id> prepared;
    std::vector<std::size_t> handed_prepared;
    fetch_chains(
        *client, "QQQ", dates, far, nullptr,
        [&](std::size_t index, FetchedChain&& fetched) {
            const std::lock_guard<std::mutex> lock(prepared_mutex);
            const auto found = prepared.find(index);
            if (found != prepared.end() && found->second != std::this_thread::get_id() && !fetched.chain &&
                fetched.error == "prepared") {
                handed_prepared.push_back(index);
            }
        },
        PARALLEL_CHAIN_REQUESTS,
        [&](std::size_t index, FetchedChain& fetched) {
            ASSERT_TRUE(fetched.chain) << fetched.error;
            fetched.chain.reset();
            fetched.error = "prepared";
            const std::lock_guard<std::mutex> lock(prepared_mutex);
            prepared[index] = std::this_thread::get_id();
        });
    EXPECT_EQ(handed_prepared, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

    EXPECT_THROW(fetch_chains(*client, "QQQ", dates, far, nullptr,
                              [](std::size_t index, FetchedChain&&) {
                                  if (index == 1) {
                                      throw std::runtime_error("no memory for rows");
                                  }
                              }),
                 std::runtime_error);
}

// Whatever option chains the recorded folder holds load whole: every listed expiration is
// counted once, and every row kept lies within the days asked for.
TEST_F(ChainLoaderServerTest, EveryRecordedChainLoads)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("options-"));
    int loaded = 0;
    for (const std::string& file : test_support::recorded_fixture_files("options-")) {
        const auto recorded = test_support::recorded_fixture(file);
        if (!recorded || !recorded->is_object() || recorded->value("status", 0) != 200) {
            continue;  // a refusal, not a chain
        }
        const Json body = recorded->value("body", Json());
        const Json* result = nullptr;
        if (body.is_object() && body.contains("optionChain") &&
            body["optionChain"].value("result", Json()).is_array() && !body["optionChain"]["result"].empty()) {
            result = &body["optionChain"]["result"][0];
        }
        if (result == nullptr || !result->value("underlyingSymbol", Json()).is_string() ||
            !result->value("expirationDates", Json()).is_array() || (*result)["expirationDates"].empty() ||
            !result->value("options", Json()).is_array() || (*result)["options"].empty()) {
            continue;  // an error answer or a symbol without options
        }
        const std::string symbol = (*result)["underlyingSymbol"].get<std::string>();
        qint64 earliest = (*result)["expirationDates"][0].get<qint64>();
        for (const Json& epoch : (*result)["expirationDates"]) {
            earliest = std::min(earliest, epoch.get<qint64>());
        }
        const QDate first = QDateTime::fromSecsSinceEpoch(earliest, QTimeZone::utc()).date();
        ChainLoadOptions o;
        o.days_ahead = 30;
        o.today = first.addDays(-1);
        ChainServer served(body, symbol);
        ASSERT_TRUE(served.ready()) << file;
        const auto loaded_chain = load_options_chain_year_from_quote_service(symbol, o, served.client());
        const ChainLoadStats& s = *loaded_chain.load_stats;
        EXPECT_GT(s.exp_total, 0) << file;
        EXPECT_EQ(s.exp_parsed, s.exp_total) << file;
        EXPECT_EQ(s.exp_processed + s.exp_skipped_cutoff + s.exp_skipped_past + s.exp_chain_fail, s.exp_parsed) << file;
        EXPECT_EQ(s.exp_chain_fail, 0) << file;
        EXPECT_GE(s.exp_processed, 1) << file;
        EXPECT_EQ(s.rows_calls + s.rows_puts, s.rows_total) << file;
        EXPECT_EQ(static_cast<std::int64_t>(loaded_chain.rows.size()), s.rows_total) << file;
        for (const OptionChainRow& row : loaded_chain.rows) {
            const QDate day = QDate::fromString(QString::fromStdString(row.expiration), "yyyy-MM-dd");
            EXPECT_TRUE(day >= *o.today && day <= o.today->addDays(30)) << file << ": " << row.expiration;
            // The service's 1e-05 "no volatility" is never taken as a quoted one.
            if (row.implied_volatility && *row.implied_volatility >= 0.0) {
                EXPECT_GE(*row.implied_volatility, MIN_QUOTED_VOLATILITY) << file << ": " << row.contract_symbol;
            }
        }
        ++loaded;
    }
    EXPECT_GT(loaded, 0) << "no recorded answer in " << test_support::quote_fixtures_dir() << " is a chain to load";
}
