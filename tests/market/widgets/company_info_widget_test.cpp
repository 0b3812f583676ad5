/*
 * Checks the company information panel from set_symbol() to the finished labels. A request shows
 * placeholders at once, a background fetch asks the default quote client, and the result comes
 * back through the event loop, so the tests pump events before they read the labels. Cached
 * records and in-flight marks are static and shared by all panels, which is why the fixture clears
 * them around each test. The first tests use an in-memory fake, some with a gate that holds the
 * answer back; later ones go over HTTP to a loopback server.
 */
#include "market/widgets/company_info_widget.h"
#include "base/pool_task.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/external_links.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

#include "quote/http_quote_client.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

using market::CompanyInfoWidget;

namespace {

using Op = test_support::FakeQuoteClient::Op;
const QString kEllipsis = QStringLiteral("\u2026");

// The texts expected below follow from these values: 187.4 is shown as 187.40, 1.234 as +1.23, and
// "buy" as Buy with 23 ratings.
Json apple_info()
{
    return {{"longName", "Apple Inc."},           {"regularMarketPrice", 187.4},  {"regularMarketChange", 1.234},
            {"regularMarketChangePercent", 0.66}, {"fiftyDayAverage", 180.0},     {"twoHundredDayAverage", 170.0},
            {"recommendationKey", "buy"},         {"numberOfAnalystOpinions", 23}};
}

// A fake whose company-information requests `gate` holds, so a test can act while a fetch runs.
std::shared_ptr<test_support::FakeQuoteClient> gated_client(const std::shared_ptr<test_support::CallGate>& gate)
{
    auto client = std::make_shared<test_support::FakeQuoteClient>();
    // The hook keeps its own shared pointer to the gate, so the gate lives as long as the hook
    // does. Other operations go past it without waiting.
    client->set_before_answer([gate](const test_support::FakeQuoteClient::Call& call) {
        if (call.op == Op::CompanyInfo) {
            gate->pass();
        }
    });
    client->set_company_info("AAPL", apple_info());
    return client;
}

// The cache and the in-flight marks outlive a single panel, so without a reset one test's AAPL
// record would answer the next test's request and spoil its call counts.
class CompanyInfoWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { CompanyInfoWidget::reset_shared_state(); }
    void TearDown() override
    {
        // The order matters. Workers have to finish first, then the events they posted are
        // delivered, and the shared state is cleared last; cleared earlier, it could be filled
        // again by a late result. The panels and the client scope of the test body are already
        // destroyed at this point.
        base::network_pool()->waitForDone(15000);
        QThreadPool::globalInstance()->waitForDone(15000);
        QCoreApplication::processEvents();
        CompanyInfoWidget::reset_shared_state();
    }
};

// While loading, the symbol stands in for the company name. The profile link is not part of the
// check because it may still belong to the previous record.
bool shows_loading(const CompanyInfoWidget& w, const QString& symbol)
{
    return w.company_name_label()->text() == symbol &&
           w.spot_label()->text() == QStringLiteral("<b>Spot:</b> ") + kEllipsis &&
           w.earnings_label()->text() == QStringLiteral("<b>Earnings:</b> ") + kEllipsis &&
           w.consensus_label()->text() == QStringLiteral("<b>Consensus:</b> ") + kEllipsis &&
           w.trend_label()->text() == QStringLiteral("<b>Trend:</b> ") + kEllipsis;
}

// Leaves the name label out, since it differs by case: it holds the symbol after a failed fetch,
// but there is no symbol to show after blank input.
bool shows_fallbacks(const CompanyInfoWidget& w)
{
    return w.spot_label()->text() == QStringLiteral("<b>Spot:</b> n/a") &&
           w.earnings_label()->text() == QStringLiteral("<b>Earnings:</b> n/a") &&
           w.consensus_label()->text() == QStringLiteral("<b>Consensus:</b> n/a") &&
           w.trend_label()->text() == QStringLiteral("<b>Trend:</b> n/a");
}

}  // namespace

