/*
 * Checks how a recorded trade turns into a payoff curve and then into a plan for a picture. Two
 * helpers build trades from terse legs; the curve tests compare sampled prices and profits with
 * sums worked by hand, and the last test changes one trade step by step to move it between kinds
 * of plan. Curves span 60 to 140 percent of a centre price, so the expected end points follow from
 * that centre.
 */
#include "trade/trade_record_snapshot.h"
#include "support/generic_option_leg.h"

#include <gtest/gtest.h>

using namespace trade;

namespace {

// Strike comes before price here but after it in the shared helper, so the two swap places in the
// call. The fixed expiry is what the leg mapping test expects back as 2025-06-20.
OptionLeg leg(const QString& side, const QString& open_close, double strike, double price,
              const QString& right = "CALL", int qty = 1)
{
    return test_support::generic_option_leg(side, open_close, qty, price, strike, right, QDate(2025, 6, 20));
}

// The blanks and lower case in the symbol let the plan test see it come out as SPY. An open_price
// of 0 stands for no known opening price.
OptionTrade record(std::vector<OptionLeg> legs, std::vector<StockLeg> stock = {}, double open_price = 0.0)
{
    OptionTrade t;
    t.underlying_symbol = " spy ";
    t.underlying_price_at_open = open_price;
    t.legs = std::move(legs);
    t.stock_legs = std::move(stock);
    return t;
}

}  // namespace

TEST(TradeRecordCurve, OpenExposure)
{
    const OptionTrade long_call = record({leg("BUY", "OPEN", 100, 5.00)});
    const PayoffCurve c = compute_trade_record_payoff_curve(long_call, 100);
    ASSERT_EQ(c.xs.size(), 60u);
    EXPECT_DOUBLE_EQ(c.xs.front(), 60.0);
    EXPECT_NEAR(c.xs.back(), 140.0, 1e-9);
    // Below the strike the premium is lost, 5.00 * 100 = 500; at 140 the gain is (140 - 100 - 5) *
    // 100 = 3500.
    EXPECT_DOUBLE_EQ(c.ys.front(), -500.0);
    EXPECT_NEAR(c.ys.back(), 3500.0, 1e-6);

    const OptionTrade closed = record({leg("BUY", "OPEN", 100, 5.00), leg("SELL", "CLOSE", 100, 8.00)});
    for (double y : compute_trade_record_payoff_curve(closed, 100).ys) {
        EXPECT_DOUBLE_EQ(y, 300.0);
    }

    const OptionTrade covered = record({leg("SELL", "OPEN", 55, 1.00)}, {StockLeg{"SPY", "BUY", 100, 50.0}}, 50.0);
    const PayoffCurve cc = compute_trade_record_payoff_curve(covered);
    EXPECT_DOUBLE_EQ(cc.xs.front(), 30.0);
    // At 30 the shares lose 2000 and the premium returns 100. At 70 the shares gain 2000, the call
    // costs (70 - 55) * 100 = 1500 and the premium adds 100, which makes 600.
    EXPECT_DOUBLE_EQ(cc.ys.front(), -1900.0);
    EXPECT_NEAR(cc.ys.back(), 600.0, 1e-6);

    // Both ends belong to the samples, so two points are just 60 and 140.
    const PayoffCurve two = compute_trade_record_payoff_curve(long_call, 100, 2);
    ASSERT_EQ(two.xs.size(), 2u);
    EXPECT_NEAR(two.xs[1], 140.0, 1e-9);
}

