// One lookup per ticker inside a run's memo scope, none remembered outside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kestrava/refresh/live_snapshot_memo.h"
#include "kestrava/refresh/market_data.h"
#include "support/fake_quote_client.h"

using kestrava::LiveSnapshotMemo;
using kestrava::LiveSnapshotMemoScope;

TEST(LiveSnapshotMemo, ThreadsAskingForOneTickerShareOneFetch)
{
    LiveSnapshotMemo memo;
    std::atomic<int> fetches{0};
    std::vector<std::thread> threads;
    std::atomic<int> agreed{0};
    for (int t = 0; t < 8; ++t) {
        // The lambda captures the memo and both counters by reference, which holds because the
        // threads are joined before those locals go out of scope.
        threads.emplace_back([&] {
            const Json answer = memo.get(QStringLiteral("AAPL"), [&] {
                ++fetches;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // others arrive meanwhile
                return Json{{"spot_price", 1.5}};
            });
            // Answers are tallied in an atomic and checked after the join. A count of 8 shows that
            // the waiting threads received the fetched value too.
            agreed += answer.at("spot_price") == 1.5 ? 1 : 0;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_EQ(agreed.load(), 8);
    EXPECT_EQ(memo.fetch_count(), 1);
}

TEST(LiveSnapshotMemo, AFailedFetchIsRememberedForItsTicker)
{
    LiveSnapshotMemo memo;
    int fetches = 0;
    const auto failing = [&]() -> Json {
        ++fetches;
        throw std::runtime_error("quote service down");
    };
    EXPECT_THROW(memo.get(QStringLiteral("MSFT"), failing), std::runtime_error);
    // The second call throws the remembered error without running the function again, which is why
    // the counter stays at 1.
    EXPECT_THROW(memo.get(QStringLiteral("MSFT"), failing), std::runtime_error);
    EXPECT_EQ(fetches, 1);
}

// The symbol lookup asks the service once per ticker inside a scope, and every time outside.
TEST(LiveSnapshotMemo, RefreshLiveSnapshotUsesTheScopesMemo)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 151.25, 150.0, "Apple Inc."));
    test_support::ScopedDefaultQuoteClient client(fake);

    const auto calls = [&] { return fake->calls().size(); };
    kestrava::refresh_live_snapshot(QStringLiteral("AAPL"));
    // The number of requests behind one lookup is measured and not written down, so the checks
    // below hold however many the lookup makes.
    const size_t per_lookup = calls();
    // With zero requests the later comparisons would pass without proving anything.
    ASSERT_GT(per_lookup, 0u);
    kestrava::refresh_live_snapshot(QStringLiteral("AAPL"));
    EXPECT_EQ(calls(), 2 * per_lookup) << "no memo outside a run";

    {
        const LiveSnapshotMemoScope scope(std::make_shared<LiveSnapshotMemo>());
        ASSERT_NE(kestrava::current_live_snapshot_memo(), nullptr);
        const Json first = kestrava::require_live_snapshot(QStringLiteral("aapl"));
        // Lower case and surrounding blanks lead to the same ticker, so this must hit the answer
        // remembered for "aapl".
        const Json again = kestrava::require_live_snapshot(QStringLiteral(" AAPL "));
        EXPECT_EQ(first, again);
        EXPECT_EQ(first.at("spot_price"), 151.25);
        // Two lookups outside the scope and one inside make three; the repeated one added nothing.
        EXPECT_EQ(calls(), 3 * per_lookup);
        EXPECT_THROW(kestrava::require_live_snapshot(QStringLiteral("ZZZZ")), kestrava::LiveSnapshotUnavailable);
        const size_t after_failure = calls();
        EXPECT_THROW(kestrava::require_live_snapshot(QStringLiteral("ZZZZ")), kestrava::LiveSnapshotUnavailable);
        EXPECT_EQ(calls(), after_failure) << "a ticker without data is not asked for twice in a run";
    }
    // The end of the scope takes the memo away, so a later run starts without old prices.
    EXPECT_EQ(kestrava::current_live_snapshot_memo(), nullptr);
}
