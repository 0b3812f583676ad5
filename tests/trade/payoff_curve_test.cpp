/*
 * Checks the payoff curve computed from a JSON payload and a list of legs, and the breakevens read
 * off such a curve. The curve tests build legs with a local helper, compute the curve and compare
 * xs and ys, which belong together by index. Two of them pass both vectors on to infer_breakevens,
 * which the last test feeds with handmade points. Amounts are for 100 shares a contract, so a
 * premium of 2.50 counts as 250.
 */
#include "trade/payoff_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace trade;

namespace {

// Takes the mid before the quantity, so a call can leave the quantity at 1; SnapshotLeg::option
// wants the quantity first, hence the swap.
SnapshotLeg option(const char* side, const char* right, Json strike, Json mid, Json qty = 1)
{
    return SnapshotLeg::option(side, right, strike, "2025-01-17", qty, mid);
}

// The exact == suits prices the curve holds as given, such as the centre and the strikes, but not
// grid prices, which are rounded to six decimals. A missing price records a failure and returns
// NaN, which equals nothing, so the caller's own check fails too.
double y_at(const PayoffCurve& c, double x)
{
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
        if (c.xs[i] == x) {
            return c.ys[i];
        }
    }
    ADD_FAILURE() << "no price " << x;
    return std::nan("");
}

}  // namespace

TEST(PayoffCurve, LongCall)
{
    const std::vector<SnapshotLeg> legs = {option("BUY", "CALL", 100, 2.50)};
    const PayoffCurve c = compute_payload_payoff_curve(Json{{"spot", 100}}, legs);
    // The range is 60% to 140% of the centre, in 80 evenly spaced prices, so the step is 80/79,
    // about 1.012658. The centre, 100, falls between two of them and becomes the 81st point; the
    // strike equals it and adds none.
    ASSERT_EQ(c.xs.size(), 81u);
    ASSERT_EQ(c.ys.size(), 81u);
    EXPECT_EQ(c.xs.front(), 60.0);
    EXPECT_EQ(c.xs[1], 61.012658);
    EXPECT_EQ(c.xs[2], 62.025316);
    EXPECT_EQ(c.xs.back(), 140.0);
    EXPECT_EQ(y_at(c, 100.0), -250.0);
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
        const double expected = c.xs[i] <= 100.0 ? -250.0 : 100 * (c.xs[i] - 100) - 250;
        EXPECT_NEAR(c.ys[i], expected, 1e-9) << c.xs[i];
    }
    EXPECT_EQ(infer_breakevens(c.xs, c.ys), std::vector<double>({102.5}));

    // The contract count multiplies each y by 3 and leaves the xs alone, so the zero stays at
    // 102.5.
    const PayoffCurve tripled = compute_payload_payoff_curve(Json{{"spot", 100}}, legs, 3);
    ASSERT_EQ(tripled.ys.size(), c.ys.size());
    EXPECT_EQ(tripled.ys.front(), -750.0);
    for (std::size_t i = 0; i < c.ys.size(); ++i) {
        EXPECT_NEAR(tripled.ys[i], 3 * c.ys[i], 1e-9);
    }
    EXPECT_EQ(infer_breakevens(tripled.xs, tripled.ys), std::vector<double>({102.5}));
}

