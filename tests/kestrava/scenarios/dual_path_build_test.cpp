/*
 * Builds scenarios that set a stock lane beside an option lane, singly and as a basket of twenty
 * tickers, and checks the prices, choices, labels and errors that come out. FakeServices answers
 * in place of the market: a test sets its chain, spot and picks, runs a build, and then reads what
 * the build asked for. A single build looks up the symbol, takes option rows from the request or
 * the chain loader, chooses an option lane and marks the result once. The basket repeats this per
 * ticker, with progress reports, cancellation and a deadline. Tests that depend on the current
 * time hold the clock at one day while they run.
 */
#include "kestrava/scenarios/dual_path_basket.h"
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_lane_selection.h"
#include "kestrava/scenarios/dual_path_store.h"

#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "trade/trade_models.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>

using namespace kestrava;
using namespace kestrava::dual_path;

namespace {

// Bid and ask lie one percent either side of the mid, so a mid of 3.0 gives 2.97 and 3.03. There
// is no delta here; sample_chain adds it where it is wanted.
Json row(const char* type, double strike, double mid, int dte, const char* expiration = "2025-02-07")
{
    return Json{{"type", type},      {"expiration", expiration}, {"dte", dte}, {"strike", strike},
                {"bid", mid * 0.99}, {"ask", mid * 1.01},        {"mid", mid}};
}

// A small chain around a spot of 100 with calls and puts 90..110 at 28 and 35 days.
std::vector<Json> sample_chain()
{
    std::vector<Json> rows;
    for (int dte : {28, 35}) {
        const char* exp = dte == 28 ? "2025-02-07" : "2025-02-14";
        // Steps of 5.0 are exact in a double, so the loop does reach 110 and gives five strikes.
        for (double strike = 90.0; strike <= 110.0; strike += 5.0) {
            // Price is the value in the money plus 3, but at least 0.5: the 90 call costs 13, the
            // 100 call 3 and the 105 call 0.5. Puts mirror this around 100.
            const double call = std::max(0.5, 100.0 - strike + 3.0);
            const double put = std::max(0.5, strike - 100.0 + 3.0);
            Json c = row("C", strike, call, dte, exp);
            // Options at or in the money get 0.6 and the others 0.35; put deltas have the opposite
            // sign.
            c["delta"] = strike <= 100.0 ? 0.6 : 0.35;
            Json p = row("P", strike, put, dte, exp);
            p["delta"] = strike >= 100.0 ? -0.6 : -0.35;
            rows.push_back(c);
            rows.push_back(p);
        }
    }
    return rows;
}

// Stands in for the market and records what it was asked. The fields are read when a service is
// called, so a change made between two builds takes effect in the next. The services hold a
// pointer to this object, which must outlive them and stay where it is.
struct FakeServices {
    std::vector<Json> chain = sample_chain();
    // Comes with the chain and is separate from the looked-up spot, so a test can take either away
    // alone.
    std::optional<double> chain_spot = 100.0;
    // Handed back unchanged for any thesis, so a test decides what the picker recommends.
    std::vector<PickerRecommendation> picks;
    // Each thesis sent to the picker, the latest last, which shows how a conviction profile was
    // translated.
    std::vector<PickerThesis> theses;
    int chain_loads = 0;
    int lookups = 0;
    QStringList looked_up;
    SymbolLookupResult context;

    FakeServices()
    {
        context.symbol = "AAPL";
        context.company_name = "Apple Inc.";
        context.spot_price = 100.0;
        context.previous_close = 99.0;
        context.entry_snapshot = {{"spot_price", 100.0}, {"as_of", "2025-01-08"}};
    }

