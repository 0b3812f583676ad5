// Scenarios built from the recorded option chains, loaded through the real chain loader, pruning
// and strategy picker from a fake quote service on loopback.
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_store.h"

#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "trade/trade_models.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <memory>

using namespace kestrava;
using namespace kestrava::dual_path;
using test_support::FakeQuoteServer;

namespace {

// The chains were recorded on Saturday 2025-02-22.
const QDateTime RECORDED_AT(QDate(2025, 2, 22), QTime(15, 0), Qt::UTC);

// Serves one recorded chain under whichever listed expiration is asked for.
class RecordedChain {
public:
    RecordedChain(const std::string& fixture, const std::string& symbol)
    {
        const auto text = test_support::recorded_fixture_body(fixture);
        if (!text) {
            return;
        }
        body_ = Json::parse(*text);
        spot_ = body_["optionChain"]["result"][0]["quote"]["regularMarketPrice"].get<double>();
        ready_ = server_.add_fixture(test_support::quote_fixtures_dir() + "/getCrumb-getcrumb.json");
        const std::string path = "/v7/finance/options/" + symbol;
        server_.set_handler([this, path](const FakeQuoteServer::Request& req) -> std::optional<FakeQuoteServer::Response> {
            if (req.path != path) {
                return std::nullopt;
            }
            Json answer = body_;
            const std::string date = req.param("date");
            if (!date.empty() && hang_chains_) {
                return FakeQuoteServer::Response::hang();
            }
            if (!date.empty()) {
                answer["optionChain"]["result"][0]["options"][0]["expirationDate"] = std::stoll(date);
            }
            return FakeQuoteServer::Response::json(answer);
        });
    }

    bool ready() const { return ready_; }
    double spot() const { return spot_; }
    void hang_chains() { hang_chains_ = true; }
    std::shared_ptr<quote::HttpQuoteClient> client()
    {
        quote::QuoteClientOptions options;
        options.base_url = server_.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = 5000;
        return std::make_shared<quote::HttpQuoteClient>(options);
    }

private:
    FakeQuoteServer server_;
    Json body_;
    double spot_ = 0.0;
    bool ready_ = false;
    std::atomic<bool> hang_chains_{false};
};

// Live services with the chain from the quote service and the lookups and marks from the test.
ScenarioBuildServices services_with_fake_market(double spot)
{
    ScenarioBuildServices services = live_build_services();
    services.market.lookup_symbol_context = [](const QString&) -> SymbolLookupResult {
        throw std::logic_error("the context is handed in");
    };
    services.market.refresh_live_snapshot = [spot](const QString&) {
        return Json{{"as_of", "2025-02-21"}, {"spot_price", spot}, {"previous_close", spot}};
    };
    services.market.option_leg_mark_snapshot = [](const QString&, const Json& leg, const Json&, const Json&, bool) {
        return Json{{"mark", leg["entry_price"]}, {"source", "quote"}, {"detail", "Live option quote"}};
    };
    services.market.underlying_close_on_date = [](const QString&, const QDate&) { return std::optional<double>(); };
    services.market.underlying_last = [](const QString&) { return std::optional<double>(); };
    return services;
}

}  // namespace

class DualPathRecordedChainTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    void SetUp() override
    {
        if (test_support::quote_fixtures_dir().empty()) {
            GTEST_SKIP() << "recorded responses not found; set KESTRAVA_QUOTE_FIXTURES";
        }
        set_utc_clock([] { return RECORDED_AT; });
    }
    void TearDown() override { set_utc_clock({}); }
};

