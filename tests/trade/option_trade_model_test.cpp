/*
 * Checks the signed notional of option legs and trades, and the defaults and equality of the model
 * types.
 */
#include "trade/option_trade_model.h"
#include "support/generic_option_leg.h"

#include <gtest/gtest.h>

using namespace trade;

namespace {

OptionLeg leg(const QString& side, int qty, double price, const QString& open_close = "OPEN")
{
    return test_support::generic_option_leg(side, open_close, qty, price, 100.0, "CALL", QDate(2025, 1, 17));
}

}  // namespace

TEST(OptionTradeModel, NotionalByExactSide)
{
    // The notional is 2 x 1.50 x 100 = 300, positive for a BUY and negative otherwise, whether the
    // leg opens or closes. The side must be exactly "BUY": lower case or a leading blank already
    // counts as a credit.
    EXPECT_DOUBLE_EQ(leg("BUY", 2, 1.50).notional(), 300.0);
    EXPECT_DOUBLE_EQ(leg("SELL", 1, 2.00).notional(), -200.0);
    EXPECT_DOUBLE_EQ(leg("BUY", 1, 2.00, "CLOSE").notional(), 200.0);
    for (const char* side : {"buy", "", "LONG", " BUY"}) {
        EXPECT_FALSE(leg(side, 1, 1.0).is_debit()) << side;
        EXPECT_DOUBLE_EQ(leg(side, 1, 1.0).notional(), -100.0) << side;
    }
    OptionTrade t;
    t.legs = {leg("BUY", 2, 1.50), leg("SELL", 1, 2.00)};
    EXPECT_DOUBLE_EQ(t.total_notional(), 100.0);
    OptionTrade shares_only;
    // Stock legs do not enter the total, so a trade with shares alone comes to 0.
    shares_only.stock_legs = {StockLeg{"SPY", "BUY", 100, 50.0}};
    EXPECT_DOUBLE_EQ(shares_only.total_notional(), 0.0);
}

TEST(OptionTradeModel, DefaultsAndEquality)
{
    // The two clock readings enclose the construction, so the default times can be checked without
    // a fixed clock. The bounds allow equality because all of this can happen within one
    // millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    OptionTrade a;
    OptionTrade b;
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(a.status, TradeStatus::ACTIVE);
    EXPECT_TRUE(a.legs.empty());
    EXPECT_TRUE(a.underlying_symbol.isEmpty());
    EXPECT_EQ(a.underlying_price_at_open, 0.0);
    EXPECT_EQ(a.created_at.timeSpec(), Qt::UTC);
    EXPECT_LE(before, a.created_at);
    EXPECT_LE(a.created_at, a.updated_at);
    EXPECT_LE(b.updated_at, after);
    a.tags << "x";
    EXPECT_TRUE(b.tags.isEmpty());

    OptionLeg x = leg("BUY", 1, 1.0);
    OptionLeg y = x;
    EXPECT_EQ(x, y);
    y.bid = 0.95;
    EXPECT_NE(x, y);
}