    ScenarioBuildServices services()
    {
        ScenarioBuildServices s;
        s.market.lookup_symbol_context = [this](const QString& symbol) {
            ++lookups;
            looked_up << symbol;
            SymbolLookupResult r = context;
            // Answers with the symbol that was asked for, so one context can serve every ticker of
            // the basket.
            r.symbol = symbol;
            return r;
        };
        s.market.refresh_live_snapshot = [](const QString&) {
            // The live spot is 101 while the lookup says 100, which lets a test tell the marked
            // price from the entry price.
            return Json{{"as_of", "2025-01-08"},
                        {"company_name", "Apple Inc."},
                        {"spot_price", 101.0},
                        {"previous_close", 100.0}};
        };
        s.market.option_leg_mark_snapshot = [](const QString&, const Json& leg, const Json&, const Json&, bool) {
            // The mark equals the entry price, so the option lane of a new scenario has a profit
            // of exactly 0.
            return Json{{"mark", leg["entry_price"]}, {"source", "quote"}, {"detail", "Live option quote"}};
        };
        // No close on a date and no last price: a build has to manage with the lookup and the live
        // snapshot.
        s.market.underlying_close_on_date = [](const QString&, const QDate&) { return std::optional<double>(); };
        s.market.underlying_last = [](const QString&) { return std::optional<double>(); };
        s.load_chain = [this](const QString&, int, const BuildControl&) {
            ++chain_loads;
            return LoadedChain{chain, chain_spot};
        };
        // Passes the rows through, so the lane builders see the whole chain a test has set.
        s.prune_rows = [](const std::vector<Json>& rows) { return rows; };
        s.rank_picker = [this](const PickerThesis& thesis, int limit, const Json&) {
            theses.push_back(thesis);
            // Checked inside the fake, so every build that ranks strategies also confirms it asks
            // for eight.
            EXPECT_EQ(limit, 8);
            return picks;
        };
        return s;
    }
};

OptionLaneRequest lane_request(const char* profile, double budget)
{
    OptionLaneRequest r;
    r.symbol = "AAPL";
    r.direction = "up";
    r.budget = budget;
    r.move_value = 6.0;
    r.move_unit = "pct";
    r.horizon_days = 30;
    // Follows from the spot and the move: 100 plus 6 percent. A test that changes one of these has
    // to keep them in step.
    r.target_price = 106.0;
    r.conviction_profile = profile;
    r.market_context = {{"spot_price", 100.0}};
    r.spot = 100.0;
    r.target_share_exposure = 10.0;
    return r;
}

// Builds run on 2025-01-08 (noon in New York), the day the sample chain was "recorded".
struct ClockAtSampleDay {
    ClockAtSampleDay()
    {
        // New York is five hours behind UTC in January, so 17:00 here is noon there. The clock is
        // shared by the whole process.
        trade::set_utc_clock([] { return QDateTime(QDate(2025, 1, 8), QTime(17, 0), Qt::UTC); });
    }
    // Done in the destructor, so a test that leaves early through an ASSERT or an exception does
    // not carry this date into later tests.
    ~ClockAtSampleDay() { trade::set_utc_clock({}); }
};

ScenarioBuildRequest build_request()
{
    ScenarioBuildRequest r;
    // Blanks and lower case on purpose: the build has to look up and store AAPL.
    r.symbol = " aapl ";
    r.budget = 2000.0;
    r.direction = "up";
    r.move_value = 6.0;
    r.move_unit = "pct";
    r.timeframe_mode = "weeks";
    r.timeframe_weeks = 4;
    r.today = QDate(2025, 1, 8);
    return r;
}

}  // namespace

