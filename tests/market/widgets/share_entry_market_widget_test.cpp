/*
 * Checks a panel that loads daily bars, 5-minute bars and a company name for a ticker in the
 * background and shows spot, moves, averages and a regime. Most tests install a fake quote client
 * as the default, set a symbol and pump the event loop until spot_updated arrives, which marks the
 * end of a load whether it succeeded or failed. The labels are read after that signal. The later
 * HTTP tests drive the same path through a real client and a loopback server, and the last one
 * checks the layout alone.
 */
#include "market/widgets/share_entry_market_widget.h"
#include "base/pool_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QThreadPool>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "market/widgets/chart_widget.h"
#include "quote/http_quote_client.h"
#include "shared/app_style.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

using market::ShareEntryMarketWidget;
using shared::UiSettings;

namespace {

using Op = test_support::FakeQuoteClient::Op;
// Placeholder the panel shows wherever a value is missing.
const QString kDash = QStringLiteral("\u2014");

UiSettings settings(const char* theme, double scale = 1.0)
{
    UiSettings s;
    s.theme = QString::fromLatin1(theme);
    s.scale = scale;
    return s;
}

// The last value is start + step * (n - 1), which the expected texts rely on: ramp(252) ends at
// 351 and ramp(30, 10.0) at 39. With n = 0 the series is empty.
std::vector<double> ramp(int n, double start = 100.0, double step = 1.0)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(start + step * i);
    }
    return v;
}

// The daily bars end on 2025-02-28 and the 5-minute bars start at 9:30 New York time that same
// day. Either list may be empty. The fast quote supplies the company name; its 1.0 figures differ
// from the bar prices used in these tests, so a spot taken from the quote would be noticed.
std::shared_ptr<test_support::FakeQuoteClient> client_for(const std::string& symbol, const std::vector<double>& daily,
                                                          const std::vector<double>& intraday)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_history_for_interval(symbol, "1d", test_support::make_daily_history(symbol, QDate(2025, 2, 28), daily));
    fake->set_history_for_interval(
        symbol, "5m",
        test_support::make_intraday_history(
            symbol, QDateTime(QDate(2025, 2, 28), QTime(9, 30), QTimeZone("America/New_York")), 5, intraday));
    fake->set_fast_quote(symbol, test_support::make_fast_quote(symbol, 1.0, 1.0, "Sample Corp"));
    return fake;
}

// Records each signal in order. The connection captures this, so a spy must not be copied or
// moved, and it has to be alive whenever the panel emits. The slot runs directly inside the emit,
// so an event is recorded before the emitting call returns.
struct SpotSpy {
    explicit SpotSpy(ShareEntryMarketWidget& w)
    {
        QObject::connect(&w, &ShareEntryMarketWidget::spot_updated,
                         [this](const QString& s, std::optional<double> spot) { events.emplace_back(s, spot); });
    }
    std::vector<std::pair<QString, std::optional<double>>> events;
};

void expect_idle(const ShareEntryMarketWidget& w)
{
    EXPECT_EQ(w.summary_label()->text(), QStringLiteral("Enter a ticker to load market context."));
    EXPECT_EQ(w.spot_label()->text(), "Spot: " + kDash);
    EXPECT_EQ(w.today_label()->text(), "Today: " + kDash);
    EXPECT_EQ(w.ma200_label()->text(), "MA200: " + kDash);
    EXPECT_TRUE(w.meta_label()->text().isEmpty());
    // A panel built without charts returns null for these labels, so they are checked only when
    // present.
    if (w.intraday_meta()) {
        EXPECT_EQ(w.intraday_meta()->text(), QStringLiteral("Intraday spot movement"));
        EXPECT_EQ(w.daily7_meta()->text(), QStringLiteral("Short-term closing trend"));
    }
}

}  // namespace

