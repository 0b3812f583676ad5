/*
 * Checks what happens to a paper option leg at the end of its life: whether it finished in the
 * money, which stock trade follows and at what price, and what premium is realized. Inputs arrive
 * as Json, so the tests also fix how null, text and unusable numbers are read. The outcome always
 * judges by the closing price, while the lifecycle decision does so only for an expired leg with a
 * usable close and otherwise goes straight to exercise or assignment.
 */
#include "trade/paper_expiration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace trade;

namespace {

const std::optional<QString> kNone;

}  // namespace

TEST(PaperExpiration, Outcomes)
{
    // Only "sell", trimmed and in any letter case, means a short leg. "short" and null are handled
    // as long and give EXERCISE. A long call buys stock and a long put sells it, and assignment
    // turns that round. The fill is the strike and not the close: 100.0 for the put that closed at
    // 95. The shortened rights "c" and "p" are not recognized and expire even when the price is
    // far beyond the strike.
    const struct {
        Json side, right, strike, close;
        bool itm;
        const char* kind;
        std::optional<QString> stock_side;
        std::optional<double> fill;
    } cases[] = {
        {"SELL", "PUT", 100, 95, true, "ASSIGNMENT", QString("BUY"), 100.0},
        {"BUY", "PUT", 100, 95, true, "EXERCISE", QString("SELL"), 100.0},
        {"sell ", " call", 50, 60, true, "ASSIGNMENT", QString("SELL"), 50.0},
        {"short", "CALL", 50, 60, true, "EXERCISE", QString("BUY"), 50.0},
        {"BUY", "CALL", 100, 100, false, "EXPIRATION", kNone, std::nullopt},  // equal is out of the money
        {"SELL", "PUT", 100, 100, false, "EXPIRATION", kNone, std::nullopt},
        {"BUY", "PUT", 100, 100, false, "EXPIRATION", kNone, std::nullopt},
        {"SELL", "CALL", 100, 100, false, "EXPIRATION", kNone, std::nullopt},
        {"BUY", "c", 50, 500, false, "EXPIRATION", kNone, std::nullopt},
        {"SELL", "p", 50, 1, false, "EXPIRATION", kNone, std::nullopt},
        {"BUY", "CALL", nullptr, 10, true, "EXERCISE", QString("BUY"), 0.0},  // absent strike reads 0.0
        {nullptr, "call", " 50 ", "60.5", true, "EXERCISE", QString("BUY"), 50.0},
        {"BUY", "CALL", 50, "nan", false, "EXPIRATION", kNone, std::nullopt},
    };
    for (const auto& c : cases) {
        const PaperExpirationOutcome o = paper_expiration_outcome(
            {.position_side = c.side, .right = c.right, .strike = c.strike, .underlying_close = c.close});
        EXPECT_EQ(o.itm, c.itm) << c.side.dump() << c.right.dump();
        EXPECT_EQ(o.event_kind, c.kind) << c.side.dump() << c.right.dump();
        EXPECT_EQ(o.stock_side, c.stock_side) << c.side.dump() << c.right.dump();
        EXPECT_EQ(o.stock_fill_price, c.fill) << c.side.dump() << c.right.dump();
    }
    // The overload with typed arguments has to trim and decide in the same way as the one that
    // takes Json.
    EXPECT_EQ(paper_expiration_outcome(QStringLiteral(" sell"), QStringLiteral("put "), 100.0, 95.0),
              (PaperExpirationOutcome{true, "ASSIGNMENT", QString("BUY"), 100.0}));
}

TEST(PaperExpiration, ItmRule)
{
    EXPECT_TRUE(option_finished_itm({.right = "CALL", .strike = 50, .underlying_close = 50.01}));
    EXPECT_FALSE(option_finished_itm({.right = "CALL", .strike = 50, .underlying_close = 50}));
    EXPECT_TRUE(option_finished_itm({.right = "put", .strike = "50", .underlying_close = 49}));
    // Comparisons with NaN are false, so a strike that is not a number counts as out of the money.
    EXPECT_FALSE(option_finished_itm({.right = "PUT", .strike = std::nan(""), .underlying_close = 49}));
}