TEST(DualPathLaneSelection, ProfilesPickTheirBuilderAndFallBackOnce)
{
    FakeServices fake;
    // One entry for each strategy tried below, with different reasons, so the lane's reasons show
    // which entry they came from.
    fake.picks = {{"vertical_call", {"Picker reason A", "Picker reason B"}}, {"long_call", {"Long reason"}}};

    const DualPathOptionLaneRecord balanced = build_option_lane(lane_request("balanced", 2000), fake.services());
    EXPECT_EQ(balanced.strategy_key, "vertical_call");
    // Only the first two are compared, since the lane may add reasons of its own after the
    // picker's.
    EXPECT_EQ(balanced.reasons.mid(0, 2), QStringList({"Picker reason A", "Picker reason B"}));
    EXPECT_EQ(fake.theses.back().short_options, "avoid");
    EXPECT_EQ(fake.theses.back().score_priority, "lower_cost");
    EXPECT_EQ(fake.chain_loads, 1);

    // Aggressive where no single call pays: one debit fallback with its reason.
    fake.chain = {row("C", 100.0, 3.0, 30), row("C", 105.0, 1.0, 30)};
    // At mid prices the 100 call costs 300 a contract, above the budget of 250, and the 105 call
    // breaks even at 106, the target itself, so it gains nothing there. Buying the first and
    // selling the second costs 200 and fits.
    const DualPathOptionLaneRecord fallback = build_option_lane(lane_request("aggressive", 250), fake.services());
    EXPECT_EQ(fallback.strategy_key, "vertical_call");
    // The picker's reason for the long call stays in front although the lane became a spread; the
    // reason for the fallback follows it.
    EXPECT_EQ(fallback.reasons[0], "Long reason");
    EXPECT_EQ(fallback.reasons[1],
              "Budget or breakeven filters pushed the choice into a spread instead of a single long option.");
    EXPECT_EQ(fallback.reasons[2], conviction_profile_for("aggressive").copy);

    // Conservative without a credit spread that fits: the debit fallback says so.
    const DualPathOptionLaneRecord credit_fallback =
        build_option_lane(lane_request("conservative", 2000), fake.services());
    // The chain still holds only calls, so no put spread can be sold and a bought call spread is
    // what remains.
    EXPECT_EQ(credit_fallback.label, "Bull Call Spread");
    EXPECT_EQ(fake.theses.back().short_options, "prefer");
    EXPECT_EQ(credit_fallback.reasons[0], conviction_profile_for("conservative").copy);  // not ranked: the copy
    EXPECT_EQ(credit_fallback.reasons[1],
              "No clean credit spread fit the budget, so the app fell back to a debit spread.");

    // An override runs the long option builder first; the profile keeps its key.
    OptionLaneRequest overridden = lane_request("balanced", 2000);
    // Upper case and a trailing blank must not matter for the override.
    overridden.strategy_mode_override = "LONG_OPTION ";
    const DualPathOptionLaneRecord long_lane = build_option_lane(overridden, fake.services());
    EXPECT_EQ(long_lane.strategy_key, "long_call");
    EXPECT_EQ(long_lane.conviction_profile, "balanced");

    // No target: every builder gives up and the error names the symbol as passed.
    OptionLaneRequest no_target = lane_request("balanced", 2000);
    no_target.target_price.reset();
    no_target.symbol = "aapl";
    try {
        build_option_lane(no_target, fake.services());
        // Without this the test would pass when nothing is thrown, because the checks sit in the
        // handler.
        ADD_FAILURE() << "built a lane without a target";
    } catch (const ScenarioBuildError& e) {
        EXPECT_STREQ(e.what(), "Could not build an option lane for aapl within the selected budget and timeframe.");
    }
}

TEST(DualPathLaneSelection, ChainSpotStandsInAndUsdMovesNeedASpot)
{
    FakeServices fake;
    OptionLaneRequest r = lane_request("conservative", 2000);
    r.spot.reset();
    // Selling the 95 put and buying the 90 put brings in 1.00 at mid prices on a width of 5, so
    // one contract risks 400, well within the budget of 2000.
    fake.chain = {row("P", 95.0, 1.6, 28), row("P", 90.0, 0.6, 28)};
    EXPECT_EQ(build_option_lane(r, fake.services()).label, "Bull Put Spread");  // the chain's 100 as spot
    fake.chain_spot.reset();  // no spot at all: no credit lane, and no calls for the debit fallback
    EXPECT_THROW(build_option_lane(r, fake.services()), ScenarioBuildError);
}

// The chain loader answers an expiration list it could not have with a failure record; the
// program's chain service fails the option lane with the loader's words, which the build shows.
TEST(DualPathLiveServices, AChainWithoutExpirationsFailsWithTheLoadersReason)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_failure(test_support::FakeQuoteClient::Op::Expirations, "*", "service down");
    // The fake client is the default only while this object lives, so it has to be in place before
    // the services are made and used.
    const test_support::ScopedDefaultQuoteClient installed(fake);
    const ScenarioBuildServices services = live_build_services();
    try {
        // Called directly and not through a lane, so the text that comes out is the chain
        // service's own.
        services.load_chain("AAPL", 45, BuildControl());
        ADD_FAILURE() << "the chain loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not load options expirations for AAPL: service down");
    }
}