TEST(ShareEntryMarketWidget, ValueTextsAndColours)
{
    const UiSettings light = settings("light_day");
    const UiSettings dark = settings("dark_graphite");
    ShareEntryMarketWidget l(nullptr, &light);
    ShareEntryMarketWidget d(nullptr, &dark);
    const QString muted = shared::theme_palette("light_day").value("muted");

    // The argument is already in percent, not a fraction: 1.234 gives "+1.23%". Zero carries a
    // plus sign too.
    EXPECT_EQ(ShareEntryMarketWidget::fmt_pct(1.234), QStringLiteral("+1.23%"));
    EXPECT_EQ(ShareEntryMarketWidget::fmt_pct(-0.5), QStringLiteral("-0.50%"));
    EXPECT_EQ(ShareEntryMarketWidget::fmt_pct(0.0), QStringLiteral("+0.00%"));
    EXPECT_EQ(ShareEntryMarketWidget::fmt_pct(12.5), QStringLiteral("+12.50%"));
    EXPECT_EQ(ShareEntryMarketWidget::fmt_pct(std::nullopt), kDash);

    EXPECT_EQ(l.fmt_dist("Today", 1.234), QStringLiteral("Today: <span style='color:#1f7a3e;'>+1.23%</span>"));
    EXPECT_EQ(l.color(-2.0), QStringLiteral("#9f2d2d"));
    // Zero and a missing value share the muted colour, so green and red are kept for real moves.
    EXPECT_EQ(l.color(0.0), muted);
    EXPECT_EQ(l.color(std::nullopt), muted);
    EXPECT_EQ(d.color(2.0), QStringLiteral("#7ee787"));
    EXPECT_EQ(d.color(-2.0), QStringLiteral("#ff7b72"));
    EXPECT_EQ(l.title(), QStringLiteral("Market View"));
    expect_idle(l);
}

TEST(ShareEntryMarketWidget, LoadsShowsAndServesTheCache)
{
    auto fake = client_for("ABC", ramp(252), {350.0, 351.0, 352.5});
    test_support::ScopedDefaultQuoteClient scope(fake);
    const UiSettings light = settings("light_day");
    ShareEntryMarketWidget w(nullptr, &light);
    SpotSpy spy(w);

    w.set_symbol(QStringLiteral(" abc "));
    EXPECT_EQ(w.symbol(), QStringLiteral("ABC"));
    EXPECT_EQ(w.summary_label()->text(), QStringLiteral("Loading market context for ABC\u2026"));
    // Results are delivered through the event loop, so nothing arrives unless it is pumped. The
    // assert also protects the reads of events[0] below.
    ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }));

    EXPECT_EQ(w.summary_label()->text(), QStringLiteral("<b>ABC</b>  Regime: <b>Bullish</b>"));
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("Sample Corp"));
    // The spot is the last 5-minute price, 352.5, not the last daily close of 351.
    EXPECT_EQ(w.spot_label()->text(), QStringLiteral("Spot: 352.5000"));
    // Last close 351 against 350 a bar back and 344 seven bars back.
    EXPECT_EQ(w.today_label()->text(), QStringLiteral("Today: <span style='color:#1f7a3e;'>+0.29%</span>"));
    // 351 / 344 - 1 is 2.03%, and 351 / 350 - 1 in the line above is 0.29%.
    EXPECT_EQ(w.move7_label()->text(), QStringLiteral("7D: <span style='color:#1f7a3e;'>+2.03%</span>"));
    // The range matches (351 - 261) / 261 = 34.48%, where 261 is the close 90 bars before the
    // last.
    EXPECT_EQ(w.meta_label()->text(), QStringLiteral("As of: 2025-02-28   \u2022   90D range: +34.48%"));
    // This is the same figure as Today. The rise across the 5-minute bars, from 350 to 352.5,
    // would read +0.71%.
    EXPECT_EQ(w.intraday_meta()->text(), QStringLiteral("Move +0.29%"));
    EXPECT_EQ(w.daily7_meta()->text(), QStringLiteral("Move +2.03%"));
    ASSERT_EQ(spy.events.size(), 1u);
    EXPECT_EQ(spy.events[0].first, QStringLiteral("ABC"));
    EXPECT_EQ(spy.events[0].second, 352.5);

    // Back to the symbol later: shown at once from the cache, no request, signal before returning.
    w.set_symbol("");
    expect_idle(w);
    // Forgets the requests of the first load, so that any call recorded from here on would come
    // from the second visit to ABC.
    fake->clear_calls();
    w.set_symbol("ABC");
    // The loop is not pumped in between, so the signal was sent inside set_symbol. A count of 2
    // also shows that clearing the symbol sent none.
    EXPECT_EQ(spy.events.size(), 2u);
    EXPECT_EQ(w.spot_label()->text(), QStringLiteral("Spot: 352.5000"));
    EXPECT_TRUE(fake->calls().empty());
}

