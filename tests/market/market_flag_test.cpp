/*
 * Checks the market flag from symbol list to finished payload, using a fake client in place of the
 * network. Snapshots are loaded for a fixed universe, checked for the core symbols, scored, and
 * joined with the index point changes. The flag can be built synchronously with
 * market::load_market_flag_payload, or the snapshots can be loaded in the background with
 * market::start_market_flag_load and reported to a receiver object. Problems with the data have to
 * end in one small failure form whose exact text is compared.
 */
#include "market/market_flag.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "shared/app_logging.h"
#include "support/fake_quote_client.h"

using test_support::call_texts;
using test_support::FakeQuoteClient;

namespace {

// The order matters: it is compared with the universe as it stands and also shows up in the key
// order of partial results. Tests that need a sorted list make their own copy.
const std::vector<std::string> kUniverse = {"SPY", "QQQ", "IWM", "^VIX", "DIA", "XLF",  "XLK",   "XLE",
                                            "XLV", "XLY", "XLI", "XLP",  "XLU", "^DJI", "^IXIC", "^GSPC"};

std::vector<double> synthetic_closes(double base, int n = 260)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(base * (1.0 + 0.0008 * i + 0.01 * std::sin(i / 5.0)));
    }
    return v;
}

// Symbols left out of the list have no history, so the fake yields no snapshot for them. The tests
// use that to leave gaps in the universe.
std::shared_ptr<FakeQuoteClient> client_with(const std::vector<std::string>& symbols)
{
    auto client = std::make_shared<FakeQuoteClient>();
    double base = 50.0;
    for (const auto& s : symbols) {
        client->set_history(s, test_support::make_daily_history(s, QDate(2025, 1, 31), synthetic_closes(base)));
        base += 25.0;
    }
    return client;
}

// Starts a background load and waits for its single report.
struct TaskReport {
    // If both finished and failed stay false, no report came before the time limit.
    bool finished = false;
    bool failed = false;
    bool on_receiver_thread = false;
    Json snapshots;
    QString error;
};

// The event loop is also the receiver, so the callbacks run on this thread while exec() is
// spinning. They capture locals by reference, which holds because the loop is destroyed on return
// and a late report then has no receiver.
TaskReport run_task(std::shared_ptr<quote::QuoteClient> client)
{
    TaskReport report;
    QEventLoop loop;
    market::start_market_flag_load(
        &loop, std::move(client),
        [&](const Json& snaps) {
            report.finished = true;
            report.on_receiver_thread = QThread::currentThread() == loop.thread();
            report.snapshots = snaps;
            loop.quit();
        },
        [&](const QString& e) {
            report.failed = true;
            report.error = e;
            loop.quit();
        });
    // Ends the wait if no report comes, so a lost callback fails a test instead of hanging the
    // run.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return report;
}

}  // namespace

TEST(MarketFlag, UniverseHoldsSixteenSymbolsInFetchOrder)
{
    EXPECT_EQ(market::market_flag_universe(), kUniverse);
}

// A non-empty array is treated like null and an empty mapping: it is not a set of snapshots, so
// scoring is not attempted.
TEST(MarketFlag, FailureFormForNoSnapshots)
{
    for (const Json& input : {Json::object(), Json(nullptr), Json::array({1, 2})}) {
        EXPECT_EQ(market::market_flag_payload_from_snapshots(input).dump(),
                  R"({"available":false,"error_text":"Market flag snapshots unavailable."})");
    }
}