TEST(TradeRecordCurve, CentreAndEmptyCases)
{
    // A live price of 0 is passed over for the centre: the opening price decides.
    EXPECT_DOUBLE_EQ(compute_trade_record_payoff_curve(record({leg("BUY", "OPEN", 100, 1.0)}, {}, 80.0), 0).xs.front(),
                     48.0);
    // Without prices the mean non-zero strike is the centre.
    EXPECT_DOUBLE_EQ(
        compute_trade_record_payoff_curve(
            record({leg("BUY", "OPEN", 90, 1.0), leg("SELL", "OPEN", 110, 1.0), leg("BUY", "OPEN", 0, 1.0)}))
            .xs.front(),
        60.0);
    // The first three rows give no centre price; the last two have one, but fewer than the two
    // points a line needs.
    const struct {
        const char* name;
        OptionTrade trade;
        int points;
    } empties[] = {
        {"no legs", record({}), 60},
        {"zero strikes only", record({leg("BUY", "OPEN", 0, 1.0)}), 60},
        {"shares without a price", record({}, {StockLeg{"SPY", "BUY", 100, 50.0}}), 60},
        {"no points", record({leg("BUY", "OPEN", 100, 1.0)}), 0},
        {"one point", record({leg("BUY", "OPEN", 100, 1.0)}), 1},
    };
    for (const auto& e : empties) {
        EXPECT_TRUE(compute_trade_record_payoff_curve(e.trade, nullptr, e.points).xs.empty()) << e.name;
    }
    // Shares with a price: a straight line; an unknown side is ignored.
    const OptionTrade shares = record({}, {StockLeg{"SPY", "BUY", 100, 50.0}, StockLeg{"SPY", "HOLD", 999, 1.0}}, 50.0);
    const PayoffCurve line = compute_trade_record_payoff_curve(shares);
    EXPECT_DOUBLE_EQ(line.ys.front(), -5000.0 + 100 * 30.0);
    EXPECT_EQ(stock_net_from_legs(shares.stock_legs), 100);
    EXPECT_EQ(stock_net_from_legs({StockLeg{"SPY", "sell", 40, 1.0}}), -40);
}

TEST(TradeRecordSnapshot, PlanAndLegMappings)
{
    OptionTrade t = record({leg("BUY", "OPEN", 100, 2.0), leg("BUY", "OPEN", 100, 4.0), leg("SELL", "CLOSE", 100, 3.0),
                            leg("SELL", "OPEN", 0, 0.5, "PUT")},
                           {}, 100.0);
    const auto legs = option_leg_dicts_from_trade(t);
    ASSERT_EQ(legs.size(), 2u);
    // Two contracts opened and one closed leave one, priced at 4.0 and not at the 3.0 average of
    // both openings. The zero-strike put stays as a leg of its own.
    EXPECT_EQ(legs[0], (SnapshotOptionLeg{"BUY", "CALL", 100.0, "2025-06-20", 1, 4.0}));
    EXPECT_EQ(legs[1].side, "SELL");

    const SnapshotPlan plan = plan_trade_snapshot(t);
    const auto* chart = std::get_if<PayoffChartInput>(&plan);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->title, "Trade Snapshot");
    EXPECT_EQ(chart->subtitle, "SPY current trade shape from open exposure");
    // One strike per recorded leg, closing leg, repeats and zero included, unlike the netted legs
    // above.
    EXPECT_EQ(chart->strikes, std::vector<double>({100, 100, 100, 0}));
    EXPECT_EQ(chart->spot, 100.0);
    EXPECT_EQ(chart->figsize, PAYOFF_FIGSIZE);

    t.strategy = "wheel";
    t.stock_legs = {StockLeg{"SPY", "BUY", 100, 95.0}};
    const SnapshotPlan cycle = plan_trade_snapshot(t, 0, false);
    const auto* diagram = std::get_if<CycleDiagramInput>(&cycle);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->figsize, CYCLE_FIGSIZE);
    EXPECT_EQ(diagram->spec.setup_lines[0], "SPY current structure");  // a live price of 0 is the spot
    EXPECT_EQ(diagram->spec.setup_lines[1], "Shares open: 100");

    // The key outranks the strategy text, which still says wheel, so the plan changes back to a
    // payoff chart.
    t.strategy_key = "iron_condor";
    EXPECT_EQ(std::get<PayoffChartInput>(plan_trade_snapshot(t, 101.5, false)).title, "Iron Condor Snapshot");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plan_trade_snapshot(record({}))));
}