TEST(DualPathBuilder, AssemblesAMarkedScenario)
{
    ClockAtSampleDay clock;
    FakeServices fake;
    ScenarioBuildRequest r = build_request();
    // The key is expected trimmed and in lower case.
    r.collection_key = " Market_Basket ";
    // No known profile, so the build falls back to balanced and takes its label as well.
    r.conviction_profile = "bold";
    const DualPathScenarioRecord s = build_dual_path_scenario(r, fake.services());
    EXPECT_EQ(s.symbol, "AAPL");
    // One lookup, and with the cleaned symbol rather than the text as typed.
    EXPECT_EQ(fake.looked_up, QStringList({"AAPL"}));
    // The request gave no id, so the build made one of 32 characters.
    EXPECT_EQ(s.scenario_id.size(), 32);
    EXPECT_TRUE(s.created_at.endsWith('Z'));
    EXPECT_EQ(s.collection_key, "market_basket");
    EXPECT_EQ(s.conviction_profile, "balanced");
    EXPECT_EQ(s.conviction_label, "Moderately confident, want balanced risk and return");
    // Four weeks are 28 days, counted from 2025-01-08 to 2025-02-05.
    EXPECT_EQ(s.timeframe_label, "4 weeks (2025-02-05)");
    EXPECT_EQ(s.horizon_days, 28);
    // The entry price stays at the looked-up 100 while the first marking moves spot_price, and the
    // profit is measured between the two.
    EXPECT_EQ(s.entry_spot_price, 100.0);
    EXPECT_EQ(s.spot_price, 101.0);  // the first marking's live spot
    EXPECT_EQ(s.company_name, "Apple Inc.");
    // The budget of 2000 buys 20 shares at 100. A rise of 1 then gives the profit of 20, and 6
    // percent gives the target of 106.
    EXPECT_EQ(s.stock_lane.share_quantity, 20.0);
    EXPECT_DOUBLE_EQ(*s.stock_lane.target_price, 106.0);
    EXPECT_EQ(s.stock_lane.current_pnl, 20.0);
    EXPECT_FALSE(s.option_lane.legs.empty());
    EXPECT_LE(*s.option_lane.max_risk, s.budget);
    // The first marking is part of the build, so a new scenario already has one entry of history.
    EXPECT_EQ(s.snapshot_history.size(), 1u);
    EXPECT_TRUE(s.live_snapshot.contains("option_marks"));
    EXPECT_EQ(s.option_lane.current_pnl, 0.0);

    // Stored and read back.
    QTemporaryDir dir;
    DualPathStore store(dir.filePath("dual_path_trax.json"));
    // The store gets a copy, and the scenario as built remains for the comparison below.
    DualPathScenarioRecord copy = s;
    store.upsert_scenario(copy);
    const auto loaded = store.get_scenario(s.scenario_id);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->option_lane, s.option_lane);
    EXPECT_EQ(loaded->stock_lane, s.stock_lane);
}