TEST_F(CompanyInfoWidgetTest, InitialAndEmptyStates)
{
    CompanyInfoWidget w;
    // A new panel has plain captions without the bold tags, so shows_fallbacks() is false until
    // set_symbol() has written the labels.
    EXPECT_EQ(w.spot_label()->text(), QStringLiteral("Spot: n/a"));
    EXPECT_EQ(w.trend_label()->text(), QStringLiteral("Trend: n/a"));
    EXPECT_TRUE(w.company_name_label()->text().isEmpty());
    EXPECT_EQ(w.profile_link()->objectName(), QStringLiteral("companyInfoLinkLabel"));
    {
        // The link opens its page through the program's opener, as every link does.
        QStringList opened;
        // The replacement refers to the local list, so the previous opener is put back before this
        // block ends.
        const shared::ExternalUrlOpener previous = shared::set_external_url_opener([&](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        emit w.profile_link()->linkActivated(QStringLiteral("https://finance.example.test/AAPL/profile"));
        shared::set_external_url_opener(previous);
        EXPECT_EQ(opened, QStringList({QStringLiteral("https://finance.example.test/AAPL/profile")}));
    }
    EXPECT_TRUE(w.company_name_label()->font().bold());

    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope(fake);
    // Spaces alone count as no symbol: the panel goes straight to the fallbacks and the client
    // gets no call.
    w.set_symbol(QStringLiteral("   "));
    EXPECT_FALSE(w.symbol());
    EXPECT_TRUE(shows_fallbacks(w));
    EXPECT_TRUE(w.profile_link()->text().isEmpty());
    EXPECT_TRUE(fake->calls().empty());
}

TEST_F(CompanyInfoWidgetTest, LoadsOnceAndServesEveryPanelFromTheCache)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_company_info("AAPL", apple_info());
    test_support::ScopedDefaultQuoteClient scope(fake);

    CompanyInfoWidget w;
    // The symbol is trimmed and put in upper case before use, so " aapl " and "AAPL" share one
    // cache entry and one fetch.
    w.set_symbol(QStringLiteral(" aapl "));
    EXPECT_EQ(w.symbol(), QStringLiteral("AAPL"));
    // No events have been processed yet, so set_symbol() itself must have written the
    // placeholders.
    EXPECT_TRUE(shows_loading(w, QStringLiteral("AAPL")));
    w.set_symbol(QStringLiteral("AAPL"));  // in flight: no second fetch
    ASSERT_TRUE(test_support::pump_until([&] { return w.company_name_label()->text() == "Apple Inc."; }));
    EXPECT_EQ(fake->call_count(Op::CompanyInfo), 1);
    EXPECT_EQ(w.spot_label()->text(),
              QStringLiteral("<b>Spot:</b> <span style=\"color:#1f9d55;\"><b>187.40 (+1.23 +0.66%)</b></span>"));
    EXPECT_EQ(w.consensus_label()->text(),
              QStringLiteral("<b>Consensus:</b> <span style=\"color:#1f9d55;\"><b>Buy</b></span> (23 ratings)"));
    EXPECT_EQ(w.profile_link()->text(),
              QStringLiteral("<a href=\"https://finance.yahoo.com/quote/AAPL/profile?p=AAPL\">Profile</a>"));
    EXPECT_FALSE(CompanyInfoWidget::is_in_flight("AAPL"));

    CompanyInfoWidget second;
    second.set_symbol(QStringLiteral("AAPL"));
    // Read without pumping events: a cached record fills the labels within set_symbol().
    EXPECT_EQ(second.company_name_label()->text(), QStringLiteral("Apple Inc."));
    EXPECT_EQ(fake->call_count(Op::CompanyInfo), 1);
}

TEST_F(CompanyInfoWidgetTest, SwitchingSymbolsShowsOnlyTheCurrentRecordAndKeepsTheLink)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_company_info("AAPL", apple_info());
    // There is no longName here, so the panel has to take the shortName.
    fake->set_company_info("MSFT", {{"shortName", "Microsoft"}, {"regularMarketPrice", 400.0}});
    test_support::ScopedDefaultQuoteClient scope(fake);

    CompanyInfoWidget w;
    w.set_symbol("AAPL");
    ASSERT_TRUE(test_support::pump_until([&] { return w.company_name_label()->text() == "Apple Inc."; }));
    const QString apple_link = w.profile_link()->text();
    w.set_symbol("TSLA");  // unknown to the fake: a fallback record
    w.set_symbol("MSFT");
    EXPECT_EQ(w.profile_link()->text(), apple_link);  // loading leaves the old link until the new record
    ASSERT_TRUE(test_support::pump_until([&] { return w.company_name_label()->text() == "Microsoft"; }));
    // The TSLA fetch may end after the MSFT one. Its result has to be waited for before the name
    // is read again, or a late answer that overwrites the current record would go unnoticed.
    ASSERT_TRUE(test_support::pump_until([] { return !CompanyInfoWidget::is_in_flight("TSLA"); }));
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("Microsoft"));
    EXPECT_TRUE(CompanyInfoWidget::cached_info("MSFT"));
    EXPECT_FALSE(CompanyInfoWidget::cached_info("TSLA"));  // fallbacks only: not kept
}

