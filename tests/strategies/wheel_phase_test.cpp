/*
 * Checks which phase detect_wheel_phase() reads from a position's legs, and how the share count
 * behind that answer is found. Small builders make legs from a side, a right or raw attributes,
 * and the tests pass them in as tables of cases or one by one. The tests share no state, so their
 * order doesn't matter.
 */
#include "strategies/wheel_phase.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace strategies;

namespace {

FitLeg stock(const char* side, Json qty)
{
    return FitLeg::stock(side, qty);
}

// Strike and expiry are fixed because the cases vary just the right and the quantity.
FitLeg short_option(const char* right, Json qty = 1)
{
    return FitLeg::option("SELL", right, 100, QDate(2025, 6, 20), qty);
}

// The leg type and side are written after the copy, so a case's attributes can't turn the leg into
// anything but bought stock.
FitLeg stock_with(const Json& attributes)
{
    FitLeg leg;
    leg.attributes = attributes;
    leg.attributes["leg_type"] = "STOCK";
    leg.attributes["side"] = "BUY";
    return leg;
}

}  // namespace

TEST(WheelPhase, PhasesFromLegs)
{
    // Padded, lower-case text must be read the same as STOCK and BUY.
    FitLeg lower_case;
    lower_case.attributes = {{"leg_type", "  stock "}, {"side", "buy"}, {"qty", 100}};
    FitLeg bought_put = FitLeg::option("BUY", "PUT", 95, QDate(2025, 6, 20));
    FitLeg put_right = FitLeg::option("sell", "Put", 95, QDate(2025, 6, 20));
    // The rows cover pairs that are easy to confuse: a bought put beside shares is not a short
    // put, sold stock is not assigned shares, and a short put beside shares outweighs a short
    // call.
    const struct {
        std::vector<FitLeg> legs;
        const char* key;
    } cases[] = {
        {{}, "put_entry"},
        {{lower_case}, "assigned_shares"},
        {{stock("BUY", 100), short_option("CALL")}, "covered_call"},
        {{stock("BUY", 100), short_option("PUT"), short_option("CALL")}, "mixed_transition"},
        {{stock("BUY", 100), bought_put}, "assigned_shares"},
        {{stock("SELL", 100), short_option("CALL")}, "put_entry"},
        {{stock("BUY", 100), stock("SELL", 100)}, "put_entry"},
        {{stock("BUY", 1), short_option("PUT")}, "mixed_transition"},
        {{stock("BUY", 1), put_right}, "mixed_transition"},
        {{short_option("PUT")}, "put_entry"},
        {{stock("", 100)}, "put_entry"},
        {{stock("BUY", 0)}, "put_entry"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index names the failing row: case 3 holds shares, a short put and a short call.
        EXPECT_EQ(detect_wheel_phase(cases[i].legs).key, cases[i].key) << "case " << i;
    }
}

TEST(WheelPhase, RecordTextsAndFlags)
{
    const WheelPhaseInfo transition = detect_wheel_phase({stock("BUY", 100), short_option("PUT")});
    EXPECT_EQ(transition,
              (WheelPhaseInfo{
                  "mixed_transition", "Mixed Transition", "Wheel Strategy - Transition Review",
                  "Shares and short puts are both open; review whether the wheel is between phases or drifting."}));
    const WheelPhaseInfo entry = detect_wheel_phase({});
    EXPECT_EQ(entry.label, "Put Entry Phase");
    EXPECT_EQ(entry.strategy_name, "Wheel Strategy - Put Entry");
    EXPECT_EQ(entry.summary, "The wheel is in its cash-secured short-put entry phase.");
    const WheelPhaseInfo covered = detect_wheel_phase({stock("BUY", 100), short_option("CALL")});
    EXPECT_EQ(covered.strategy_name, "Wheel Strategy - Covered Call Phase");
    EXPECT_EQ(covered.summary, "Shares are assigned and a covered call is active.");
    const WheelPhaseInfo assigned = detect_wheel_phase({stock("BUY", 100)});
    EXPECT_EQ(assigned.label, "Assigned Shares Phase");
    EXPECT_EQ(assigned.summary, "Shares are assigned and the next covered-call cycle has not been opened yet.");

    // The order must match the indexes tested below: for each record one flag is true and the
    // other three are false.
    const WheelPhaseInfo all[] = {entry, assigned, covered, transition};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].is_put_entry(), i == 0);
        EXPECT_EQ(all[i].is_assigned_shares(), i == 1);
        EXPECT_EQ(all[i].is_covered_call(), i == 2);
        EXPECT_EQ(all[i].is_mixed_transition(), i == 3);
    }
}

TEST(WheelPhase, ShareCountFromTheFirstPositiveQuantity)
{
    // Keys are tried in turn: qty_shares 30 wins over shares 40, while -50 under quantity_shares
    // is passed over for shares 20. The text "150.7" is read as a number and cut to 150.
    const struct {
        Json attributes;
        std::int64_t shares;
    } cases[] = {
        {{{"quantity_shares", 0}, {"qty", 200}}, 200},
        {{{"quantity_shares", "150.7"}}, 150},
        {{{"quantity_shares", -50}, {"shares", 20}}, 20},
        {{{"quantity_shares", -50}, {"qty", "x"}, {"qty_shares", 0}, {"shares", nullptr}}, 0},
        {{{"qty_shares", 30}, {"shares", 40}}, 30},
        {Json::object(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::wheel_stock_qty(stock_with(c.attributes)), c.shares) << c.attributes.dump();
    }
    // A stock leg without any positive quantity is skipped: no shares, so the put entry.
    EXPECT_EQ(detect_wheel_phase({stock_with({{"qty", -5}}), short_option("CALL")}).key, "put_entry");
}

TEST(WheelPhase, ShortPutOfAnyUnreadableQuantityCountsOneContract)
{
    for (const Json& qty : {Json(0), Json("lots"), Json(nullptr)}) {
        EXPECT_EQ(detect_wheel_phase({stock("BUY", 1), short_option("PUT", qty)}).key, "mixed_transition");
    }
    FitLeg no_qty = short_option("PUT");
    // An absent key is a different input from the null above, and must count as one contract too.
    no_qty.attributes.erase("qty");
    EXPECT_EQ(detect_wheel_phase({stock("BUY", 1), no_qty}).key, "mixed_transition");
}