TEST(PaperExpiration, RealizedDeltaAndFill)
{
    // The seller keeps 1.25 x 2 x 100 = 250, and the buyer loses the same amount.
    EXPECT_EQ(paper_option_realized_delta({.position_side = "SELL", .avg_open_price = 1.25, .quantity_contracts = 2}),
              250.0);
    EXPECT_EQ(paper_option_realized_delta({.position_side = "BUY", .avg_open_price = 1.25, .quantity_contracts = 2}),
              -250.0);
    // A fractional number is cut to whole contracts, so 2.9 counts as 2 and gives 250. The text
    // "2.5" further down is refused instead, although the text "3" is accepted.
    EXPECT_EQ(paper_option_realized_delta({.position_side = "sell", .avg_open_price = 1.25, .quantity_contracts = 2.9}),
              250.0);
    EXPECT_EQ(
        paper_option_realized_delta({.position_side = "SELL", .avg_open_price = "1.25", .quantity_contracts = "3"}),
        375.0);
    EXPECT_EQ(
        paper_option_realized_delta({.position_side = "SELL", .avg_open_price = 1.25, .quantity_contracts = nullptr}),
        0.0);
    EXPECT_THROW(
        paper_option_realized_delta({.position_side = "SELL", .avg_open_price = 1.25, .quantity_contracts = "2.5"}),
        std::invalid_argument);
    // Infinity has no whole-number value, and converting it to an integer type is undefined in
    // C++, so it must be refused before any conversion.
    EXPECT_THROW(paper_option_realized_delta({.position_side = "SELL",
                                              .avg_open_price = 1.0,
                                              .quantity_contracts = std::numeric_limits<double>::infinity()}),
                 std::invalid_argument);
    EXPECT_THROW(
        paper_option_realized_delta({.position_side = "SELL", .avg_open_price = "abc", .quantity_contracts = 1}),
        std::invalid_argument);
    EXPECT_THROW(paper_expiration_outcome({.right = "CALL", .strike = Json::array(), .underlying_close = 1}),
                 std::invalid_argument);

    EXPECT_EQ(paper_stock_fill_price(Json(95.5)), 95.5);
    // Null and empty text both read as 0.0, while other text that is not a number throws.
    EXPECT_EQ(paper_stock_fill_price(Json(nullptr)), 0.0);
    EXPECT_EQ(paper_stock_fill_price(Json("")), 0.0);
    EXPECT_THROW(paper_stock_fill_price(Json("x")), std::invalid_argument);
}

TEST(PaperExpiration, LifecycleDecision)
{
    // No usable close: exercise or assignment at the strike without a judgement.
    for (const Json& close : {Json(nullptr), Json(0), Json(-1)}) {
        // Zero and negative closes count as missing, like null. In the expected value, nullopt for
        // in-the-money means "not judged", as opposed to false, and the last flag is true only in
        // the cases where the close was used.
        const auto d = option_lifecycle_decision(
            {.position_side = "SELL", .right = "CALL", .strike = 50, .expired = true, .expiration_close = close});
        EXPECT_EQ(d, (OptionLifecycleDecision{"ASSIGNMENT", QString("SELL"), 50.0, std::nullopt, false}))
            << close.dump();
    }
    // A close given for a leg that has not expired is not used.
    EXPECT_EQ(option_lifecycle_decision(
                  {.position_side = "BUY", .right = "CALL", .strike = 50, .expired = false, .expiration_close = 10}),
              (OptionLifecycleDecision{"EXERCISE", QString("BUY"), 50.0, std::nullopt, false}));
    // An unknown right takes the put's stock side.
    EXPECT_EQ(option_lifecycle_decision({.position_side = "BUY", .right = "x", .strike = 50}),
              (OptionLifecycleDecision{"EXERCISE", QString("SELL"), 50.0, std::nullopt, false}));
    // A strike of 0 gives no fill price here, whereas paper_expiration_outcome fills at 0.0 when
    // the strike is absent.
    EXPECT_EQ(option_lifecycle_decision({.position_side = "BUY", .right = "CALL", .strike = 0, .expired = true})
                  .stock_fill_price,
              std::nullopt);
    EXPECT_EQ(option_lifecycle_decision(
                  {.position_side = "BUY", .right = "PUT", .strike = 50, .expired = true, .expiration_close = 60}),
              (OptionLifecycleDecision{"EXPIRATION", std::nullopt, std::nullopt, false, true}));
    // The close is given as text and still judged: 40 is below 50, so the put is exercised and the
    // stock is sold at the strike of 50, not at 40.
    EXPECT_EQ(option_lifecycle_decision(
                  {.position_side = "BUY", .right = "PUT", .strike = 50, .expired = true, .expiration_close = "40"}),
              (OptionLifecycleDecision{"EXERCISE", QString("SELL"), 50.0, true, true}));
}
