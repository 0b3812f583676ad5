/*
 * Sets up scenario records in memory and compares the prices, profits, risks and sentences
 * computed from them with dollar figures that can be worked out by hand. The small builders fill
 * just the fields a case needs, so the rest of each record stands at its defaults. The cases climb
 * from one target price through single lanes and a whole scenario to the totals of a list, so a
 * failure in an early case often explains later ones. A missing figure is an empty optional and is
 * kept apart from zero throughout.
 */
#include "kestrava/scenarios/dual_path_metrics.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrava;
using namespace kestrava::dual_path;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Used as an input only. NaN equals nothing, itself included, so a result that is NaN could not be
// checked with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The premium is per share and a contract covers 100 shares, so a premium of 2.5 is 250 dollars in
// the results below. An empty premium stands for a leg whose price is not known.
trade::OptionLegRecord leg(const char* side, const char* right, double strike, std::optional<double> premium,
                           int contracts = 1)
{
    return test_support::option_leg(side, contracts, right, strike, "2025-02-21", premium);
}

// Leaves max_risk and current_pnl unset, so what the metrics say about such a lane comes from its
// legs alone.
DualPathOptionLaneRecord lane(trade::OptionLegList legs)
{
    DualPathOptionLaneRecord l;
    l.legs = std::move(legs);
    return l;
}

// An empty argument means the lane has no live mark, while 0.0 is a mark like any other.
DualPathScenarioRecord with_pnl(std::optional<double> stock, std::optional<double> option)
{
    DualPathScenarioRecord s;
    s.stock_lane.current_pnl = stock;
    s.option_lane.current_pnl = option;
    return s;
}

}  // namespace

TEST(DualPathMetrics, TargetPrice)
{
    EXPECT_DOUBLE_EQ(*target_price("down", 100.0, 5, "pct"), 95.0);
    EXPECT_DOUBLE_EQ(*target_price("up", 100.0, 5, "usd"), 105.0);
    // Direction and unit are matched without regard to case or outer blanks: 50 - 10 = 40.
    EXPECT_DOUBLE_EQ(*target_price(" DOWN ", 50.0, 10, " USD "), 40.0);
    // An empty direction counts as up.
    EXPECT_DOUBLE_EQ(*target_price("", 100.0, 5, "pct"), 105.0);
    // The target is not held at zero: a fall of 150% from 100 gives 100 - 150 = -50.
    EXPECT_DOUBLE_EQ(*target_price("down", 100.0, 150, "pct"), -50.0);
    for (std::optional<double> spot :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0)}) {
        EXPECT_FALSE(target_price("up", spot, 5, "pct").has_value());
    }
    // A move of zero gives no target at all, not a target equal to the spot price.
    EXPECT_FALSE(target_price("up", 100.0, 0, "pct").has_value());

    EXPECT_EQ(target_value("CALL", 100.0, 110.0), 10.0);
    EXPECT_EQ(target_value("PUT", 100.0, 110.0), 0.0);
    EXPECT_EQ(target_value("PUT", 100.0, 90.0), 10.0);
    // Here the right has to be in capitals: the prices that give 10 for CALL give 0 for the other
    // spellings.
    EXPECT_EQ(target_value("call", 100.0, 110.0), 0.0);
    EXPECT_EQ(target_value("Call", 100.0, 110.0), 0.0);
}

TEST(DualPathMetrics, LeaderSentence)
{
    EXPECT_EQ(better_performing_lane(with_pnl({}, {})), "No live marks yet.");
    EXPECT_EQ(better_performing_lane(with_pnl({}, 5.0)), "Options lane has the only live mark.");
    // A NaN mark counts as a missing one, so the lane holding it is not compared.
    EXPECT_EQ(better_performing_lane(with_pnl(NaN, 5.0)), "Options lane has the only live mark.");
    EXPECT_EQ(better_performing_lane(with_pnl(5.0, {})), "Stock lane has the only live mark.");
    EXPECT_EQ(better_performing_lane(with_pnl(250.0, 100.0)), "Stock lane is ahead by $150.00.");
    EXPECT_EQ(better_performing_lane(with_pnl(0.0, 1234.5)), "Options lane is ahead by $1,234.50.");
    // The lead here is 0.004, less than a cent, and counts as a tie; a full cent, in the next
    // check, is already a lead.
    EXPECT_EQ(better_performing_lane(with_pnl(100.004, 100.0)), "Stock and options lanes are effectively tied.");
    EXPECT_EQ(better_performing_lane(with_pnl(0.01, 0.0)), "Stock lane is ahead by $0.01.");
}