TEST(PayoffCurve, CoveredStockAndStrangle)
{
    const PayoffCurve covered =
        compute_payload_payoff_curve(Json::object(), {SnapshotLeg::stock(100, 50.0), option("SELL", "CALL", 55, 1.00)});
    // Without a spot the centre is the stock's entry price of 50; it and the strike of 55 join the
    // 80 grid prices.
    ASSERT_EQ(covered.xs.size(), 82u);
    EXPECT_EQ(covered.xs.front(), 30.0);
    EXPECT_EQ(covered.xs.back(), 70.0);
    // At 50 the stock is flat and the premium leaves 100. Above 55 the short call takes back what
    // the shares gain: at 70 that is 2000 + 100 - 1500 = 600.
    EXPECT_DOUBLE_EQ(y_at(covered, 50.0), 100.0);
    EXPECT_DOUBLE_EQ(y_at(covered, 55.0), 600.0);
    EXPECT_DOUBLE_EQ(covered.ys.back(), 600.0);
    EXPECT_EQ(infer_breakevens(covered.xs, covered.ys), std::vector<double>({49.0}));

    const PayoffCurve strangle = compute_payload_payoff_curve(
        Json{{"strategy_key", "strangle"}}, {option("BUY", "PUT", 40, 1.00), option("BUY", "CALL", 60, 1.00)});
    // With neither spot nor stock the centre lies midway between the strikes, at 50. The premiums
    // total 2.00, so the zeros lie 2 below 40 and 2 above 60.
    ASSERT_EQ(strangle.xs.size(), 83u);
    EXPECT_EQ(strangle.xs.front(), 30.0);
    EXPECT_EQ(strangle.xs.back(), 70.0);
    EXPECT_EQ(infer_breakevens(strangle.xs, strangle.ys), std::vector<double>({38.0, 62.0}));
}

TEST(PayoffCurve, EmptyResults)
{
    const struct {
        const char* name;
        Json payload;
        std::vector<SnapshotLeg> legs;
        int points;
    } cases[] = {
        {"no legs", Json::object(), {}, 80},
        {"stock legs only", {{"spot", 50}}, {SnapshotLeg::stock(100, 50.0)}, 80},
        {"no usable strike", {{"spot", 50}}, {option("BUY", "CALL", "", 1.0), option("BUY", "PUT", nullptr, 1.0)}, 80},
        {"centre of zero", Json::object(), {option("BUY", "CALL", 0, 1.0)}, 80},
        {"empty leg_type is no option leg", {{"spot", 100}}, {SnapshotLeg{{{"leg_type", ""}, {"strike", 100}}}}, 80},
        {"a leg without attributes has no strike", {{"spot", 100}}, {SnapshotLeg{}}, 80},
        {"one grid point", {{"spot", 100}}, {option("BUY", "CALL", 100, 1.0)}, 1},
    };
    // One grid point gives no curve at all, whereas zero points, used in GridEdges, still gives
    // the centre and the strikes in range.
    for (const auto& c : cases) {
        const PayoffCurve curve = compute_payload_payoff_curve(c.payload, c.legs, 1, c.points);
        EXPECT_TRUE(curve.xs.empty()) << c.name;
        EXPECT_TRUE(curve.ys.empty()) << c.name;
    }
}

TEST(PayoffCurve, GridEdges)
{
    // A far strike stays off the grid.
    const PayoffCurve far = compute_payload_payoff_curve(Json{{"spot", 100}}, {option("SELL", "CALL", 300, 1.0)});
    EXPECT_EQ(far.xs.front(), 60.0);
    EXPECT_EQ(far.xs.back(), 140.0);
    EXPECT_EQ(far.xs.size(), 81u);

    // No grid: only the centre and the strikes in range.
    const PayoffCurve bare = compute_payload_payoff_curve(
        Json{{"spot", 100}}, {option("BUY", "CALL", 110, 1.0), option("BUY", "CALL", 300, 1.0)}, 1, 0);
    EXPECT_EQ(bare.xs, std::vector<double>({100.0, 110.0}));

    // The last grid price computes a hair above the top of the range and is dropped.
    const PayoffCurve hair = compute_payload_payoff_curve(Json{{"spot", 1.09}}, {option("BUY", "CALL", 1.09, 0.01)});
    // With the last grid price gone 79 remain, and the centre, equal to the strike, makes 80.
    EXPECT_LT(hair.xs.back(), 1.09 * 1.4);
    EXPECT_EQ(hair.xs.size(), 80u);
}