TEST(DualPathBuilder, RefusesWithoutSpotOrMove)
{
    ClockAtSampleDay clock;
    FakeServices fake;
    ScenarioBuildRequest r = build_request();
    fake.context.spot_price.reset();
    // With no spot, the previous close becomes the entry price.
    fake.context.previous_close = 101.5;
    EXPECT_EQ(build_dual_path_scenario(r, fake.services()).entry_spot_price, 101.5);

    fake.context.previous_close.reset();
    // Both the spot and the move are unusable now. The error names the spot, so that check comes
    // before the one on the move.
    r.move_value = 0.0;
    try {
        build_dual_path_scenario(r, fake.services());
        ADD_FAILURE();
    } catch (const ScenarioBuildError& e) {
        EXPECT_STREQ(e.what(), "Could not load a usable spot price for AAPL.");
    }
    // The refused build stopped before it asked for option data.
    EXPECT_EQ(fake.chain_loads, 1);  // only the first build loaded a chain

    fake.context.spot_price = 100.0;
    // A negative move is refused, not read as a move down; the direction has a field of its own.
    r.move_value = -3.0;
    try {
        build_dual_path_scenario(r, fake.services());
        ADD_FAILURE();
    } catch (const ScenarioBuildError& e) {
        EXPECT_STREQ(e.what(), "What IF? needs a positive minimum move to build both lanes.");
    }

    r.move_value = 6.0;
    r.scenario_id = "abc";
    r.created_at = "2024-01-01T00:00:00Z";
    r.timeframe_mode = "end_of_week";
    r.timeframe_weeks = 0;
    // An empty list is not the same as no list: the build uses the rows it was given, finds no
    // lane in them, and does not load a chain instead.
    r.option_rows = std::vector<Json>{};
    const int loads = fake.chain_loads;
    EXPECT_THROW(build_dual_path_scenario(r, fake.services()), ScenarioBuildError);  // no rows, no lane
    EXPECT_EQ(fake.chain_loads, loads);
    r.option_rows = sample_chain();
    r.timeframe_mode = "weeks";
    const DualPathScenarioRecord kept = build_dual_path_scenario(r, fake.services());
    // An id and a creation time given in the request are kept, so a scenario can be built again
    // under its old identity.
    EXPECT_EQ(kept.scenario_id, "abc");
    EXPECT_EQ(kept.created_at, "2024-01-01T00:00:00Z");
    // The request asked for 0 weeks, which is raised to 1.
    EXPECT_EQ(kept.timeframe_weeks, 1);

    // Set before the build starts, so it must stop by itself. Stopping has its own exception type,
    // apart from a build that failed.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(build_dual_path_scenario(build_request(), fake.services(), BuildControl(&cancel, std::nullopt)),
                 ScenarioBuildStopped);
}

TEST(DualPathBasket, ThesisFromTheSnapshot)
{
    EXPECT_EQ(market_basket_tickers().size(), 20);
    EXPECT_EQ(market_basket_tickers().front(), "AAPL");
    EXPECT_EQ(market_basket_tickers().back(), "DUK");
    // A set drops repeats, so a size of 20 means that no ticker is listed twice.
    EXPECT_EQ(QSet<QString>(market_basket_tickers().begin(), market_basket_tickers().end()).size(), 20);

    struct Move {
        Json snapshot;
        double move;
    };
    // The move is 4/13 of the 90-day one: 26.0 gives 8.0, and 65.0 would give 20.0 but is held at
    // 12.0. A range of 10.0 lowers the 8.0 to 3.5, a range of 4.0 ends at the floor of 2.0, and a
    // range of 0.0 is ignored. A 90-day move of 0.0 is a value and not a gap, so it gives the
    // floor instead of turning to the 30-day move. Numbers given as text are read too.
    const Move moves[] = {
        {Json::object(), 4.0},
        {Json{{"move_90d_pct", 26.0}}, 8.0},
        {Json{{"move_90d_pct", 26.0}, {"range_90d_pct", 10.0}}, 3.5},
        {Json{{"move_90d_pct", 26.0}, {"range_90d_pct", 4.0}}, 2.0},
        {Json{{"move_90d_pct", 26.0}, {"range_90d_pct", 0.0}}, 8.0},
        {Json{{"move_90d_pct", 65.0}}, 12.0},
        {Json{{"move_90d_pct", 0.0}, {"move_30d_pct", 50.0}}, 2.0},
        {Json{{"move_90d_pct", "12.5"}}, 12.5 * 4.0 / 13.0},
        {Json{{"move_90d_pct", "abc"}, {"move_30d_pct", 13.0}}, 4.0},
    };
    for (const Move& m : moves) {
        EXPECT_DOUBLE_EQ(market_basket_move_pct(m.snapshot), m.move) << m.snapshot.dump();
    }
    struct Direction {
        Json snapshot;
        const char* direction;
    };
    // A 90-day move of -0.75 is already down by itself. Just above that the regime decides, here
    // even against a small gain. With a mixed regime a 30-day move of -2.0 means down, and with
    // nothing to go on the answer is up.
    const Direction directions[] = {
        {Json::object(), "up"},
        {Json{{"move_90d_pct", -0.75}}, "down"},
        {Json{{"move_90d_pct", -0.74}, {"ma_regime", "bullish"}}, "up"},
        {Json{{"move_90d_pct", -0.74}, {"ma_regime", "mixed"}, {"move_30d_pct", -2.0}}, "down"},
        {Json{{"move_90d_pct", -0.74}, {"ma_regime", "mixed"}}, "up"},
        {Json{{"move_90d_pct", 0.5}, {"ma_regime", " Bearish "}}, "down"},
    };
    for (const Direction& d : directions) {
        EXPECT_EQ(market_basket_direction(d.snapshot), d.direction) << d.snapshot.dump();
    }
    // The size of the move counts, not its sign: from 5.0 on it asks for a debit spread, while
    // less than that, or no data, gives a credit spread.
    EXPECT_EQ(market_basket_strategy_mode(Json{{"move_90d_pct", -5.0}}), "debit_spread");
    EXPECT_EQ(market_basket_strategy_mode(Json{{"move_90d_pct", 4.99}}), "credit_spread");
    EXPECT_EQ(market_basket_strategy_mode(Json::object()), "credit_spread");

    // 12.3 * 4 / 13 is 3.78, which the text shows as 3.8; the range of 20.0 does not lower it.
    const Json aapl = {{"move_90d_pct", 12.3}, {"ma_regime", "bullish"}, {"range_90d_pct", 20.0}};
    EXPECT_EQ(market_basket_thesis_text("AAPL", aapl, "up", market_basket_move_pct(aapl), "debit_spread"),
              "Market Basket auto thesis: AAPL has a 90D move of +12.3% with a Bullish regime. Project a bullish move "
              "of about 3.8% over the next 4 weeks and express it with a defined-risk debit spread.");
    // With an empty snapshot the move is written as n/a and the regime as Mixed.
    EXPECT_EQ(
        market_basket_thesis_text("KO", Json::object(), "up", 4.0, "credit_spread"),
        "Market Basket auto thesis: KO has a 90D move of n/a with a Mixed regime. Project a bullish move of about "
        "4.0% over the next 4 weeks and express it with a defined-risk credit spread.");
    EXPECT_TRUE(market_basket_thesis_text("X", Json{{"move_90d_pct", -3}, {"ma_regime", "strong_bear"}}, "down", 2.0,
                                          "credit_spread")
                    .contains("-3.0% with a Strong Bear regime. Project a bearish move"));
}