TEST_F(CompanyInfoWidgetTest, ClosedPanelStillCachesItsRecordAndClearsTheMark)
{
    auto gate = std::make_shared<test_support::CallGate>();
    auto gated = gated_client(gate);
    test_support::ScopedDefaultQuoteClient scope(gated);

    auto first = std::make_unique<CompanyInfoWidget>();
    first->set_symbol("AAPL");
    // The gate holds the answer, so the mark is certain to be still set here and the panel is
    // destroyed in the middle of its fetch.
    EXPECT_TRUE(CompanyInfoWidget::is_in_flight("AAPL"));
    first.reset();
    // Has to happen before the test ends, because TearDown waits up to 15 seconds for the worker
    // that stands at the gate.
    gate->release();
    // Clearing the mark must not depend on the panel. A mark left behind would keep later panels
    // from starting a fetch for AAPL.
    ASSERT_TRUE(test_support::pump_until([] { return !CompanyInfoWidget::is_in_flight("AAPL"); }));
    ASSERT_TRUE(CompanyInfoWidget::cached_info("AAPL"));

    CompanyInfoWidget later;
    later.set_symbol("AAPL");
    EXPECT_EQ(later.company_name_label()->text(), QStringLiteral("Apple Inc."));
    // Still one call: the later panel was served by the record that the closed one had asked for.
    EXPECT_EQ(gated->call_count(Op::CompanyInfo), 1);
}

TEST_F(CompanyInfoWidgetTest, SecondPanelWaitingOnAnotherPanelsFetchKeepsLoading)
{
    auto gate = std::make_shared<test_support::CallGate>();
    auto gated = gated_client(gate);
    test_support::ScopedDefaultQuoteClient scope(gated);

    CompanyInfoWidget starter;
    CompanyInfoWidget waiter;
    starter.set_symbol("AAPL");
    waiter.set_symbol("AAPL");
    gate->release();
    ASSERT_TRUE(test_support::pump_until([&] { return starter.company_name_label()->text() == "Apple Inc."; }));
    // A finished fetch fills the cache and the panel that started it. The waiting panel is not
    // told.
    EXPECT_TRUE(shows_loading(waiter, "AAPL"));
    // Asking for the symbol it already has is not ignored: the panel looks in the cache again and
    // now finds the record.
    waiter.set_symbol("AAPL");
    EXPECT_EQ(waiter.company_name_label()->text(), QStringLiteral("Apple Inc."));
    EXPECT_EQ(gated->call_count(Op::CompanyInfo), 1);
}

