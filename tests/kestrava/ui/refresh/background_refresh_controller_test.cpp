/*
 * Runs the refresh controller over small in-memory items on real pool threads and checks what
 * comes back to the GUI thread: the apply callback and the banner's badge, title and detail. A
 * test starts a run with a fetch function that returns a new item, returns nullopt or throws,
 * pumps events until the run ends and then reads what was recorded. Where a state in the middle of
 * a run matters, a semaphore holds the fetches there. A held fetch occupies a pool thread, so its
 * gate must be released before anything waits for the pool. The last two tests do without the
 * fixture and use the global pool.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "kestrava/refresh/market_data.h"
#include "trade/trade_models.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "support/fake_quote_client.h"
#include "support/event_pump.h"

using kestrava::BackgroundRefreshController;
using kestrava::RefreshStatusBanner;
using kestrava::ShouldContinueFn;

using test_support::pump_until;

namespace {

// The smallest item a run can carry: the symbol tells items apart in labels and order checks, and
// the mark shows whether a fetch's change came through.
struct Row {
    QString symbol;
    double mark = 0.0;
};

// Gives a failure or progress text its item name. An empty symbol still yields a word, unlike the
// bare-symbol label in BlankFailureMessagesStillCount.
QString row_label(const Row& row)
{
    return row.symbol.isEmpty() ? QStringLiteral("Unknown") : row.symbol;
}

// What the apply callback received. The call count tells "not applied" from "applied with no
// rows".
struct Applied {
    int calls = 0;
    std::vector<Row> rows;
    QStringList failures;
    // Starts as true so that a later check for false can only pass if the callback really wrote
    // it.
    bool cancelled = true;
};

// The window owns the banner and the controller, while the pool belongs to the fixture, so a test
// can wait for its own tasks without touching the global pool.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        banner = new RefreshStatusBanner(shared::UiSettings{}, window.get());
        controller = new BackgroundRefreshController(banner, window.get(), &pool);
    }
    // The window goes first and takes the controller with it, and only then is the pool drained. A
    // test that leaves a fetch blocked on its gate would hang here.
    void TearDown() override
    {
        window.reset();
        pool.waitForDone();
    }

    // The callback keeps a reference, so the Applied must outlive the run. It also checks on every
    // call that results are delivered on the GUI thread, since callers may touch widgets there.
    BackgroundRefreshController::ApplyResultsFn<Row> recorder(Applied& applied)
    {
        return [&applied](std::vector<Row> rows, QStringList failures, bool cancelled) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++applied.calls;
            applied.rows = std::move(rows);
            applied.failures = std::move(failures);
            applied.cancelled = cancelled;
        };
    }

    // Waits in three steps: events are pumped until the controller reports idle, the pool finishes
    // its remaining tasks, and a last pass delivers whatever those tasks posted. Without that last
    // pass a late, unwanted apply call could go unnoticed.
    void wait_idle()
    {
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(pump_until([&] { return !controller->is_running(); }));
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    QThreadPool pool;
    std::unique_ptr<QWidget> window;
    RefreshStatusBanner* banner = nullptr;
    BackgroundRefreshController* controller = nullptr;
};

// A fetch that blocks on `gate` (one release per item) and then gives no update.
std::function<std::optional<Row>(Row&, const ShouldContinueFn&)> held_until_released(std::shared_ptr<QSemaphore> gate)
{
    // The gate is captured by value, so the shared semaphore lives as long as any task that may
    // still block on it.
    return [gate](Row&, const ShouldContinueFn&) -> std::optional<Row> {
        gate->acquire();
        return std::nullopt;
    };
}

std::vector<Row> rows_of(std::initializer_list<const char*> symbols)
{
    std::vector<Row> rows;
    for (const char* symbol : symbols) {
        rows.push_back(Row{QString::fromLatin1(symbol), 0.0});
    }
    return rows;
}

}  // namespace

// Three items take the three ways through a run: AAPL succeeds, MSFT throws and SPY is held. The
// hold gives the GUI time to show the second report, which proves that a failure counts as
// progress and does not stop the run.
TEST_F(ControllerTest, OneFailingItemOfThreeIsOneIssueAndProgressGoesOn)
{
    auto gate = std::make_shared<QSemaphore>();
    // Begins true and is only ever cleared, so a single fetch on the GUI thread is enough to fail
    // the check at the end.
    std::atomic<bool> ran_off_gui{true};
    QThread* gui = QThread::currentThread();
    Applied applied;
    const bool started = controller->start<Row>(
        rows_of({"AAPL", "MSFT", "SPY"}),
        [gate, gui, &ran_off_gui](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
            if (QThread::currentThread() == gui) {
                ran_off_gui = false;
            }
            if (row.symbol == "MSFT") {
                throw std::runtime_error("quote service unavailable");
            }
            if (row.symbol == "SPY") {
                gate->acquire();  // hold the last item until the GUI has seen the second report
            }
            return Row{row.symbol, 1.5};
        },
        recorder(applied), QStringLiteral("3 trade rows"), QStringLiteral("trade rows"), row_label);
    ASSERT_TRUE(started);
    EXPECT_TRUE(controller->is_running());
    EXPECT_TRUE(banner->isVisibleTo(window.get()));
    EXPECT_EQ(banner->badge()->text(), "LIVE");
    EXPECT_EQ(banner->title_label()->text(), "Refreshing  3 trade rows");

    // The failed item still reports its progress.
    ASSERT_TRUE(pump_until([&] { return banner->detail_label()->text() == "2 of 3 complete: MSFT"; }));
    // Two items are done, yet nothing has been applied: results are handed over once, when the
    // whole run has ended.
    EXPECT_EQ(applied.calls, 0);
    gate->release();
    wait_idle();

    EXPECT_TRUE(ran_off_gui);
    ASSERT_EQ(applied.calls, 1);
    // The failed item is left out of the rows and the others close up in their order, so SPY moves
    // from index 2 to index 1.
    ASSERT_EQ(applied.rows.size(), 2u);
    EXPECT_EQ(applied.rows[0].symbol, "AAPL");
    EXPECT_EQ(applied.rows[1].symbol, "SPY");
    EXPECT_EQ(applied.rows[1].mark, 1.5);
    EXPECT_EQ(applied.failures, QStringList{"MSFT: quote service unavailable"});
    EXPECT_FALSE(applied.cancelled);
    EXPECT_EQ(banner->badge()->text(), "ISSUE");
    EXPECT_EQ(banner->title_label()->text(), "Refresh finished with 1 issue.");
    EXPECT_EQ(banner->detail_label()->text(), "MSFT: quote service unavailable");
    EXPECT_FALSE(controller->is_running());
}

// The title depends on how many items failed: two of two is a failed refresh, two of three is "2
// issues", none of five is a success. The detail line shows the first failure only.
TEST_F(ControllerTest, OutcomeTitlesByFailureCount)
{
    struct Case {
        std::vector<Row> rows;
        QString title;
        QString detail;
    };
    const std::vector<Case> cases = {
        {rows_of({"BAD1", "BAD2"}), "Refresh failed.", "BAD1: no price"},
        {rows_of({"BAD1", "OK", "BAD2"}), "Refresh finished with 2 issues.", "BAD1: no price"},
        {rows_of({"A", "B", "C", "D", "E"}), "Refreshed 5 trade rows.", "Stored values are now current."},
    };
    for (const Case& c : cases) {
        Applied applied;
        ASSERT_TRUE(controller->start<Row>(
            c.rows,
            [](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
                if (row.symbol.startsWith("BAD")) {
                    throw std::runtime_error("no price");
                }
                return std::nullopt;
            },
            recorder(applied), QStringLiteral("5 trade rows"), QStringLiteral("trade rows"), row_label));
        // Each run must end before the next start, because a new run would replace the one under
        // way and its results would be dropped.
        wait_idle();
        EXPECT_EQ(applied.calls, 1);
        EXPECT_EQ(banner->title_label()->text(), c.title);
        EXPECT_EQ(banner->detail_label()->text(), c.detail);
    }
    // These look at the last case, the successful one: its banner is due to hide.
    EXPECT_EQ(banner->badge()->text(), "DONE");
    EXPECT_TRUE(banner->hide_pending());
}

// The fetch gets a reference to the run's own item. Writing 2.25 into it and returning nullopt
// must deliver that same item, changed, and not drop it.
TEST_F(ControllerTest, NulloptMeansTheItemChangedInPlace)
{
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(
        rows_of({"AAPL"}),
        [](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
            row.mark = 2.25;
            return std::nullopt;
        },
        recorder(applied), QStringLiteral("selected trade"), QStringLiteral("trade")));
    wait_idle();
    ASSERT_EQ(applied.rows.size(), 1u);
    EXPECT_EQ(applied.rows[0].mark, 2.25);
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 1 trade.");
}

// Covers missing labels. A blank start label becomes "items" in both the running and the finished
// title.
TEST_F(ControllerTest, LabelFallbacks)
{
    auto gate = std::make_shared<QSemaphore>();
    Applied applied;
    ASSERT_TRUE(
        controller->start<Row>(rows_of({"A"}), held_until_released(gate), recorder(applied), QStringLiteral("   ")));
    EXPECT_EQ(banner->title_label()->text(), "Refreshing  items");
    EXPECT_EQ(banner->detail_label()->text(), "0 of 1 complete");
    gate->release();
    wait_idle();
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 1 items.");

    ASSERT_TRUE(controller->start<Row>(
        rows_of({"A", "B"}), [](Row&, const ShouldContinueFn&) -> std::optional<Row> { return std::nullopt; },
        recorder(applied), QStringLiteral(" 2 tracked What IF? records ")));
    wait_idle();
    // Without a separate label for the finished title, the trimmed start label follows the item
    // count. Here the count is 2 and the label begins with its own 2, hence "2 2".
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 2 2 tracked What IF? records.");
}

// A failure counts even when it says nothing. The blank message and the thrown int both get the
// standard text; the item with an empty label has no "name: " prefix, while C keeps its own.
TEST_F(ControllerTest, BlankFailureMessagesStillCount)
{
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(
        rows_of({"A", "", "C"}),
        [](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
            if (row.symbol.isEmpty()) {
                throw std::runtime_error("   ");
            }
            if (row.symbol == "C") {
                throw 42;  // not even an exception type
            }
            return std::nullopt;
        },
        recorder(applied), QStringLiteral("3 trade rows"), QString(), [](const Row& row) { return row.symbol; }));
    wait_idle();
    ASSERT_EQ(applied.calls, 1);
    EXPECT_EQ(applied.failures, (QStringList{"Current data is unavailable.", "C: Current data is unavailable."}));
    EXPECT_EQ(banner->title_label()->text(), "Refresh finished with 2 issues.");
    EXPECT_EQ(banner->detail_label()->text(), "Current data is unavailable.");
}

// An exception from the label function is not an item failure. It ends the whole run: nothing is
// applied, not even A, and the detail shows the bare message with no item name before it.
TEST_F(ControllerTest, FailingItemLabelEndsTheRunWithoutApplying)
{
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(
        rows_of({"A", "B"}), [](Row&, const ShouldContinueFn&) -> std::optional<Row> { return std::nullopt; },
        recorder(applied), QStringLiteral("2 trade rows"), QString(),
        [](const Row& row) -> QString {
            if (row.symbol == "B") {
                throw std::runtime_error("label exploded");
            }
            return row.symbol;
        }));
    wait_idle();
    EXPECT_EQ(applied.calls, 0);
    EXPECT_EQ(banner->badge()->text(), "ISSUE");
    EXPECT_EQ(banner->title_label()->text(), "Refresh failed.");
    EXPECT_EQ(banner->detail_label()->text(), "label exploded");
}

// A second start while the first run is blocked must replace it: the old run's results are dropped
// and it takes up no further items.
TEST_F(ControllerTest, SupersededRunAppliesNothingAndStopsEarly)
{
    // More items than workers: the first run is mid-way when the second one replaces it.
    const int workers = std::min(kestrava::REFRESH_PARALLEL_ITEMS, pool.maxThreadCount());
    auto gate = std::make_shared<QSemaphore>();
    auto first_calls = std::make_shared<std::atomic<int>>(0);
    Applied first;
    ASSERT_TRUE(controller->start<Row>(
        rows_of({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"}),
        [gate, first_calls](Row&, const ShouldContinueFn&) -> std::optional<Row> {
            ++*first_calls;
            gate->acquire();
            return std::nullopt;
        },
        recorder(first), QStringLiteral("12 trade rows")));
    const qint64 first_id = controller->active_request_id();
    // From here each worker sits inside a fetch, so the count of first-run calls stands at exactly
    // the number of workers.
    ASSERT_TRUE(pump_until([&] { return first_calls->load() == workers; }));

    Applied second;
    ASSERT_TRUE(controller->start<Row>(
        rows_of({"W", "X", "Y", "Z"}),
        [](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
            return Row{row.symbol, 9.0};
        },
        recorder(second), QStringLiteral("4 trade rows")));
    // Request ids go up by one with each accepted start.
    EXPECT_EQ(controller->active_request_id(), first_id + 1);
    EXPECT_TRUE(banner->title_label()->text().endsWith("4 trade rows"));

    // One release for each blocked fetch and none to spare. A worker that wrongly went on to
    // another item would raise the call count and block again.
    gate->release(workers);
    wait_idle();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(first_calls->load(), workers) << "a superseded run starts no further item";
    ASSERT_EQ(second.calls, 1);
    EXPECT_EQ(second.rows.size(), 4u);
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 4 4 trade rows.");
}

// Items run side by side, up to the bound; the results and the progress keep the items' order.
TEST_F(ControllerTest, ItemsRunSideBySideAndKeepTheirOrder)
{
    // Same bound as in the superseded-run test: the peak measured below may not exceed it.
    const int workers = std::min(kestrava::REFRESH_PARALLEL_ITEMS, pool.maxThreadCount());
    auto in_flight = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    Applied applied;
    std::vector<Row> rows;
    for (int i = 0; i < 24; ++i) {
        rows.push_back(Row{QStringLiteral("S%1").arg(i), 0.0});
    }
    ASSERT_TRUE(controller->start<Row>(
        rows,
        [in_flight, most](Row& row, const ShouldContinueFn&) -> std::optional<Row> {
            const int now = ++*in_flight;
            int seen = most->load();
            // Raises the recorded peak without a lock. A failed exchange reloads the current peak
            // into seen, so the loop ends once this thread has stored its value or another has
            // stored one at least as high.
            while (now > seen && !most->compare_exchange_weak(seen, now)) {
            }
            // Later items finish first, so the workers' answers arrive out of order.
            QThread::msleep(static_cast<unsigned long>(30 - row.symbol.mid(1).toInt()));
            --*in_flight;
            return Row{row.symbol, 1.0};
        },
        recorder(applied), QStringLiteral("24 trade rows"), QString(), row_label));
    QStringList progress;
    QElapsedTimer clock;
    clock.start();
    // Pumps by hand to note each change of the detail text it sees. Reports that arrive between
    // two looks may be missed, so the check below tests each text by itself and not the full list.
    // The 20 seconds keep a stuck run from looping forever.
    while (controller->is_running() && clock.elapsed() < 20000) {
        const QString detail = banner->detail_label()->text();
        if (progress.isEmpty() || progress.last() != detail) {
            progress.append(detail);
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    wait_idle();
    ASSERT_EQ(applied.calls, 1);
    ASSERT_EQ(applied.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(applied.rows[i].symbol, rows[i].symbol);
    }
    EXPECT_LE(most->load(), workers);
    // With a single worker, items can only run one at a time, so overlap is expected only from two
    // workers up.
    if (workers > 1) {
        EXPECT_GT(most->load(), 1) << "items ran one after another";
    }
    // Every progress text names the last of the first k items.
    for (const QString& text : progress) {
        // The leading number is k, and the text must name item k - 1: "3 of 24 complete: S2". "0
        // of 24 complete" names no item, and a closing text that does not start with a number also
        // reads as 0, so both are skipped.
        const int k = text.section(QLatin1Char(' '), 0, 0).toInt();
        if (k > 0) {
            EXPECT_EQ(text, QStringLiteral("%1 of 24 complete: S%2").arg(k).arg(k - 1));
        }
    }
}

// The detail is read straight after start, with no events pumped between, so start itself must set
// the zero count.
TEST_F(ControllerTest, NewRunShowsZeroProgressAtOnce)
{
    auto gate = std::make_shared<QSemaphore>();
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(rows_of({"W", "X", "Y", "Z"}), held_until_released(gate), recorder(applied),
                                       QStringLiteral("4 trade rows")));
    EXPECT_EQ(banner->detail_label()->text(), "0 of 4 complete");
    gate->release(4);
    wait_idle();
}

// A start with no items is refused and hides the banner, but it must not cancel the run already
// going. That run still applies its result, and its end brings the banner back.
TEST_F(ControllerTest, EmptyStartHidesBannerAndLeavesTheRunGoing)
{
    auto gate = std::make_shared<QSemaphore>();
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(rows_of({"A"}), held_until_released(gate), recorder(applied),
                                       QStringLiteral("selected trade"), QStringLiteral("trade")));
    Applied unused;
    // The fetch function can be null because there is no item to call it for.
    EXPECT_FALSE(controller->start<Row>({}, nullptr, recorder(unused), QStringLiteral("nothing")));
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    EXPECT_TRUE(controller->is_running());
    gate->release();
    wait_idle();
    EXPECT_EQ(applied.calls, 1);
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 1 trade.");
    EXPECT_TRUE(banner->isVisibleTo(window.get()));
}

// Shutdown takes effect at once, though both fetches may still be blocked: the controller is idle
// and the banner hidden before the gate opens. What those tasks deliver afterwards must be
// ignored.
TEST_F(ControllerTest, ShutdownDropsTheRunAndRefusesLaterOnes)
{
    auto gate = std::make_shared<QSemaphore>();
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(rows_of({"A", "B"}), held_until_released(gate), recorder(applied),
                                       QStringLiteral("2 trade rows")));
    controller->shutdown();
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    EXPECT_FALSE(controller->is_running());
    gate->release(2);
    pool.waitForDone();
    // Delivers anything the finished tasks posted, so the zero below means that late results were
    // dropped and not merely still queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.calls, 0);
    EXPECT_FALSE(banner->isVisibleTo(window.get()));

    // A run after shutdown is refused and leaves the banner as it is.
    banner->set_warning(QStringLiteral("kept"));
    EXPECT_FALSE(controller->start<Row>(
        rows_of({"C"}), [](Row&, const ShouldContinueFn&) -> std::optional<Row> { return std::nullopt; },
        recorder(applied), QStringLiteral("1 trade row")));
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.calls, 0);
    EXPECT_EQ(banner->title_label()->text(), "kept");
}

// Cancelling hides the banner and reports idle while the fetch is still blocked. The released
// fetch then runs to its end, but its result is not applied and the banner stays hidden.
TEST_F(ControllerTest, CancelActiveDropsTheRun)
{
    auto gate = std::make_shared<QSemaphore>();
    Applied applied;
    ASSERT_TRUE(controller->start<Row>(rows_of({"A"}), held_until_released(gate), recorder(applied),
                                       QStringLiteral("1 trade row")));
    controller->cancel_active();
    EXPECT_FALSE(controller->is_running());
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    gate->release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.calls, 0);
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
}

// Destroys the window while fetches are blocked, with one run already replaced by a second. The
// counters and the gate are shared pointers captured by value, because the tasks go on using them
// after the window is gone.
TEST(ControllerLifetime, ClosingTheWindowWhileTasksRunNeitherCrashesNorApplies)
{
    auto gate = std::make_shared<QSemaphore>();
    auto seen_stop = std::make_shared<std::atomic<int>>(0);
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto applied = std::make_shared<int>(0);
    {
        auto* window = new QWidget;
        auto* banner = new RefreshStatusBanner(shared::UiSettings{QStringLiteral("light_day"), 1.0}, window);
        auto* controller = new BackgroundRefreshController(banner, window);  // the global pool
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(controller->start<Row>(
                rows_of({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"}),
                [gate, seen_stop, calls](Row& row, const ShouldContinueFn& should_continue) -> std::optional<Row> {
                    ++*calls;
                    gate->acquire();
                    if (!should_continue()) {
                        ++*seen_stop;
                    }
                    return Row{row.symbol, 3.0};
                },
                [applied](std::vector<Row>, QStringList, bool) { ++*applied; }, QStringLiteral("16 trade rows"),
                QString(), row_label));
        }
        // At least one fetch must have begun before the window is deleted; otherwise no running
        // item could notice the stop.
        ASSERT_TRUE(pump_until([&] { return calls->load() >= 1; }));
        delete window;  // banner and controller go with it, tasks still running
    }
    // The two runs hold 32 items between them, so 40 releases leave no fetch blocked even if every
    // item were started.
    gate->release(40);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::processEvents();
    // Deferred deletions are not carried out by the processEvents call above outside an event
    // loop, so they are flushed explicitly to bring out any late access.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(*applied, 0);
    EXPECT_GE(seen_stop->load(), 1) << "the running item saw that its run is no longer wanted";
    // Each run had at most its workers' items under way; none started another.
    const int workers = std::min(kestrava::REFRESH_PARALLEL_ITEMS, QThreadPool::globalInstance()->maxThreadCount());
    // With 4 workers, for example, the two runs may begin at most 8 of their 32 items.
    EXPECT_LE(calls->load(), 2 * workers) << "every worker stopped before its next item";
}

// The journal's use: copies of trades re-marked through the symbol lookup. A trade whose lookup
// finds no price is an issue and keeps the live snapshot it had.
TEST(ControllerWithLookups, TradeWithoutAPriceIsAnIssueAndKeepsItsSnapshot)
{
    // Quotes exist for AAPL and MSFT only, which makes ZZZZ the one lookup that fails.
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 151.25, 150.0, "Apple Inc."));
    fake->set_fast_quote("MSFT", test_support::make_fast_quote("MSFT", 410.5, 405.0, "Microsoft"));
    test_support::ScopedDefaultQuoteClient scope(fake);

    std::map<QString, trade::TradeRecord> store;
    for (const char* symbol : {"AAPL", "ZZZZ", "MSFT"}) {
        trade::TradeRecord trade;
        trade.symbol = QString::fromLatin1(symbol);
        trade.live_snapshot = Json{{"spot_price", 99.0}, {"company_name", "before"}};
        // The id is the one a new record comes with. The three must differ, or the trades would
        // overwrite one another in the map.
        store[trade.trade_id] = trade;
    }
    // Workers change these copies; the store itself is written only in the apply callback.
    std::vector<trade::TradeRecord> copies;
    for (const auto& [id, trade] : store) {
        copies.push_back(trade);
    }

    QWidget window;
    auto* banner = new RefreshStatusBanner(shared::UiSettings{}, &window);
    auto* controller = new BackgroundRefreshController(banner, &window);
    bool done = false;
    ASSERT_TRUE(controller->start<trade::TradeRecord>(
        copies,
        [](trade::TradeRecord& trade, const ShouldContinueFn&) -> std::optional<trade::TradeRecord> {
            // When the lookup throws, the assignment never happens and the trade counts as failed,
            // so the callback does not get it and its stored snapshot stays as it was.
            trade.live_snapshot = kestrava::require_live_snapshot(trade.symbol);
            return std::nullopt;
        },
        [&store, &done](std::vector<trade::TradeRecord> refreshed, QStringList failures, bool) {
            for (const auto& trade : refreshed) {
                store[trade.trade_id].live_snapshot = trade.live_snapshot;
            }
            EXPECT_EQ(failures, QStringList{"ZZZZ: Could not load market data for ZZZZ."});
            done = true;
        },
        QStringLiteral("3 trade rows"), QStringLiteral("trade rows"),
        [](const trade::TradeRecord& trade) {
            return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
        }));
    ASSERT_TRUE(pump_until([&] { return done; }));
    EXPECT_EQ(banner->title_label()->text(), "Refresh finished with 1 issue.");
    EXPECT_EQ(banner->detail_label()->text(), "ZZZZ: Could not load market data for ZZZZ.");
    for (const auto& [id, trade] : store) {
        if (trade.symbol == "ZZZZ") {
            // The spot of 99.0 and the name "before" are the values set at the start; finding both
            // shows that the failure wrote nothing.
            EXPECT_EQ(trade.live_snapshot.at("spot_price"), 99.0);
            EXPECT_EQ(trade.live_snapshot.at("company_name"), "before");
        } else {
            EXPECT_NE(trade.live_snapshot.at("spot_price"), 99.0);
            EXPECT_FALSE(trade.live_snapshot.contains("error_text"));
        }
    }
    // Lets the pool's tasks finish before the window and then the fake quote client go out of
    // scope.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
}
