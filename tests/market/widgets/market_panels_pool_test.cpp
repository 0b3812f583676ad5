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
#include <memory>

#include "support/event_pump.h"
#include "support/fake_quote_client.h"

namespace {

TEST(MarketPanelsPool, FetchesWaitingOnTheNetworkLeavePaintingFree)
{
    market::CompanyInfoWidget::reset_shared_state();
    // Every request of the panels waits until the test releases it, like a slow network.
    auto gate = std::make_shared<test_support::CallGate>();
    auto client = std::make_shared<test_support::FakeQuoteClient>();
    client->set_before_answer([gate](const test_support::FakeQuoteClient::Call& call) {
        using Op = test_support::FakeQuoteClient::Op;
        if (call.op == Op::History || call.op == Op::FastQuote || call.op == Op::CompanyInfo) {
            gate->pass();
        }
    });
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
        ASSERT_TRUE(test_support::pump_until([&] { return gate->waiting() >= 2; }));

        // Painting takes a free global thread for its helpers at once, and waits otherwise.
        std::atomic<bool> ran{false};
        EXPECT_TRUE(QThreadPool::globalInstance()->tryStart([&ran] { ran = true; }));
        EXPECT_TRUE(test_support::pump_until([&] { return ran.load(); }, 2000));
        gate->release();
    }
    ASSERT_TRUE(base::network_pool()->waitForDone(15000));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    QCoreApplication::processEvents();
    market::CompanyInfoWidget::reset_shared_state();
}

}  // namespace
