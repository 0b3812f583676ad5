// Blocking calls the market widgets make on the GUI thread, against a quote service that takes
// every connection and never answers: each returns within its own deadline.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "market/market_flag.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/underlying_ma_chart.h"
#include "net/request_scope.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"

using test_support::FakeQuoteServer;

namespace {

struct SilentService {
    SilentService()
    {
        server.set_handler([](const FakeQuoteServer::Request&) {
            return std::optional<FakeQuoteServer::Response>(FakeQuoteServer::Response::hang());
        });
        quote::QuoteClientOptions options;
        options.base_url = server.base_url();  // 30 s per request, as in the program
        client = std::make_shared<quote::HttpQuoteClient>(options);
    }
    FakeQuoteServer server;
    std::shared_ptr<quote::HttpQuoteClient> client;
};

constexpr qint64 kSlackMs = 1000;

}  // namespace

TEST(SilentService, MovingAveragePanelGivesUpWithinItsDeadline)
{
    SilentService silent;
    market::UnderlyingMovingAverageChart chart;
    chart.set_quote_client(silent.client);
    QElapsedTimer timer;
    timer.start();
    chart.show_for_symbol(QStringLiteral("AAPL"));
    EXPECT_LT(timer.elapsed(), net::GUI_CALL_BUDGET.count() + kSlackMs);
    EXPECT_GE(silent.server.requests().size(), 1u);
}

TEST(SilentService, MarketFlagComputedOnDemandGivesUpWithinItsDeadline)
{
    SilentService silent;
    market::MarketConditionsGaugeCard gauge;  // never shown: no load of its own
    gauge.set_quote_client(silent.client);
    QElapsedTimer timer;
    timer.start();
    const Json flag = gauge.latest_market_flag_payload(true);
    EXPECT_LT(timer.elapsed(), market::MARKET_FLAG_GUI_BUDGET.count() + kSlackMs);
    EXPECT_EQ(flag.dump(), R"({"available":false,"error_text":"Market flag snapshots unavailable."})");
    // All 16 symbols were asked for at once, not one after another.
    EXPECT_GE(silent.server.requests().size(), static_cast<std::size_t>(market::MARKET_FLAG_PARALLEL_LOADS));
}

TEST(SilentService, MarketFlagLoadHonoursAShorterDeadlineOfItsCaller)
{
    SilentService silent;
    QElapsedTimer timer;
    timer.start();
    {
        net::RequestScope deadline(std::chrono::milliseconds(500));
        EXPECT_EQ(market::load_market_flag_snapshots(silent.client), Json::object());
    }
    EXPECT_LT(timer.elapsed(), 500 + kSlackMs);
}