TEST_F(CompanyInfoWidgetTest, UnreachableServiceIsTriedAgainByTheNextRequest)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    for (Op op : {Op::CompanyInfo, Op::EarningsCalendar, Op::EarningsDates}) {
        fake->set_failure(op, "*", "Could not connect");
    }
    test_support::ScopedDefaultQuoteClient scope(fake);

    CompanyInfoWidget w;
    w.set_symbol("AAPL");
    // Waits on the mark and not on the name, because the name label reads AAPL both while loading
    // and after the failure.
    ASSERT_TRUE(test_support::pump_until([] { return !CompanyInfoWidget::is_in_flight("AAPL"); }));
    EXPECT_TRUE(shows_fallbacks(w));
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("AAPL"));

    fake->clear_failures();
    fake->set_company_info("AAPL", apple_info());
    CompanyInfoWidget next;
    next.set_symbol("AAPL");
    ASSERT_TRUE(test_support::pump_until([&] { return next.company_name_label()->text() == "Apple Inc."; }));
    // One failed call and one repeated call. Had the fallbacks been cached, the count would have
    // stayed at 1.
    EXPECT_EQ(fake->call_count(Op::CompanyInfo), 2);
}

TEST_F(CompanyInfoWidgetTest, NamesAndSymbolsAreShownLiterally)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_company_info("A&B", {{"longName", "A&B <i>Holdings</i>"}, {"regularMarketPrice", 5.0}});
    test_support::ScopedDefaultQuoteClient scope(fake);

    CompanyInfoWidget w;
    w.set_symbol("a&b");
    // Plain text format keeps the markup in a company name from being interpreted; the label below
    // has to show the tags as characters.
    EXPECT_EQ(w.company_name_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("A&B"));
    ASSERT_TRUE(test_support::pump_until([] { return CompanyInfoWidget::cached_info("A&B").has_value(); }));
    // No events are pumped between the cache check and this line, so the label has to be up to
    // date by the time the cached record can be seen.
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("A&B <i>Holdings</i>"));
    // In the address the ampersand has to become %26 in both places. Left bare, it would end the
    // value of p after "A".
    EXPECT_EQ(w.profile_link()->text(),
              QStringLiteral("<a href=\"https://finance.yahoo.com/quote/A%26B/profile?p=A%26B\">Profile</a>"));
}

// ---- over HTTP against the loopback fake quote service ----

namespace {

std::shared_ptr<quote::HttpQuoteClient> http_client(const test_support::FakeQuoteServer& server, long total_ms)
{
    return std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 1000, total_ms});
}

// Waits for the panel's fetch while counting timer ticks on the GUI thread: a responsive window
// keeps ticking.
int ticks_while(const std::function<bool()>& done, int timeout_ms)
{
    // The timer and its counter both live in this function, so no tick can arrive after the
    // counter is gone.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns int. After a timeout the ticks counted so far are still returned.
    EXPECT_TRUE(test_support::pump_until(done, timeout_ms));
    return ticks;
}

// Does nothing unless the variable names a directory. The result of the save is not checked, so a
// picture that cannot be written does not fail a test.
void save_screenshot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("KESTRAVA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
    }
}

}  // namespace

TEST_F(CompanyInfoWidgetTest, ServiceAnswersFillThePanel)
{
    // The summary modules and the quote the panel asks for, in the service's shapes.
    const Json summary = {
        {"quoteSummary",
         {{"result",
           Json::array({{{"price",
                          {{"maxAge", 1},
                           {"longName", "Apple Inc."},
                           {"shortName", "Apple Inc."},
                           {"regularMarketPrice", {{"raw", 244.6}, {"fmt", "244.60"}}},
                           {"regularMarketChange", -0.28}}},
                         {"financialData",
                          {{"maxAge", 86400}, {"recommendationKey", "buy"}, {"numberOfAnalystOpinions", 40}}}}})},
          {"error", nullptr}}}};
    // The summary gives the price as an object with raw and fmt, while this answer and the
    // summary's change use bare numbers. The panel has to end up with 244.60 whichever it reads.
    const Json quote = test_support::quote_answer(
        "AAPL", {{"shortName", "Apple Inc."}, {"regularMarketPrice", 244.6}, {"regularMarketChangePercent", -0.11}});
    test_support::FakeQuoteServer server;
    ASSERT_TRUE(
        server.add_recorded(test_support::recorded_answer("https://query2.finance.yahoo.com/v10/finance/quoteSummary/"
                                                          "AAPL?formatted=false&modules=price,financialData",
                                                          summary),
                            "quoteSummary-price-AAPL.json"));
    ASSERT_TRUE(
        server.add_recorded(test_support::recorded_answer(test_support::quote_url("AAPL"), quote), "quote-AAPL.json"));
    // Declared after the server, so the scope ends first and the default client is replaced before
    // the server goes away.
    test_support::ScopedDefaultQuoteClient scope(http_client(server, 5000));

    CompanyInfoWidget w;
    w.resize(720, 70);
    w.set_symbol("AAPL");
    ASSERT_TRUE(test_support::pump_until([] { return !CompanyInfoWidget::is_in_flight("AAPL"); }, 15000));
    EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("Apple Inc."));
    EXPECT_TRUE(w.spot_label()->text().contains(QStringLiteral("244.60"))) << w.spot_label()->text().toStdString();
    EXPECT_TRUE(w.consensus_label()->text().contains(QStringLiteral("(40 ratings)")))
        << w.consensus_label()->text().toStdString();
    EXPECT_TRUE(w.profile_link()->text().contains(QStringLiteral("Profile")));
    EXPECT_TRUE(CompanyInfoWidget::cached_info("AAPL"));
    save_screenshot(w, "company-info-loaded.png");
}