TEST(PayoffCurve, StockAndLegReadingRules)
{
    // A negative share count adds no shares.
    const PayoffCurve no_shares =
        compute_payload_payoff_curve(Json::object(), {SnapshotLeg::stock(-50, 50.0), option("SELL", "CALL", 55, 1.0)});
    EXPECT_DOUBLE_EQ(no_shares.ys.front(), 100.0);

    // Stated shares at a stated price of 0 enter at no cost; the centre falls back to the strike.
    const PayoffCurve free_stock = compute_payload_payoff_curve(Json{{"stock_shares", 100}, {"stock_entry_price", 0}},
                                                                {option("SELL", "CALL", 50, 1.0)});
    EXPECT_EQ(free_stock.xs.front(), 30.0);
    EXPECT_DOUBLE_EQ(y_at(free_stock, 50.0), 100 * 50.0 + 100.0);

    // A stock leg without a price takes the payload's entry price.
    const PayoffCurve priced =
        compute_payload_payoff_curve(Json{{"stock_entry_price", "40"}, {"spot", 50}},
                                     {SnapshotLeg::stock(100, nullptr), option("SELL", "CALL", 45, 1.0)});
    // 24 is 60% of 40: the stock's entry price sets the centre ahead of the stated spot of 50,
    // which would start the curve at 30.
    EXPECT_EQ(priced.xs.front(), 24.0);
    EXPECT_DOUBLE_EQ(y_at(priced, 40.0), 100.0);

    // An empty right is valued as a put; an empty side receives its premium and owes its value.
    const PayoffCurve odd =
        compute_payload_payoff_curve(Json{{"spot", 100}}, {SnapshotLeg::option("", "", 100, nullptr, 1, 2.0)});
    // At 60 the put is worth 40 a share, so 200 is received and 4000 owed; at 140 it is worth
    // nothing and the premium stays.
    EXPECT_DOUBLE_EQ(odd.ys.front(), 200.0 - 40.0 * 100);
    EXPECT_DOUBLE_EQ(odd.ys.back(), 200.0);

    // Contracts below 1 count as 1; 2.7 counts as 2.
    const std::vector<SnapshotLeg> call = {option("BUY", "CALL", 100, 2.5)};
    for (const Json& contracts : {Json(0), Json(-3), Json(nullptr)}) {
        EXPECT_EQ(compute_payload_payoff_curve(Json{{"spot", 100}}, call, contracts).ys.front(), -250.0);
    }
    EXPECT_EQ(compute_payload_payoff_curve(Json{{"spot", 100}}, call, 2.7).ys.front(), -500.0);
}

TEST(PayoffCurve, UnreadableInputsThrow)
{
    const Json payload{{"spot", 100}};
    // A quantity given as text must be a whole number, so "2.5" throws, although the number 2.7 is
    // accepted as a contract count and cut to 2.
    EXPECT_THROW(compute_payload_payoff_curve(payload, {option("BUY", "CALL", 100, 1.0, "2.5")}),
                 std::invalid_argument);
    EXPECT_THROW(compute_payload_payoff_curve(payload, {option("BUY", "CALL", 100, "abc")}), std::invalid_argument);
    EXPECT_THROW(compute_payload_payoff_curve(payload, {option("BUY", "CALL", 100, 1.0)}, "many"),
                 std::invalid_argument);
    EXPECT_THROW(compute_payload_payoff_curve(Json::array({1}), {option("BUY", "CALL", 100, 1.0)}),
                 std::invalid_argument);
    // A strike that is no number fails once another leg gives the curve a range.
    SnapshotLeg bad = option("BUY", "CALL", 100, 1.0);
    bad.attributes["strike"] = "abc";
    EXPECT_THROW(compute_payload_payoff_curve(payload, {option("BUY", "CALL", 100, 1.0), bad}), std::invalid_argument);
    EXPECT_TRUE(compute_payload_payoff_curve(payload, {bad}).xs.empty());
}