TEST(MarketFlag, SynchronousLoadBuildsTheFlag)
{
    auto client = client_with(kUniverse);
    const Json flag = market::load_market_flag_payload(client);

    std::vector<std::string> requested;
    for (const auto& call : call_texts(*client)) {
        // The symbol lies between "history " and " 1y". For "history SPY 1y 1d" the second search
        // gives 11, and 11 - 8 = 3 characters from position 8 are "SPY".
        requested.push_back(call.substr(std::string("history ").size(), call.find(" 1y") - 8));
        EXPECT_NE(call.find(" 1y 1d"), std::string::npos);
    }
    // Loaded several at a time: each symbol exactly once, whatever the order of the requests.
    std::sort(requested.begin(), requested.end());
    std::vector<std::string> universe_sorted = kUniverse;
    std::sort(universe_sorted.begin(), universe_sorted.end());
    EXPECT_EQ(requested, universe_sorted);

    std::vector<std::string> keys;
    for (auto it = flag.begin(); it != flag.end(); ++it) {
        keys.push_back(it.key());
    }
    const std::vector<std::string> expected_keys = {
        "regime",   "trend_score", "volatility_score", "shock_score", "breadth_score",       "composite_score",
        "advisory", "as_of",       "why_lines",        "available",   "index_point_changes", "source_symbols",
        "snapshots"};
    // The keys are compared in the order they were inserted, which also fixes the order in the
    // dumped text. Building the payload in a different order would break this.
    EXPECT_EQ(keys, expected_keys);
    EXPECT_EQ(flag["available"], true);
    EXPECT_EQ(flag["as_of"], "2025-01-31");
    EXPECT_EQ(flag["why_lines"].size(), 6u);
    const std::vector<std::string> sorted = {"DIA", "IWM", "QQQ", "SPY", "XLE",  "XLF",   "XLI",   "XLK",
                                             "XLP", "XLU", "XLV", "XLY", "^DJI", "^GSPC", "^IXIC", "^VIX"};
    EXPECT_EQ(flag["source_symbols"].get<std::vector<std::string>>(), sorted);
    EXPECT_EQ(flag["snapshots"].size(), 16u);
    EXPECT_EQ(flag["snapshots"]["SPY"]["symbol"], "SPY");
    ASSERT_EQ(flag["index_point_changes"].size(), 3u);
    EXPECT_EQ(flag["index_point_changes"][0]["label"], "Dow");
    EXPECT_EQ(flag["index_point_changes"][1]["label"], "Nasdaq");
    EXPECT_EQ(flag["index_point_changes"][2]["label"], "S&P 500");
    EXPECT_TRUE(flag["index_point_changes"][0]["points"].is_number_float());
}

// One failing symbol does not stop the load: all 16 are still asked for before the flag is called
// unavailable.
TEST(MarketFlag, NothingFetchedIsUnavailable)
{
    auto client = std::make_shared<FakeQuoteClient>();
    EXPECT_EQ(market::load_market_flag_payload(client).dump(),
              R"({"available":false,"error_text":"Market flag snapshots unavailable."})");
    EXPECT_EQ(call_texts(*client).size(), 16u);
}

// Both IWM and the VIX are missing in the first case, yet the message names IWM alone, because the
// VIX is not required. Without it the volatility score takes the neutral 50 and the symbol is left
// out of source_symbols.
TEST(MarketFlag, MissingCoreSymbolIsUnavailableButMissingVixScoresNeutral)
{
    auto universe_without = [](std::initializer_list<const char*> left_out) {
        std::vector<std::string> out;
        for (const auto& s : kUniverse) {
            if (std::find(left_out.begin(), left_out.end(), s) == left_out.end()) {
                out.push_back(s);
            }
        }
        return out;
    };
    const Json no_iwm = market::load_market_flag_payload(client_with(universe_without({"^VIX", "IWM"})));
    EXPECT_EQ(no_iwm.dump(), R"({"available":false,"error_text":"Market data unavailable for IWM."})");

    const Json no_vix = market::load_market_flag_payload(client_with(universe_without({"^VIX"})));
    ASSERT_EQ(no_vix["available"], true) << no_vix.dump();
    EXPECT_EQ(no_vix["volatility_score"], 50);
    EXPECT_EQ(no_vix["source_symbols"].size(), 15u);
}