TEST_F(CompanyInfoWidgetTest, FailingOrSilentServiceShowsTheFallbacksWithoutFreezing)
{
    for (const bool silent : {false, true}) {
        // Each round starts without records or marks, so the silent case cannot pass on what the
        // error case left behind.
        CompanyInfoWidget::reset_shared_state();
        test_support::FakeQuoteServer server;
        server.set_handler([silent](const test_support::FakeQuoteServer::Request& r)
                               -> std::optional<test_support::FakeQuoteServer::Response> {
            // No answer of its own for these two paths; the error or the silence applies to every
            // other request.
            if (r.path == "/" || r.path == "/v1/test/getcrumb") {
                return std::nullopt;
            }
            return silent ? test_support::FakeQuoteServer::Response::hang()
                          : test_support::FakeQuoteServer::Response::text("internal error", 500);
        });
        test_support::ScopedDefaultQuoteClient scope(http_client(server, 800));

        CompanyInfoWidget w;
        QElapsedTimer clock;
        clock.start();
        w.set_symbol("AAPL");
        // The limit lies below the 800 ms given to the client, so a call that waited that long for
        // a silent service would be noticed.
        EXPECT_LT(clock.elapsed(), 500) << "set_symbol must not wait for the service";
        const int ticks = ticks_while([] { return !CompanyInfoWidget::is_in_flight("AAPL"); }, 20000);
        EXPECT_TRUE(shows_fallbacks(w)) << (silent ? "silent" : "500");
        EXPECT_EQ(w.company_name_label()->text(), QStringLiteral("AAPL"));
        EXPECT_FALSE(CompanyInfoWidget::cached_info("AAPL"));
        // Eleven ticks at 20 ms need about 220 ms of a running event loop. The error answer may
        // arrive sooner than that, so the count is not asked for there.
        if (silent) {
            EXPECT_GT(ticks, 10) << "the event loop kept running while the service was silent";
        }
    }
}

TEST_F(CompanyInfoWidgetTest, ANameThatFitsIsShownWholeAfterTheSymbolWhileLoading)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_company_info("AAPL", apple_info());
    test_support::ScopedDefaultQuoteClient scope(fake);

    CompanyInfoWidget w;
    w.resize(600, 80);
    w.show();
    w.set_symbol(QStringLiteral("AAPL"));
    ASSERT_TRUE(test_support::pump_until([&] { return w.company_name_label()->text() == "Apple Inc."; }));
    // The name has just replaced the shorter symbol, and the layout needs a pass through the event
    // loop to give the label its new width.
    QCoreApplication::processEvents();
    // text() already returns the full name, which says nothing about what is painted, so the label
    // itself is asked whether it cuts the text.
    const auto* name = qobject_cast<const shared::ElidedLabel*>(w.company_name_label());
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->is_elided()) << name->shown_text().toStdString() << " at " << name->width() << " px";
}
