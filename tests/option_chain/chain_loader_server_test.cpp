#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "option_chain/chain_loader.h"
#include "option_chain/options_data_log.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

using namespace option_chain;
using test_support::FakeQuoteServer;

namespace {

// Saturday before the recorded chain's first expiration (Monday 2025-02-24).
const QDate TODAY(2025, 2, 22);
const std::string OPTIONS_PATH = "/v7/finance/options/QQQ";

// Serves the recorded QQQ chain under whichever expiration is asked for; `edit` may change the
// body first. The recorded answer without a date lists the 30 expirations.
class RecordedChainServer {
public:
    explicit RecordedChainServer(std::function<void(Json&)> edit = {})
    {
        const auto text = test_support::recorded_fixture_body("options-QQQ.json");
        if (!text) {
            return;
        }
        body_ = Json::parse(*text);
        if (edit) {
            edit(body_);
        }
        ready_ = server_.add_fixture(test_support::quote_fixtures_dir() + "/getCrumb-getcrumb.json") &&
                 server_.add_fixture(test_support::quote_fixtures_dir() + "/quote-QQQ.json");
        server_.set_handler([this](const FakeQuoteServer::Request& req) -> std::optional<FakeQuoteServer::Response> {
            if (req.path != OPTIONS_PATH) {
                return std::nullopt;
            }
            const std::string date = req.param("date");
            if (date.empty()) {
                return FakeQuoteServer::Response::json(body_);
            }
            if (hang_chains_) {
                return FakeQuoteServer::Response::hang();
            }
            Json answer = body_;
            answer["optionChain"]["result"][0]["options"][0]["expirationDate"] = std::stoll(date);
            return FakeQuoteServer::Response::json(answer);
        });
    }

    bool ready() const { return ready_; }
    void hang_chains() { hang_chains_ = true; }
    FakeQuoteServer& server() { return server_; }
    std::shared_ptr<quote::HttpQuoteClient> client(long total_timeout_ms = 5000)
    {
        quote::QuoteClientOptions options;
        options.base_url = server_.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = total_timeout_ms;
        return std::make_shared<quote::HttpQuoteClient>(options);
    }

private:
    FakeQuoteServer server_;
    Json body_;
    bool ready_ = false;
    std::atomic<bool> hang_chains_{false};
};

class ChainLoaderServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test_support::quote_fixtures_dir().empty()) {
            GTEST_SKIP() << "recorded responses not found; set KESTRAVA_QUOTE_FIXTURES";
        }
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

TEST_F(ChainLoaderServerTest, RecordedChainLoadsWithEstimatesGreeksAndLogLines)
{
    RecordedChainServer recorded;
    ASSERT_TRUE(recorded.ready());
    const auto result = load_options_chain_year_from_quote_service("qqq", options(30), recorded.client());

    // Through 2025-03-24: 24–28 February, 3–7 March, 14 and 21 March.
    const ChainLoadStats& s = *result.load_stats;
    EXPECT_EQ(s.exp_total, 30);
    EXPECT_EQ(s.exp_parsed, 30);
    EXPECT_EQ(s.exp_processed, 12);
    EXPECT_EQ(s.exp_skipped_cutoff, 18);
    EXPECT_EQ(s.exp_chain_fail, 0);
    EXPECT_EQ(s.rows_calls, 12 * 78);
    EXPECT_EQ(s.rows_puts, 12 * 102);
    EXPECT_EQ(s.rows_total, 12 * 180);
    // The recording was taken with the market shut: no bid or ask anywhere, so both come from
    // the last price.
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
    EXPECT_TRUE(log.contains("Expirations loaded: 30 (cutoff_days_ahead=30)"));
    EXPECT_FALSE(log.contains("Underlying spot"));  // a DEBUG line at INFO
    EXPECT_TRUE(log.contains("load_options_chain_year done: symbol=QQQ rows=2160 calls=936 puts=1224 expirations=30 "
                             "parsed=30 processed=12 chain_fail=0 skipped_cutoff=18 skipped_past=0 iv_est=0 "
                             "bid_est=2160 ask_est=2160 greeks_rows=2160 realized_vol_used=no ms="))
        << log.toStdString();
}

TEST_F(ChainLoaderServerTest, FailingHistoryIsRequestedOncePerLoad)
{
    RecordedChainServer recorded([](Json& body) {
        for (const char* side : {"calls", "puts"}) {
            for (Json& row : body["optionChain"]["result"][0]["options"][0][side]) {
                row.erase("impliedVolatility");
            }
        }
    });
    ASSERT_TRUE(recorded.ready());
    recorded.server().set_route("/v8/finance/chart/QQQ", FakeQuoteServer::Response::json(Json{{"error", "down"}}, 500));
    const auto result = load_options_chain_year_from_quote_service("QQQ", options(30), recorded.client());
    EXPECT_EQ(result.load_stats->rows_total, 2160);
    EXPECT_EQ(result.load_stats->iv_estimated_rows, 0);
    EXPECT_EQ(result.load_stats->greeks_rows, 0);
    EXPECT_EQ(recorded.server().request_count("/v8/finance/chart/QQQ"), 1);
}

TEST_F(ChainLoaderServerTest, DeadlineAndCancelStopALoadThatNeverAnswers)
{
    RecordedChainServer recorded;
    ASSERT_TRUE(recorded.ready());
    recorded.hang_chains();
    using Clock = std::chrono::steady_clock;

    // Twelve chains that never answer, each allowed 20 s by the client: the deadline ends the
    // request in flight and the load with it.
    auto timed = options(30);
    timed.deadline = std::chrono::milliseconds(300);
    auto start = Clock::now();
    const auto late = load_options_chain_year_from_quote_service("QQQ", timed, recorded.client(20000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(late.load_stats->exp_processed, 0);
    EXPECT_EQ(late.load_stats->exp_chain_fail, 12);
    EXPECT_TRUE(late.rows.empty());

    std::atomic<bool> cancel{false};
    auto cancellable = options(30);
    cancellable.cancel = &cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    start = Clock::now();
    const auto cancelled = load_options_chain_year_from_quote_service("QQQ", cancellable, recorded.client(20000));
    canceller.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(cancelled.load_stats->exp_chain_fail, 12);
    EXPECT_TRUE(log_text().contains("option_chain failed: symbol=QQQ exp=2025-03-21"));
}
