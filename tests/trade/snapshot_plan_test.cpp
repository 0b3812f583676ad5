/*
 * Checks how a payload and its legs become a snapshot plan: nothing, a payoff chart or a cycle
 * diagram, held in one variant. The strategy key decides between the two pictures and supplies the
 * title, and the legs supply strikes, curve and share counts. Tests take the expected alternative
 * out of the variant and inspect its fields; std::get throws if the plan holds another one, which
 * fails the test.
 */
#include "trade/snapshot_plan.h"
#include "trade/snapshot_strategy.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace trade;

namespace {

SnapshotLeg option(const char* side, const char* right, Json strike, Json mid = 1.0, Json qty = 1)
{
    return SnapshotLeg::option(side, right, strike, "2025-06-20", qty, mid);
}

// Ordered by strike, which the payoff chart test relies on when it compares the strikes as a list.
const std::vector<SnapshotLeg> kIronCondor = {option("BUY", "PUT", 90, 0.60), option("SELL", "PUT", 95, 1.40),
                                              option("SELL", "CALL", 105, 1.35), option("BUY", "CALL", 110, 0.55)};

}  // namespace

TEST(SnapshotStrategy, NamesAndCycleKeys)
{
    // An empty key gives the general title. Only the underscore form bull_call_spread maps to
    // Vertical Call; the same words with spaces are merely put in title case.
    EXPECT_EQ(strategy_display_name(""), "Trade Snapshot");
    EXPECT_EQ(strategy_display_name("PMCC"), "Pmcc");
    EXPECT_EQ(strategy_display_name("bull call spread"), "Bull Call Spread");
    EXPECT_EQ(strategy_display_name("iron_condor"), "Iron Condor");
    EXPECT_EQ(strategy_display_name("bull_call_spread"), "Vertical Call");
    // Case and outer blanks are ignored, as the last key shows. covered_call is not a cycle
    // strategy, although synthetic_covered_call and poor_mans_covered_call are.
    for (const char* key : {"pmcc", "wheel", "calendar_call", "calendar_put", "diagonal_spread",
                            "synthetic_covered_call", "synthetic_put", "poor_mans_covered_call", " Calendar_Spread "}) {
        EXPECT_TRUE(strategy_uses_cycle_snapshot(key)) << key;
    }
    for (const char* key : {"", "iron_condor", "covered_call", "vertical_call"}) {
        EXPECT_FALSE(strategy_uses_cycle_snapshot(key)) << key;
    }
}

TEST(SnapshotPlan, PayoffChartForAnIronCondor)
{
    const Json payload{{"strategy_key", "iron_condor"},
                       {"underlying_symbol", "spy"},
                       {"underlying_price_at_open", 100.0},
                       {"spot", 100.0}};
    const SnapshotPlan plan = plan_payload_snapshot(payload, kIronCondor, 1, false);
    // The pointer refers into plan, so plan must outlive it. It is null when the plan holds
    // another alternative, and the assertion stops the test before it is dereferenced.
    const auto* chart = std::get_if<PayoffChartInput>(&plan);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->title, "Iron Condor Snapshot");
    EXPECT_EQ(chart->subtitle, "SPY entry-shape preview from current review terms");
    EXPECT_EQ(chart->spot, 100.0);
    EXPECT_EQ(chart->strikes, std::vector<double>({90, 95, 105, 110}));
    // Credit 1.60: breakevens at 93.40 and 106.60.
    EXPECT_EQ(chart->breakevens, std::vector<double>({93.4, 106.6}));
    EXPECT_EQ(chart->figsize, PAYOFF_FULL_FIGSIZE);
    // The fourth argument defaults to the smaller figure; passing false, as above, selects the
    // full size.
    EXPECT_EQ(std::get<PayoffChartInput>(plan_payload_snapshot(payload, kIronCondor)).figsize, PAYOFF_FIGSIZE);
}