TEST(DualPathMetrics, StockLaneRiskAndProfit)
{
    DualPathStockLaneRecord s;
    s.position_side = "short";
    s.budget = 5000.0;
    // A short lane's loss has no ceiling, so its risk is infinite whatever the budget, and even
    // before entry and quantity are known.
    EXPECT_EQ(stock_lane_max_risk(s), INF);
    EXPECT_FALSE(stock_lane_max_profit(s).has_value());  // no entry or quantity, short too
    s.entry_price = 50.0;
    s.share_quantity = 100.0;
    // The most a short can gain is a fall to zero: 50 * 100 = 5000.
    EXPECT_EQ(stock_lane_max_profit(s), 5000.0);

    DualPathStockLaneRecord l;
    l.entry_price = 50.0;
    l.share_quantity = 100.0;
    // The budget is still at its default of zero here, so the risk comes from entry times
    // quantity.
    EXPECT_EQ(stock_lane_max_risk(l), 5000.0);
    EXPECT_EQ(stock_lane_max_profit(l), INF);
    l.entry_price.reset();
    EXPECT_FALSE(stock_lane_max_risk(l).has_value());
}

TEST(DualPathMetrics, ScenarioTargetAndThesisPnl)
{
    DualPathScenarioRecord s;
    s.direction = "down";
    s.move_value = 10.0;
    s.stock_lane.position_side = "short";
    s.stock_lane.entry_price = 50.0;
    s.stock_lane.share_quantity = 100.0;
    EXPECT_DOUBLE_EQ(*scenario_target_price(s), 45.0);
    // A fraction of the move above 1 is cut to 1, so 1.5 gives the full target of 45.
    EXPECT_EQ(scenario_target_price(s, 1.5), scenario_target_price(s, 1.0));
    EXPECT_FALSE(scenario_target_price(s, 0.0).has_value());
    EXPECT_FALSE(scenario_target_price(s, -1.0).has_value());
    // The short lane gains as the price falls: (50 - 45) * 100 = 500.
    EXPECT_DOUBLE_EQ(*scenario_stock_thesis_pnl(s), 500.0);

    // Spot sources in order: lane entry, scenario spot, entry snapshot, live snapshot.
    s.stock_lane.entry_price = NaN;
    // The NaN entry is passed over as missing, and the live snapshot is the only source left: 200
    // less 10% is 180.
    s.live_snapshot = {{"spot_price", 200.0}};
    EXPECT_DOUBLE_EQ(*scenario_target_price(s), 180.0);
    // A number written as text in a snapshot is read as a number.
    s.entry_snapshot = {{"spot_price", "300"}};
    EXPECT_DOUBLE_EQ(*scenario_target_price(s), 270.0);
    s.spot_price = 400.0;
    EXPECT_DOUBLE_EQ(*scenario_target_price(s), 360.0);
    // Zero is a value, not a gap: it does not fall through to the spot price of 400, and a spot of
    // zero then gives no target.
    s.stock_lane.entry_price = 0.0;
    EXPECT_FALSE(scenario_target_price(s).has_value());
}

TEST(DualPathMetrics, OptionLanePnlAndBounds)
{
    const DualPathOptionLaneRecord call = lane({leg("buy", "call", 100.0, 2.5)});
    // (110 - 100 - 2.5) * 100 = 750; at 90 the call is worthless and the premium of 250 is lost.
    EXPECT_DOUBLE_EQ(*option_lane_pnl_at_target(call, 110.0), 750.0);
    EXPECT_DOUBLE_EQ(*option_lane_pnl_at_target(call, 90.0), -250.0);
    EXPECT_EQ(option_lane_profit_bounds(call).best, INF);
    EXPECT_EQ(option_lane_profit_bounds(call).worst, -250.0);

    const ProfitBounds sold = option_lane_profit_bounds(lane({leg("sell", " CALL ", 100.0, 2.5)}));
    EXPECT_EQ(sold.best, 250.0);
    EXPECT_EQ(sold.worst, -INF);

    // The sold call caps the bought one, so neither bound is infinite. The net cost is 5 - 2 = 3,
    // which gives -300 below 100 and (10 - 3) * 100 = 700 from 110 up.
    const ProfitBounds bull =
        option_lane_profit_bounds(lane({leg("buy", "call", 100.0, 5.0), leg("sell", "call", 110.0, 2.0)}));
    EXPECT_EQ(bull.best, 700.0);
    EXPECT_EQ(bull.worst, -300.0);

    // A put is worth most with the stock at zero: (100 - 4) * 100 = 9600.
    const ProfitBounds put = option_lane_profit_bounds(lane({leg("buy", "put", 100.0, 4.0)}));
    EXPECT_EQ(put.best, 9600.0);
    EXPECT_EQ(put.worst, -400.0);
    EXPECT_EQ(option_lane_max_profit(lane({leg("buy", "put", 100.0, 4.0)})), 9600.0);

    EXPECT_FALSE(option_lane_pnl_at_target(lane({}), 100.0).has_value());
    EXPECT_FALSE(option_lane_profit_bounds(lane({})).best.has_value());
    // One leg without a premium leaves the whole lane without a result, since a sum over the other
    // legs would be misleading.
    const DualPathOptionLaneRecord missing = lane({leg("buy", "call", 100.0, 2.0), leg("sell", "call", 110.0, {})});
    EXPECT_FALSE(option_lane_pnl_at_target(missing, 120.0).has_value());
    EXPECT_FALSE(option_lane_profit_bounds(missing).worst.has_value());
    // A contract count of zero is valued as one contract.
    EXPECT_DOUBLE_EQ(*option_lane_pnl_at_target(lane({leg("buy", "call", 100.0, 2.5, 0)}), 110.0), 750.0);
}