TEST(ShareEntryMarketWidget, StaleResultsAreDroppedAndNotCached)
{
    auto fake = client_for("ABC", ramp(30), {});
    fake->set_history_for_interval("XYZ", "1d",
                                   test_support::make_daily_history("XYZ", QDate(2025, 2, 28), ramp(30, 10.0)));
    // With no 5-minute bars the spot falls back to the last daily close, 10 + 29 = 39, and the
    // chart caption says that intraday data is unavailable.
    fake->set_history_for_interval("XYZ", "5m", quote::PriceHistory{});
    fake->set_fast_quote("XYZ", test_support::make_fast_quote("XYZ", 1.0, 1.0, "Xyz Inc"));
    test_support::ScopedDefaultQuoteClient scope(fake);
    const UiSettings light = settings("light_day");
    ShareEntryMarketWidget w(nullptr, &light);
    SpotSpy spy(w);

    w.set_symbol("ABC");
    // Replaces the symbol before the loop has run, so any result for ABC reaches a panel that has
    // moved on.
    w.set_symbol("XYZ");
    ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }));
    // Let the workers finish first, then process the events they queued. Checking right after the
    // XYZ signal could miss a late result for ABC.
    base::network_pool()->waitForDone(5000);
    QThreadPool::globalInstance()->waitForDone(5000);
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.events.size(), 1u);
    EXPECT_EQ(spy.events[0].first, QStringLiteral("XYZ"));
    EXPECT_EQ(spy.events[0].second, 39.0);
    EXPECT_EQ(w.intraday_meta()->text(), QStringLiteral("Intraday unavailable"));
    EXPECT_EQ(w.daily7_title()->text(), QStringLiteral("7 Trading Days"));
    EXPECT_TRUE(w.has_cached("XYZ"));
    EXPECT_FALSE(w.has_cached("ABC"));
}

TEST(ShareEntryMarketWidget, FailureShowsTheEscapedErrorAndIsNotCached)
{
    auto fake = client_for("ABC", ramp(30), {});
    // Both the symbol and the message contain markup characters, because the summary label is rich
    // text and must show them literally.
    fake->set_failure(Op::History, "A<B", "bad <b>answer</b> & more");
    test_support::ScopedDefaultQuoteClient scope(fake);
    const UiSettings dark = settings("dark_graphite");
    ShareEntryMarketWidget w(nullptr, &dark);
    SpotSpy spy(w);

    w.set_symbol("a<b");
    EXPECT_EQ(w.summary_label()->text(), QStringLiteral("Loading market context for A&lt;B\u2026"));
    ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }));
    EXPECT_EQ(w.summary_label()->text(),
              QStringLiteral("Failed to load market context for A&lt;B: bad &lt;b&gt;answer&lt;/b&gt; &amp; more"));
    // The signal carries the raw symbol; escaping applies to the label alone. A failure is
    // reported with an empty spot, so listeners still learn that the load ended.
    EXPECT_EQ(spy.events[0].first, QStringLiteral("A<B"));
    EXPECT_FALSE(spy.events[0].second);
    EXPECT_FALSE(w.has_cached("A<B"));
    EXPECT_EQ(w.spot_label()->text(), "Spot: " + kDash);

    fake->clear_calls();
    w.set_symbol("A<B");  // a failure is fetched again
    ASSERT_TRUE(test_support::pump_until([&] { return spy.events.size() == 2; }));
    EXPECT_EQ(fake->call_count(Op::History), 2);
}