TEST(DualPathBasket, BuildsEveryTickerAndRecordsFailures)
{
    ClockAtSampleDay clock;
    FakeServices fake;
    // A 20 percent move is above the limit of 5.0, so each ticker should end in a debit spread.
    fake.context.entry_snapshot = {{"spot_price", 100.0}, {"move_90d_pct", 20.0}, {"ma_regime", "bullish"}};
    BasketOptions options;
    // Differs from the fixed clock on purpose or not, this date is what sets the window: 28 days
    // later is 2026-03-30, the end shown in the label.
    options.today = QDate(2026, 3, 2);
    options.lookup = [&fake](const QString& symbol) -> std::optional<SymbolLookupResult> {
        // One ticker without data, to show that its failure is recorded and the rest are still
        // built.
        if (symbol == "GOOGL") {
            return std::nullopt;
        }
        SymbolLookupResult r = fake.context;
        r.symbol = symbol;
        return r;
    };
    // Supplies the rows for each ticker, so the chain loader must not be called at all.
    options.option_rows_provider = [](const QString&) { return std::optional<std::vector<Json>>(sample_chain()); };
    std::vector<std::tuple<int, int, QString, QString>> calls;
    options.progress = [&calls](int index, int total, const QString& symbol, const QString& phase) {
        calls.emplace_back(index, total, symbol, phase);
        throw std::runtime_error("display failed");  // never changes the build
    };

    const BasketResult result = build_market_basket_scenarios(1000.0, options, fake.services());
    ASSERT_EQ(result.built.size(), 19u);
    EXPECT_EQ(result.errors, QStringList({"GOOGL: No market context returned."}));
    EXPECT_EQ(fake.chain_loads, 0);
    // Each of the 20 tickers reports a start and then either done or error, so calls 4 and 5
    // belong to the third one, GOOGL.
    ASSERT_EQ(calls.size(), 40u);
    EXPECT_EQ(calls[0], std::make_tuple(1, 20, QString("AAPL"), QString("start")));
    EXPECT_EQ(calls[1], std::make_tuple(1, 20, QString("AAPL"), QString("done")));
    EXPECT_EQ(calls[5], std::make_tuple(3, 20, QString("GOOGL"), QString("error")));
    std::set<QString> ids;
    for (const DualPathScenarioRecord& s : result.built) {
        EXPECT_EQ(s.basket_window_label, "4-week basket ending 2026-03-30");
        EXPECT_EQ(s.basket_window_id, result.built[0].basket_window_id);
        EXPECT_EQ(s.collection_key, "market_basket");
        EXPECT_EQ(s.conviction_profile, "balanced");
        EXPECT_EQ(s.option_lane.strategy_key, "vertical_call");  // a 20 % move asks for a debit spread
        ids.insert(s.scenario_id);
    }
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(result.built[0].symbol, "AAPL");
    // The failed ticker leaves no gap in the list, so the fourth ticker is at index 2.
    EXPECT_EQ(result.built[2].symbol, "META");

    const BasketResult again = build_market_basket_scenarios(1000.0, options, fake.services());
    // Each run gets a window id of its own. The label depends on the dates alone, so two runs with
    // the same date share it.
    EXPECT_NE(again.built[0].basket_window_id, result.built[0].basket_window_id);
    EXPECT_EQ(again.built[0].basket_window_label, result.built[0].basket_window_label);
}

