// The market panels' fetches wait on the network. Qt's painting borrows threads of the global
// pool (large fills, image conversions) and blocks the GUI thread until it gets one, so fetches
// that fill the global pool freeze every paint until they end: they must run elsewhere.
#include "base/pool_task.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/share_entry_market_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/event_pump.h"
#include "support/fake_quote_client.h"

namespace {

// Every request waits until the test releases it (or 10 seconds), like a slow network.
class StalledClient : public test_support::FakeQuoteClient {
public:
    quote::Result<quote::PriceHistory> history(const std::string& symbol,
                                               const quote::HistoryRequest& request) override
    {
        stall();
        return FakeQuoteClient::history(symbol, request);
    }
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override
    {
        stall();
        return FakeQuoteClient::fast_quote(symbol);
    }
    quote::Result<Json> company_info(const std::string& symbol) override
    {
        stall();
        return FakeQuoteClient::company_info(symbol);
    }
    void release() { open_ = true; }
    int waiting() const { return waiting_.load(); }

private:
    void stall()
    {
        ++waiting_;
        for (int i = 0; i < 2000 && !open_.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        --waiting_;
    }
    std::atomic<bool> open_{false};
    std::atomic<int> waiting_{0};
};

TEST(MarketPanelsPool, FetchesWaitingOnTheNetworkLeavePaintingFree)
{
    market::CompanyInfoWidget::reset_shared_state();
    auto client = std::make_shared<StalledClient>();
    test_support::ScopedDefaultQuoteClient scope(client);
    const shared::UiSettings ui;
    {
        market::CompanyInfoWidget company;
        market::ShareEntryMarketWidget view(nullptr, &ui, false);
        market::MarketConditionsGaugeCard gauge(nullptr, &ui);
        gauge.refresh();
        // A keystroke per new first row of a journal: each symbol a fetch of both panels.
        const int symbols = QThreadPool::globalInstance()->maxThreadCount() + 2;
        for (int i = 0; i < symbols; ++i) {
            const QString symbol = QStringLiteral("SYM%1").arg(i);
            company.set_symbol(symbol);
            view.set_symbol(symbol);
        }
        ASSERT_TRUE(test_support::pump_until([&] { return client->waiting() >= 2; }));

        // Painting takes a free global thread for its helpers at once, and waits otherwise.
        std::atomic<bool> ran{false};
        EXPECT_TRUE(QThreadPool::globalInstance()->tryStart([&ran] { ran = true; }));
        EXPECT_TRUE(test_support::pump_until([&] { return ran.load(); }, 2000));
        client->release();
    }
    ASSERT_TRUE(base::network_pool()->waitForDone(15000));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    QCoreApplication::processEvents();
    market::CompanyInfoWidget::reset_shared_state();
}

}  // namespace