TEST(ShareEntryMarketWidget, SparsePayloadShowsDashesAndNoChartsVariant)
{
    // Empty histories are a successful load with nothing to compute, not a failure: the regime
    // reads "Mixed" and the figures become dashes.
    auto fake = client_for("ABC", {}, {});
    test_support::ScopedDefaultQuoteClient scope(fake);
    const UiSettings light = settings("light_day");
    // The third argument turns the charts off, and their accessors then return null.
    ShareEntryMarketWidget w(nullptr, &light, false);
    EXPECT_EQ(w.intraday_chart(), nullptr);
    EXPECT_EQ(w.daily7_title(), nullptr);
    SpotSpy spy(w);

    w.set_symbol("ABC");
    ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }));
    const QString muted = shared::theme_palette("light_day").value("muted");
    EXPECT_EQ(w.summary_label()->text(), QStringLiteral("<b>ABC</b>  Regime: <b>Mixed</b>"));
    // After a load a missing value is a dash inside a coloured span, unlike the plain dash of the
    // idle panel.
    EXPECT_EQ(w.ma50_label()->text(), "MA50: <span style='color:" + muted + ";'>" + kDash + "</span>");
    EXPECT_EQ(w.meta_label()->text(), "As of: " + kDash + "   \u2022   90D range: " + kDash);
    EXPECT_EQ(w.spot_label()->text(), "Spot: " + kDash);
    EXPECT_FALSE(spy.events[0].second);
    w.clear();
    expect_idle(w);
}

TEST(ShareEntryMarketWidget, PanelClosedWhileFetchingGetsNothing)
{
    auto slow = std::make_shared<test_support::FakeQuoteClient>();
    slow->set_before_answer([](const test_support::FakeQuoteClient::Call& call) {
        if (call.op == test_support::FakeQuoteClient::Op::History) {
            // Keeps the fetch running well past the end of the block below, where the panel is
            // destroyed.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });
    slow->set_history("ABC", test_support::make_daily_history("ABC", QDate(2025, 2, 28), ramp(30)));
    test_support::ScopedDefaultQuoteClient scope(slow);
    const UiSettings light = settings("light_day");
    // Lives outside the block because the slot refers to it for as long as the panel exists.
    int delivered = 0;
    {
        ShareEntryMarketWidget w(nullptr, &light);
        QObject::connect(&w, &ShareEntryMarketWidget::spot_updated, [&] { ++delivered; });
        w.set_symbol("ABC");
    }
    // The fetch has to end and its queued events have to be handled before a count of zero means
    // anything.
    base::network_pool()->waitForDone(5000);
    QThreadPool::globalInstance()->waitForDone(5000);
    test_support::pump_for(50);
    EXPECT_EQ(delivered, 0);
}

// ---- over HTTP against the loopback fake quote service ----

namespace {

std::shared_ptr<quote::HttpQuoteClient> http_client(const test_support::FakeQuoteServer& server, long total_ms)
{
    return std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 1000, total_ms});
}

// Does nothing unless the variable is set. The directory must already exist, since saving a pixmap
// does not create it.
void save_screenshot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("KESTRAVA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
    }
}

}  // namespace

TEST(ShareEntryMarketWidgetOverHttp, ServedDailyBarsFillThePanel)
{
    // Declared first so that it outlives the client and the panel that send it requests.
    test_support::FakeQuoteServer server;
    // Ten weeks of daily bars up to Friday 2020-11-06, the quote for the name, and that Friday's
    // 5-minute bars.
    std::vector<double> daily;
    // The three price sources end on different values: the daily closes near 122.51, the quote at
    // 118.69 and the 5-minute bars near 120.69. The spot check below can therefore tell which one
    // was used.
    for (int i = 0; i < 50; ++i) {
        daily.push_back(110.0 + 8.0 * std::sin(i / 6.0) + i * 0.1);
    }
    server.serve_history("AAPL", test_support::make_daily_history("AAPL", QDate(2020, 11, 6), daily));
    const Json quote = test_support::quote_answer(
        "AAPL", {{"shortName", "Apple Inc."}, {"longName", "Apple Inc."}, {"regularMarketPrice", 118.69}});
    ASSERT_TRUE(
        server.add_recorded(test_support::recorded_answer(test_support::quote_url("AAPL"), quote), "quote-AAPL.json"));
    std::vector<double> intraday;
    // 78 bars of 5 minutes cover the 6.5 hours from 9:30 to 16:00; the last one starts at 15:55.
    for (int i = 0; i < 78; ++i) {
        intraday.push_back(118.0 + 1.5 * std::sin(i / 9.0) + i * 0.02);
    }
    const Json intraday_body = test_support::make_chart_body(test_support::make_intraday_history(
        "AAPL", QDateTime(QDate(2020, 11, 6), QTime(9, 30), QTimeZone("America/New_York")), 5, intraday));
    server.set_handler([intraday_body](const test_support::FakeQuoteServer::Request& r)
                           -> std::optional<test_support::FakeQuoteServer::Response> {
        if (r.path == "/v8/finance/chart/AAPL" && r.param("interval") == "5m") {
            return test_support::FakeQuoteServer::Response::json(intraday_body);
        }
        // Returning no response leaves the request to the history and the recorded quote
        // registered above.
        return std::nullopt;
    });
    test_support::ScopedDefaultQuoteClient scope(http_client(server, 5000));

    const UiSettings light = settings("light_day");
    ShareEntryMarketWidget w(nullptr, &light);
    w.resize(640, 420);
    SpotSpy spy(w);
    w.set_symbol("AAPL");
    ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }, 15000));
    // Twelve characters cover the bold ticker and the space after it, which leaves the regime open
    // because it depends on the generated prices.
    EXPECT_EQ(w.summary_label()->text().left(12), QStringLiteral("<b>AAPL</b> "))
        << w.summary_label()->text().toStdString();
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("Apple Inc."));
    ASSERT_TRUE(spy.events[0].second);
    EXPECT_NEAR(*spy.events[0].second, intraday.back(), 1e-9);
    EXPECT_EQ(w.meta_label()->text().left(18), QStringLiteral("As of: 2020-11-06 "));
    EXPECT_TRUE(w.daily7_meta()->text().startsWith(QStringLiteral("Move ")));
    save_screenshot(w, "market-view-loaded.png");
}