TEST(DualPathMetrics, Totals)
{
    // An empty list gives empty totals, not zeros.
    const DualPathTotals empty = summarize_dual_path_scenarios({});
    for (const LaneTotals* t : {&empty.risk, &empty.profit, &empty.current_pl, &empty.thesis_100, &empty.thesis_75,
                                &empty.thesis_50, &empty.thesis_25, &empty.thesis_0}) {
        EXPECT_FALSE(t->stock.has_value());
        EXPECT_FALSE(t->option.has_value());
    }

    DualPathScenarioRecord a;
    a.move_value = 10.0;
    a.stock_lane.budget = 5000.0;
    a.stock_lane.entry_price = 100.0;
    a.stock_lane.share_quantity = 50.0;
    a.stock_lane.current_pnl = 100.0;
    a.option_lane = lane({leg("buy", "call", 100.0, 5.0), leg("sell", "call", 110.0, 2.0)});
    // Set below the 300 that the legs would lose, so the option risk total shows which of the two
    // figures is used.
    a.option_lane.max_risk = 250.0;
    a.option_lane.current_pnl = NaN;
    DualPathScenarioRecord b;
    b.stock_lane.budget = 3000.0;
    b.stock_lane.current_pnl = -40.0;
    b.option_lane = lane({leg("buy", "put", 100.0, 4.0)});  // worst -400, no max_risk
    DualPathScenarioRecord c;                               // lane without legs and no max_risk: nothing
    c.stock_lane.budget = 0.0;

    DualPathTotals t = summarize_dual_path_scenarios({a, b, c});
    EXPECT_EQ(t.risk.stock, 8000.0);
    // The stored 250 wins over the legs' figure for the first scenario, and the second adds its
    // worst loss of 400 as a positive amount.
    EXPECT_EQ(t.risk.option, 650.0);
    EXPECT_EQ(t.profit.stock, INF);  // a long lane with entry and quantity
    EXPECT_EQ(t.profit.option, 9600.0 + 700.0);
    EXPECT_EQ(t.current_pl.stock, 60.0);
    EXPECT_FALSE(t.current_pl.option.has_value());
    // The full move takes 100 to 110, and (110 - 100) * 50 shares = 500.
    EXPECT_NEAR(*t.thesis_100.stock, 500.0, 1e-9);  // b has no entry price and adds nothing
    EXPECT_DOUBLE_EQ(*t.thesis_100.option, 700.0);  // the spread at 110
    // Half of the 10% move: the bought call is worth 5 and the spread cost 3, so (5 - 3) * 100 =
    // 200.
    EXPECT_DOUBLE_EQ(*t.thesis_50.option, 200.0);   // at 105
    EXPECT_FALSE(t.thesis_0.stock.has_value());
    EXPECT_FALSE(t.thesis_0.option.has_value());

    DualPathScenarioRecord short_lane = c;
    short_lane.stock_lane.position_side = "short";
    short_lane.option_lane = lane({leg("sell", "call", 100.0, 2.0)});
    t = summarize_dual_path_scenarios({a, b, short_lane});
    EXPECT_EQ(t.risk.stock, INF);
    EXPECT_EQ(t.risk.option, INF);

    // A long list is summed in slices: every scenario counts once, whichever slice holds it.
    std::vector<DualPathScenarioRecord> many;
    // Makes 1050 scenarios. The amounts compared with EXPECT_EQ are whole dollars, which doubles
    // of this size add exactly in any order, so the slicing cannot change the sums.
    for (int i = 0; i < 350; ++i) {
        many.insert(many.end(), {a, b, c});
    }
    t = summarize_dual_path_scenarios(many);
    EXPECT_EQ(t.risk.stock, 8000.0 * 350);
    EXPECT_EQ(t.risk.option, 650.0 * 350);
    EXPECT_EQ(t.profit.option, 10300.0 * 350);
    EXPECT_EQ(t.current_pl.stock, 60.0 * 350);
    EXPECT_DOUBLE_EQ(*t.thesis_100.option, 700.0 * 350);
    EXPECT_DOUBLE_EQ(*t.thesis_50.option, 200.0 * 350);
    many[1000] = short_lane;  // in the last slice
    t = summarize_dual_path_scenarios(many);
    EXPECT_EQ(t.risk.stock, INF);
    EXPECT_EQ(t.risk.option, INF);

    // Missing and NaN entries are passed over: 100 - 40 = 60.
    EXPECT_EQ(sum_totals({100.0, std::nullopt, NaN, -40.0}), 60.0);
    EXPECT_FALSE(sum_totals({std::nullopt, std::nullopt}).has_value());
    // Plain addition of both infinities would give NaN; here the positive one wins.
    EXPECT_EQ(sum_totals({-INF, 1.0, INF}), INF);
    EXPECT_EQ(sum_totals({-INF, 1.0}), -INF);
    EXPECT_DOUBLE_EQ(*sum_totals(std::vector<std::optional<double>>(10, 0.1)), 1.0);
}