TEST(Breakevens, CrossingsTouchesAndMerging)
{
    // A zero shared by two segments is reported once, and in an all-zero curve the last point is
    // left out. Results have two decimals: crossings at 1.004 and 1.053 give 1.0 and 1.05, while
    // 1.00 and 1.04 are close enough to merge into the first. Of six crossings the first
    // max_points are kept, and -2 leaves four. Vectors of unequal length give nothing; a sign
    // change between two points at the same x gives that x.
    const struct {
        std::vector<double> xs;
        std::vector<double> ys;
        int max_points;
        std::vector<double> expected;
    } cases[] = {
        {{1, 2, 3}, {-1, 0, 1}, 4, {2.0}},
        {{1, 2, 3}, {0, 0, 0}, 4, {1.0, 2.0}},
        {{1, 2, 3}, {5, 0, 5}, 4, {2.0}},
        {{0.994, 1.014, 1.043, 1.063}, {-1, 1, 1, -1}, 4, {1.0, 1.05}},
        {{0.99, 1.01, 1.03, 1.05}, {-1, 1, 1, -1}, 4, {1.0}},
        {{0, 1, 2, 3, 4, 5, 6}, {-1, 1, -1, 1, -1, 1, -1}, 4, {0.5, 1.5, 2.5, 3.5}},
        {{0, 1, 2, 3, 4, 5, 6}, {-1, 1, -1, 1, -1, 1, -1}, 1, {0.5}},
        {{0, 1, 2, 3, 4, 5, 6}, {-1, 1, -1, 1, -1, 1, -1}, -2, {0.5, 1.5, 2.5, 3.5}},
        {{1, 2, 3}, {1, 2}, 4, {}},
        {{}, {}, 4, {}},
        {{1, 2, 3}, {1, 2, 3}, 4, {}},
        {{1, 1, 2}, {-1, 1, 3}, 4, {1.0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infer_breakevens(c.xs, c.ys, c.max_points), c.expected);
    }
}

TEST(SnapshotOptionLegs, FromPayloadLegsAndSummary)
{
    SnapshotLeg bare;
    bare.attributes = {{"strike", "95.5"}};
    SnapshotLeg no_type;
    no_type.attributes = {{"leg_type", ""}, {"strike", 10}};
    const auto legs = option_leg_dicts_from_payload_legs({SnapshotLeg::stock(100, 50.0), bare, no_type});
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0], (SnapshotOptionLeg{"", "", 95.5, nullptr, 0, std::nullopt}));

    const auto journal =
        option_leg_dicts_from_payload_legs({SnapshotLeg::option("sell", "put", 95.5, "2025-01-17", 2, "1.1")});
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0], (SnapshotOptionLeg{"SELL", "PUT", 95.5, "2025-01-17", 2, 1.1}));

    const struct {
        std::optional<SnapshotOptionLeg> leg;
        const char* text;
    } cases[] = {
        {std::nullopt, "—"},
        {SnapshotOptionLeg{"SELL", "PUT", 95.5, "2025-01-17", 2, {}}, "SELL 2 PUT 95.5 exp 2025-01-17"},
        {SnapshotOptionLeg{"SELL", "PUT", 100.0, "2025-01-17", 1, {}}, "SELL PUT 100 exp 2025-01-17"},
        {SnapshotOptionLeg{"", "PUT", 95.5, " 2025-01-17 ", 1, {}}, " PUT 95.5 exp 2025-01-17"},
        {SnapshotOptionLeg{"BUY", "CALL", std::nullopt, nullptr, 0, {}}, "BUY CALL exp —"},
        {SnapshotOptionLeg{"BUY", "CALL", 1234567.0, "", -3, {}}, "BUY CALL 1.23457e+06 exp —"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_leg_summary(c.leg), QString::fromUtf8(c.text));
    }
}