TEST(ShareEntryMarketWidgetOverHttp, FailingOrSilentServiceShowsTheFailureWithoutFreezing)
{
    for (const bool silent : {false, true}) {
        test_support::FakeQuoteServer server;
        server.set_handler([silent](const test_support::FakeQuoteServer::Request& r)
                               -> std::optional<test_support::FakeQuoteServer::Response> {
            // True for paths that do not begin with "/v8/", so the chart requests are the ones
            // that fail or hang.
            if (r.path.rfind("/v8/", 0) != 0) {
                return std::nullopt;
            }
            return silent ? test_support::FakeQuoteServer::Response::hang()
                          : test_support::FakeQuoteServer::Response::text("internal error", 500);
        });
        // The short time limit lets a silent service turn into a failure long before the 20 second
        // wait below runs out.
        test_support::ScopedDefaultQuoteClient scope(http_client(server, 800));
        const UiSettings light = settings("light_day");
        ShareEntryMarketWidget w(nullptr, &light);
        SpotSpy spy(w);

        QElapsedTimer clock;
        clock.start();
        w.set_symbol("AAPL");
        // The bound lies under the client's 800 ms limit, so a call that waited for the silent
        // service would exceed it.
        EXPECT_LT(clock.elapsed(), 500) << "set_symbol must not wait for the service";
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // A tick every 20 ms allows about 40 in 800 ms, so more than 10 shows a live loop with
        // room for a slow machine. The error answer may come too quickly to collect that many,
        // hence the check for the silent case alone.
        timer.start(20);
        ASSERT_TRUE(test_support::pump_until([&] { return !spy.events.empty(); }, 20000));
        EXPECT_TRUE(w.summary_label()->text().startsWith(QStringLiteral("Failed to load market context for AAPL: ")))
            << w.summary_label()->text().toStdString();
        EXPECT_FALSE(spy.events[0].second);
        if (silent) {
            EXPECT_GT(ticks, 10) << "the event loop kept running while the service was silent";
        }
    }
}

// Squeezed to its least height (as in a scrolling form), the two small charts stay readable.
TEST(ShareEntryMarketWidget, SmallChartsKeepTheirHeightWhenSqueezed)
{
    for (const double scale : {1.0, 1.4}) {
        SCOPED_TRACE(scale);
        // Declared before window, which owns the panel, so the settings are destroyed after their
        // user.
        const UiSettings s = settings("dark_graphite", scale);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new ShareEntryMarketWidget(&window, &s, true);
        layout->addWidget(view);
        window.resize(900, 50);
        window.show();
        // Lets the pending layout and resize events run; before that the chart heights would not
        // be final.
        QCoreApplication::processEvents();
        // The minimum grows with the interface scale, so each pass compares against its own value.
        const int least = shared::scaled_px(market::MARKET_VIEW_CHART_MIN_HEIGHT, scale);
        EXPECT_GE(view->intraday_chart()->height(), least);
        EXPECT_GE(view->daily7_chart()->height(), least);
    }
}