TEST_P(DualPathRecordedChainTest, BuildsBothLanesWithinTheBudgetAndStoresThem)
{
    const auto [fixture, symbol] = GetParam();
    RecordedChain recorded(fixture, symbol);
    ASSERT_TRUE(recorded.ready());
    test_support::ScopedDefaultQuoteClient scope(recorded.client());

    SymbolLookupResult context;
    context.symbol = symbol;
    context.company_name = "Recorded";
    context.spot_price = recorded.spot();
    context.entry_snapshot = {{"spot_price", recorded.spot()}};

    QTemporaryDir dir;
    DualPathStore store(dir.filePath("dual_path_trax.json"));
    const double budget = 5000.0;
    for (const char* profile : {"aggressive", "balanced", "conservative"}) {
        ScenarioBuildRequest request;
        request.symbol = symbol;
        request.budget = budget;
        request.direction = "up";
        request.move_value = 3.0;
        request.move_unit = "pct";
        request.timeframe_mode = "end_of_week";
        request.conviction_profile = profile;
        request.symbol_context = context;
        DualPathScenarioRecord scenario;
        try {
            scenario = build_dual_path_scenario(request, services_with_fake_market(recorded.spot()));
        } catch (const std::exception& e) {
            ADD_FAILURE() << symbol << " " << profile << ": " << e.what();
            continue;
        }
        EXPECT_EQ(scenario.target_date, "2025-02-28");
        EXPECT_NEAR(*scenario.stock_lane.share_quantity * recorded.spot(), budget, 1e-6);
        ASSERT_FALSE(scenario.option_lane.legs.empty()) << symbol << " " << profile;
        EXPECT_GE(scenario.option_lane.contracts, 1);
        EXPECT_LE(scenario.option_lane.contracts, 12);
        ASSERT_TRUE(scenario.option_lane.max_risk.has_value());
        EXPECT_GT(*scenario.option_lane.max_risk, 0.0);
        EXPECT_LE(*scenario.option_lane.max_risk, budget) << symbol << " " << profile;
        EXPECT_FALSE(scenario.option_lane.reasons.isEmpty());
        for (const OptionLegRecord& leg : scenario.option_lane.legs) {
            EXPECT_TRUE(leg.expiration == "2025-02-28" || leg.expiration == "2025-03-07") << leg.expiration.toStdString();
        }
        store.upsert_scenario(scenario);
        const auto back = store.get_scenario(scenario.scenario_id);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->option_lane, scenario.option_lane);
        EXPECT_EQ(back->stock_lane, scenario.stock_lane);
    }
    EXPECT_EQ(store.load_scenarios().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(RecordedChains, DualPathRecordedChainTest,
                         ::testing::Values(std::make_pair("options-AAPL.json", "AAPL"),
                                           std::make_pair("options-QQQ.json", "QQQ"),
                                           std::make_pair("options-SPOT.json", "SPOT")));

TEST(DualPathRecordedChainDeadline, AChainThatNeverAnswersEndsSoonAfterTheBuildsDeadline)
{
    if (test_support::quote_fixtures_dir().empty()) {
        GTEST_SKIP() << "recorded responses not found; set KESTRAVA_QUOTE_FIXTURES";
    }
    set_utc_clock([] { return RECORDED_AT; });
    RecordedChain recorded("options-QQQ.json", "QQQ");
    ASSERT_TRUE(recorded.ready());
    recorded.hang_chains();
    test_support::ScopedDefaultQuoteClient scope(recorded.client());

    ScenarioBuildRequest request;
    request.symbol = "QQQ";
    request.budget = 5000.0;
    request.direction = "up";
    request.move_value = 3.0;
    request.move_unit = "pct";
    request.timeframe_mode = "end_of_week";
    SymbolLookupResult context;
    context.spot_price = recorded.spot();
    request.symbol_context = context;

    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(build_dual_path_scenario(request, services_with_fake_market(recorded.spot()),
                                          BuildControl(nullptr, std::chrono::milliseconds(400))),
                 ScenarioBuildStopped);
    // The load stops at the first request after the deadline: one request's time-out (5 s here)
    // at most, not one per expiration.
    EXPECT_LT(timer.elapsed(), 7500);
    set_utc_clock({});
}
