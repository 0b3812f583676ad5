// What the journal window asks the quote service for while it opens, end to end: the real quote
// client against the loopback fake service, a journal of many active trades on many symbols, and
// the window's refresh, detail pane, company panel and market gauge all at work at once.
#include "kestrava/ui/journal/trade_journal_dialog.h"

#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/share_entry_market_widget.h"
#include "quote/http_quote_client.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/option_leg_record.h"
#include "support/quote_answers.h"
#include "support/synthetic_market.h"
#include "support/window_loaded.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using kestrava::TradeJournalDialog;
using test_support::FakeQuoteServer;
using trade::TradeRecord;
using Response = FakeQuoteServer::Response;

namespace {

// The expiration the service lists first (its answer without a date holds this one's chain) and
// a later one.
const QDate kNearest(2100, 1, 15);
const QDate kLater(2100, 2, 19);

constexpr const char* kOptionsRoute = "/v7/finance/options/";
constexpr const char* kSummaryRoute = "/v10/finance/quoteSummary/";

// A quote, a calendar, a company summary, both expirations' chains and synthetic charts for every
// symbol asked about, whatever its name.
std::optional<Response> answer(const test_support::SyntheticMarket& market, const FakeQuoteServer::Request& r)
{
    if (r.path == "/v7/finance/quote") {
        const std::string symbol = r.param("symbols");
        return Response::json(test_support::quote_answer(
            symbol,
            {{"shortName", symbol + " Corp"}, {"regularMarketPrice", 101.5}, {"regularMarketPreviousClose", 100.0}}));
    }
    if (r.path.rfind(kSummaryRoute, 0) == 0) {
        if (r.param("modules").find("calendarEvents") != std::string::npos) {
            return Response::json(Json::parse(
                R"({"quoteSummary":{"result":[{"calendarEvents":{"earnings":{"earningsDate":[4102444800]}}}],"error":null}})"));
        }
        return Response::json({{"quoteSummary",
                                {{"result", Json::array({{{"price", {{"shortName", r.symbol() + " Corp"}}},
                                                          {"financialData", {{"recommendationMean", 2.1}}}}})},
                                 {"error", nullptr}}}});
    }
    if (r.path.rfind(kOptionsRoute, 0) == 0) {
        const std::string symbol = r.symbol();
        const std::string date = r.param("date");
        const QDate expiration = date == std::to_string(test_support::utc_epoch(kLater)) ? kLater : kNearest;
        Json body = test_support::options_answer(
            symbol, 101.5, {kNearest, kLater},
            {test_support::option_contract(symbol, expiration, 'C', 100, 4.0, 3.9, 4.1)}, {});
        body["optionChain"]["result"][0]["options"][0]["expirationDate"] = test_support::utc_epoch(expiration);
        return Response::json(body);
    }
    return market.chart_answer(r);
}

std::string ticker(int index)
{
    // The market gauge's own symbols among the journal's.
    static const std::vector<std::string> shared = {"SPY", "QQQ", "IWM", "XLF", "XLK"};
    if (index < static_cast<int>(shared.size())) {
        return shared[static_cast<size_t>(index)];
    }
    return QStringLiteral("T%1").arg(index, 2, 10, QLatin1Char('0')).toStdString();
}

// 200 active trades on 40 symbols, a quarter of them options with a leg in each listed
// expiration, none of them marked yet.
std::vector<TradeRecord> journal()
{
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 200; ++i) {
        TradeRecord t;
        t.trade_id = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
        t.symbol = QString::fromStdString(ticker(i % 40));
        t.status = QStringLiteral("active");
        t.opened_at = QStringLiteral("2025-01-01T10:00:00Z");
        if (i % 4 == 0) {
            t.asset_type = QStringLiteral("option");
            t.strategy_template = QStringLiteral("Long Call");
            t.option_legs.push_back(test_support::option_leg("buy", 1, "call", 100.0, "2100-01-15", 3.0));
            t.option_legs.push_back(test_support::option_leg("buy", 1, "call", 100.0, "2100-02-19", 3.5));
        } else {
            t.asset_type = QStringLiteral("stock");
            t.stock_quantity = 10;
            t.stock_entry_price = 90.0;
        }
        trades.push_back(std::move(t));
    }
    return trades;
}

bool is_session(const FakeQuoteServer::Request& r)
{
    return r.path == "/" || r.path == "/v1/test/getcrumb";
}

}  // namespace