// The failure form alone would hide from the log why a tile said the flag is unavailable.
TEST(MarketFlag, ScoringErrorBecomesFailureFormAndALogLine)
{
    // The logger is shared by name, so the sink added here sees what the code under test writes
    // through the same logger.
    const auto log = shared::get_logger("market.flag");
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    log->sinks().push_back(sink);
    const Json snap = {{"last_close", 10.0}};
    // The core symbols are all present, so the input passes that check and the error arises in the
    // scoring, at DIA.
    const Json snaps = {{"SPY", snap}, {"QQQ", snap}, {"IWM", snap}, {"^VIX", snap}, {"DIA", Json::array({1})}};
    EXPECT_EQ(market::market_flag_payload_from_snapshots(snaps).dump(),
              R"({"available":false,"error_text":"snapshot of DIA is not a mapping"})");
    // Removed before the checks, so that messages from later tests do not reach this sink.
    log->sinks().pop_back();
    const auto lines = sink->last_raw();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    // The payload is a view with a length and no promised terminator, so the string is built from
    // both.
    EXPECT_EQ(std::string(lines[0].payload.data(), lines[0].payload.size()),
              "Market flag not computed: snapshot of DIA is not a mapping");
}

// Points are last - last / (1 + move / 100): 5000 after a fall of 2 percent came from 5102.04,
// hence -102.04. A move of -100 percent would divide by zero and gives no value. move_today_pct
// stands in when move_1d_pct is missing.
TEST(MarketFlag, IndexPointChanges)
{
    EXPECT_DOUBLE_EQ(*market::point_change_from_snapshot({{"last_close", 101.0}, {"move_1d_pct", 1.0}}), 1.0);
    EXPECT_NEAR(*market::point_change_from_snapshot({{"last_close", 5000.0}, {"move_1d_pct", -2.0}}), -102.0408, 1e-4);
    EXPECT_DOUBLE_EQ(*market::point_change_from_snapshot({{"last_close", 101}, {"move_today_pct", 1}}), 1.0);
    EXPECT_FALSE(market::point_change_from_snapshot({{"last_close", 101.0}}).has_value());
    EXPECT_FALSE(market::point_change_from_snapshot({{"last_close", 101.0}, {"move_1d_pct", -100.0}}).has_value());
    EXPECT_FALSE(market::point_change_from_snapshot({{"last_close", "n/a"}, {"move_1d_pct", 1.0}}).has_value());

    const Json snaps = {{"^DJI", {{"last_close", 101.0}, {"move_1d_pct", 1.0}}},
                        {"^IXIC", Json::object()},
                        {"^GSPC", {{"last_close", 5000.0}, {"move_1d_pct", -2.0}}}};
    // An index without usable figures is left out instead of appearing as an empty row, so a row's
    // position does not identify its index; the label does.
    const auto rows = market::build_index_point_changes(snaps);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "Dow");
    EXPECT_EQ(rows[1].first, "S&P 500");
    EXPECT_TRUE(market::build_index_point_changes(Json::object()).empty());
}

// The background load hands over raw snapshots without the core check or the scoring. All 16
// symbols are asked for, but the five that have data make up the mapping, in universe order. An
// empty result is still a finished load and not an error.
TEST(MarketFlag, TaskReportsOnlyNonEmptySnapshots)
{
    auto partial = client_with({"SPY", "QQQ", "IWM", "^VIX", "XLF"});
    const TaskReport some = run_task(partial);
    ASSERT_TRUE(some.finished);
    EXPECT_TRUE(some.on_receiver_thread);
    std::vector<std::string> keys;
    for (auto it = some.snapshots.begin(); it != some.snapshots.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"SPY", "QQQ", "IWM", "^VIX", "XLF"}));
    EXPECT_EQ(call_texts(*partial).size(), 16u);

    // Nothing reachable: the mapping is empty rather than 16 empty snapshots.
    const TaskReport none = run_task(std::make_shared<FakeQuoteClient>());
    ASSERT_TRUE(none.finished);
    EXPECT_TRUE(none.snapshots.empty());
}

// The receiver leaves the inner scope while the load may still be running. The counter is declared
// outside, so a wrongly delivered callback would be counted without touching a dead variable.
TEST(MarketFlag, ReceiverGoneBeforeTheAnswerGetsNothing)
{
    int reports = 0;
    {
        QObject receiver;
        market::start_market_flag_load(
            &receiver, client_with(kUniverse), [&](const Json&) { ++reports; }, [&](const QString&) { ++reports; });
    }
    // The workers have to finish first and pending events have to be processed next. Without both
    // steps the counter could be 0 just because a report had not arrived yet.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}