TEST(DualPathBasket, CancelStopsAndTheDeadlineEndsTheRest)
{
    FakeServices fake;
    BasketOptions options;
    options.today = QDate(2026, 3, 2);
    options.option_rows_provider = [](const QString&) { return std::optional<std::vector<Json>>(sample_chain()); };
    std::atomic<bool> cancel{false};
    int seen = 0;
    options.progress = [&](int, int, const QString&, const QString& phase) {
        // Cancels from inside the report on the second finished ticker. The count staying at 2
        // shows that the build looks at the flag before it finishes another.
        if (phase == "done" && ++seen == 2) {
            cancel = true;
        }
    };
    EXPECT_THROW(build_market_basket_scenarios(1000.0, options, fake.services(), BuildControl(&cancel, std::nullopt)),
                 ScenarioBuildStopped);
    EXPECT_EQ(seen, 2);

    options.progress = {};
    // A deadline that has already passed does not throw as a cancel does: the result comes back
    // with no scenarios and one error for each ticker.
    const BasketResult late = build_market_basket_scenarios(1000.0, options, fake.services(),
                                                            BuildControl(nullptr, std::chrono::milliseconds(0)));
    EXPECT_TRUE(late.built.empty());
    ASSERT_EQ(late.errors.size(), 20);
    EXPECT_EQ(late.errors[0], "AAPL: The build ran out of time.");
}

TEST(DualPathBasket, RunsOnThePoolAndReportsOnTheReceiversThread)
{
    FakeServices fake;
    // Reports are delivered on the thread of this object, which is the test's own.
    QObject receiver;
    // Also serves as the sign that the build is over: it stays empty until done is called.
    std::optional<BasketResult> result;
    QStringList phases;
    BasketBuildCallbacks callbacks;
    callbacks.progress = [&phases](int, int, const QString& symbol, const QString& phase) {
        // The build runs on a pool thread, so this would fail if a report were made directly from
        // there.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        phases << symbol + ":" + phase;
    };
    // Every report comes before the result, in the order the build made them.
    qsizetype phases_at_result = -1;
    callbacks.done = [&](const BasketResult& r) {
        result = r;
        phases_at_result = phases.size();
    };
    callbacks.failed = [](const QString& error) { ADD_FAILURE() << error.toStdString(); };
    const auto handle =
        start_market_basket_build(&receiver, 1000.0, std::chrono::seconds(60), fake.services(), callbacks);
    // Waiting has to keep this thread's events running, since blocking it would hold back the very
    // callbacks the test waits for.
    ASSERT_TRUE(test_support::pump_until([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(result->built.size(), 20u);
    // Two reports for each of 20 tickers, counted at the moment the result arrived, so none came
    // after it.
    EXPECT_EQ(phases_at_result, 40);
    ASSERT_EQ(phases.size(), 40);
    EXPECT_EQ(phases.first(), "AAPL:start");
    EXPECT_EQ(phases[1], "AAPL:done");
    EXPECT_EQ(phases.last(), "DUK:done");
}