// Every part of the window asks for what it needs, and the service sees each request once: the
// selected trade's chart, quote and calendar that the refresh, the detail pane and the company
// panel all ask for, the index funds' charts that the refresh and the gauge both ask for, and no
// request for the nearest expiration's chain beside the answer that listed the expirations.
TEST(JournalOpeningRequests, EachRequestIsSentOnceWhileTheWindowOpens)
{
    test_support::SyntheticMarket market;
    FakeQuoteServer server;
    server.set_handler([&market](const FakeQuoteServer::Request& r) { return answer(market, r); });
    quote::QuoteClientOptions options;
    options.base_url = server.base_url();
    options.connect_timeout_ms = 2000;
    options.total_timeout_ms = 10000;
    const test_support::ScopedDefaultQuoteClient scope(std::make_shared<quote::HttpQuoteClient>(options));
    market::CompanyInfoWidget::reset_shared_state();

    QTemporaryDir dir;
    kestrava::TradeStore store(dir.filePath("trade_journal.json"));
    store.save_trades(journal());
    kestrava::UiSettings ui;
    kestrava::UiPrompts prompts;
    prompts.warning = [](QWidget*, const QString&, const QString&) {};
    prompts.information = prompts.warning;
    prompts.question = [](QWidget*, const QString&, const QString&) { return false; };
    prompts.warning_question = prompts.question;

    TradeJournalDialog dialog(store, ui, QString(), nullptr, prompts, kestrava::JournalDialogHooks::standard(prompts));
    dialog.show();
    ASSERT_TRUE(test_support::loaded(dialog));
    ASSERT_TRUE(dialog.current_trade().has_value());
    const std::string selected = dialog.current_trade()->symbol.toStdString();
    auto* gauge = dialog.findChild<market::MarketConditionsGaugeCard*>();
    auto* market_view = dialog.findChild<market::ShareEntryMarketWidget*>();
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(market_view, nullptr);
    const QString shown = QString::fromStdString(selected);
    ASSERT_TRUE(test_support::pump_until(
        [&] {
            return !dialog.live_refresh_running() && gauge->latest_result().has_value() &&
                   market_view->has_cached(shown) && market::CompanyInfoWidget::cached_info(shown).has_value();
        },
        60000));
    test_support::pump_for(200);  // nothing else is on its way

    std::map<std::string, int> sent;
    for (const FakeQuoteServer::Request& r : server.requests()) {
        if (!is_session(r)) {
            ++sent[r.asked()];
        }
    }
    for (const auto& [request, count] : sent) {
        EXPECT_EQ(count, 1) << request;
    }
    const auto count_of = [&sent](const std::string& path, const std::string& part) {
        int n = 0;
        for (const auto& [request, count] : sent) {
            n += request.rfind(path + '&', 0) == 0 && request.find(part) != std::string::npos ? count : 0;
        }
        return n;
    };
    // Every symbol's year of daily bars, the journal's and the gauge's: 40 and 11 more.
    int year_charts = 0;
    for (const auto& [request, count] : sent) {
        year_charts += request.rfind("/v8/finance/chart/", 0) == 0 && request.find("range=1y") != std::string::npos;
    }
    EXPECT_EQ(year_charts, 51);
    EXPECT_EQ(count_of("/v8/finance/chart/" + selected, "interval=5m"), 1) << "the market view's day of bars";
    EXPECT_EQ(count_of(kSummaryRoute + selected, "calendarEvents"), 1);
    // Each option symbol's list of expirations and its later expiration's chain; the nearest
    // one's chain is the list's own answer.
    const std::string nearest = "date=" + std::to_string(test_support::utc_epoch(kNearest));
    const std::string later = "date=" + std::to_string(test_support::utc_epoch(kLater));
    for (int s = 0; s < 40; s += 4) {
        const std::string path = kOptionsRoute + ticker(s);
        EXPECT_EQ(count_of(path, "formatted=false"), 2) << ticker(s);
        EXPECT_EQ(count_of(path, later), 1) << ticker(s);
        EXPECT_EQ(count_of(path, nearest), 0) << ticker(s);
    }
    ASSERT_TRUE(dialog.current_trade().has_value());
    EXPECT_EQ(dialog.current_trade()->live_snapshot.value("spot_price", 0.0), 101.5);
    dialog.close();
}