TEST(SnapshotPlan, KeysChooseThePicture)
{
    const Json base{{"underlying_symbol", "SPY"}, {"spot", 100}};
    // Works on a copy, so base stays without a strategy key for the checks further down.
    auto with_key = [&](const Json& key) {
        Json p = base;
        p["strategy_key"] = key;
        return p;
    };
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plan_payload_snapshot(Json::object(), {})));
    // The key outranks the legs: these four would give a payoff chart under iron_condor, but a
    // cycle key gives a diagram.
    const SnapshotPlan pmcc = plan_payload_snapshot(with_key("poor_mans_covered_call"), kIronCondor);
    ASSERT_TRUE(std::holds_alternative<CycleDiagramInput>(pmcc));
    EXPECT_EQ(std::get<CycleDiagramInput>(pmcc).spec.title, "Pmcc Snapshot");
    EXPECT_EQ(std::get<CycleDiagramInput>(pmcc).figsize, CYCLE_COMPACT_FIGSIZE);
    // A cycle diagram needs no legs, unlike the payoff chart.
    EXPECT_EQ(std::get<CycleDiagramInput>(plan_payload_snapshot(with_key(" CALENDAR_SPREAD "), {}, 1, false)).figsize,
              CYCLE_FIGSIZE);
    // The title follows the key even where the legs form another strategy.
    EXPECT_EQ(std::get<PayoffChartInput>(plan_payload_snapshot(with_key("bull_call_spread"), kIronCondor)).title,
              "Vertical Call Snapshot");
    EXPECT_EQ(std::get<PayoffChartInput>(plan_payload_snapshot(base, kIronCondor)).title, "Trade Snapshot");
    // A mapping of nothing as a leg adds nothing.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plan_payload_snapshot(base, {SnapshotLeg{}})));
}

TEST(SnapshotPlan, UnitsSharesAndMarkers)
{
    const Json wheel{{"strategy_key", "wheel"}, {"stock_shares", 500}};
    const auto shares_line = [&](std::vector<SnapshotLeg> legs, Json contracts) {
        return std::get<CycleDiagramInput>(plan_payload_snapshot(wheel, legs, contracts)).spec.setup_lines[1];
    };
    // Stock legs add up and are multiplied by the contracts: (100 + 50) * 2 = 300. The payload's
    // 500 is ignored, and a negative count adds no shares.
    EXPECT_EQ(shares_line({SnapshotLeg::stock(100, 50), SnapshotLeg::stock(50, 51)}, 2), "Shares open: 300");
    EXPECT_EQ(shares_line({SnapshotLeg::stock(-50, 50), option("SELL", "CALL", 55)}, 1), "Shares open: 0");
    // Stated shares without stock legs are not read; a short call alone selects the call phase.

    const Json payload{{"spot", 100}};
    const std::vector<SnapshotLeg> legs = {option("BUY", "CALL", 100, 2.5), option("SELL", "CALL", 100, 1.0),
                                           option("SELL", "PUT", 0.0, 0.5), option("BUY", "PUT", "", 0.1)};
    // Strikes keep leg order and duplicates, and 0 is a real strike; only the empty one is
    // skipped.
    EXPECT_EQ(std::get<PayoffChartInput>(plan_payload_snapshot(payload, legs)).strikes,
              std::vector<double>({100, 100, 0}));
    // At the lowest price the call is worthless, so the first y is the premium paid, -250 per
    // contract, and shows directly how many contracts were counted.
    const auto first_y = [&](Json contracts) {
        return std::get<PayoffChartInput>(plan_payload_snapshot(payload, {option("BUY", "CALL", 100, 2.5)}, contracts))
            .ys.front();
    };
    EXPECT_EQ(first_y(0), -250.0);
    EXPECT_EQ(first_y(nullptr), -250.0);
    EXPECT_EQ(first_y(-4), -250.0);
    EXPECT_EQ(first_y(2.7), -500.0);
    EXPECT_THROW(plan_payload_snapshot(payload, {option("BUY", "CALL", 100, 2.5, "x")}), std::invalid_argument);
}
