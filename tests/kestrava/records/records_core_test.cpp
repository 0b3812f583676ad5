/*
 * Checks number parsing, display texts and profit arithmetic against results worked out by hand.
 * Option legs come from one helper with a fixed expiration and pass through the position
 * functions, and several of the resulting amounts are compared as formatted money text, so a
 * failure there can come from the arithmetic or from the formatter. Unknown values travel as empty
 * optionals, and the tests check that they stay unknown instead of turning into zero. The tests
 * share no state, so their order does not matter.
 */
#include "kestrava/records/optional_number.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/records/position_math.h"
#include "kestrava/records/record_texts.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrava;
using namespace kestrava::records;

namespace {

// The exit defaults to none, which leaves the leg open; a leg given an exit counts as closed in
// the projections. The entry has no default, so a test for an unknown entry has to say so with
// std::nullopt.
trade::OptionLegRecord make_leg(const char* side, int contracts, const char* right, double strike,
                                std::optional<double> entry, std::optional<double> exit = std::nullopt)
{
    return test_support::option_leg(side, contracts, right, strike, "2025-01-17", entry, exit);
}

}  // namespace

TEST(OptionalNumber, ReadsTypedNumbers)
{
    // Commas are dropped wherever they stand and are not read as a decimal mark, so "12,5" gives
    // 125. Blank text gives no value, which is kept apart from a typed zero.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"", std::nullopt}, {"   ", std::nullopt}, {"12,5", 125.0}, {"$1,250", 1250.0},
        {" -2.5 ", -2.5},   {"1e3", 1000.0},       {"0", 0.0},      {"0.0", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(optional_float_from_text(QString::fromLatin1(c.text), QStringLiteral("Fees")), c.expected) << c.text;
    }
}

TEST(OptionalNumber, RefusesTextAndNonFiniteValues)
{
    // "1e999" has the form of a number but overflows a double to infinity, so it is refused like
    // "inf". A lone "$" is refused too, although blank text is accepted as no value.
    for (const char* text : {"abc", "nan", "NaN", "inf", "-Infinity", "1e999", "$", "1.2.3"}) {
        try {
            optional_float_from_text(QString::fromLatin1(text), QStringLiteral("Leg strike"));
            // A non-fatal failure, so the loop still tries the remaining texts.
            ADD_FAILURE() << text << " was accepted";
        } catch (const RecordInputError& error) {
            EXPECT_EQ(error.text(), QStringLiteral("Leg strike must be a number.")) << text;
        }
    }
}

TEST(RecordTexts, MoneyPriceAndGeneralForms)
{
    EXPECT_EQ(money_text(-1234.5), QStringLiteral("-$1,234.50"));
    // Zero takes the plus sign, while a missing amount becomes an em dash, so the two cannot be
    // confused.
    EXPECT_EQ(signed_money_text(0.0), QStringLiteral("+$0.00"));
    EXPECT_EQ(signed_money_text(-300.0), QStringLiteral("-$300.00"));
    EXPECT_EQ(signed_money_text(std::nullopt), QString(QChar(0x2014)));
    EXPECT_EQ(price_text(1.2345), QStringLiteral("1.23"));
    // The sign carries the direction: negative is money received and prints as a credit without
    // the minus.
    EXPECT_EQ(debit_credit_text(-220.0), QStringLiteral("$220.00 credit"));
    // An amount that would print as $0.00 is called even, since neither debit nor credit would
    // make sense beside it.
    EXPECT_EQ(debit_credit_text(0.004), QStringLiteral("$0.00 even"));
    // Six significant digits, as with printf's %g: a seven-digit number switches to exponent form.
    EXPECT_EQ(general_number(1234567), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(general_number(1234.5678), QStringLiteral("1234.57"));
    EXPECT_EQ(word_title(QStringLiteral("option_leg_close")), QStringLiteral("Option Leg Close"));
    EXPECT_EQ(escaped(QStringLiteral("<a href='x'>&\"")), QStringLiteral("&lt;a href=&#x27;x&#x27;&gt;&amp;&quot;"));
}

TEST(PositionMath, AddLegWorkedExample)
{
    const auto existing = make_leg("sell", 2, "call", 160, 1.10);
    const auto added = make_leg("buy", 2, "call", 150, 3.25);
    // A contract stands for 100 shares: selling 2 at 1.10 gives -220, buying 2 at 3.25 costs 650,
    // and together they leave a debit of 430.
    EXPECT_EQ(debit_credit_text(option_legs_entry_value({existing})), QStringLiteral("$220.00 credit"));
    EXPECT_EQ(debit_credit_text(option_leg_cash_effect(added)), QStringLiteral("$650.00 debit"));
    EXPECT_EQ(debit_credit_text(*option_legs_entry_value({existing}) + *option_leg_cash_effect(added)),
              QStringLiteral("$430.00 debit"));
    // Contracts are added up regardless of side, so 2 sold and 2 bought make 4 and do not cancel
    // out.
    EXPECT_EQ(open_contracts({existing, added}), 4);
    EXPECT_EQ(option_leg_label(added), QStringLiteral("Buy 2 Call 150 exp 2025-01-17"));
    // The index counts from zero and the label from one.
    EXPECT_EQ(option_leg_label(existing, 1), QStringLiteral("Leg 2: Sell 2 Call 160 exp 2025-01-17"));
    // One leg without an entry price makes the whole sum unknown; leaving it out would understate
    // the position.
    EXPECT_EQ(option_legs_entry_value({existing, make_leg("buy", 1, "put", 100, std::nullopt)}), std::nullopt);
}

TEST(PositionMath, CloseLegProjections)
{
    // The short leg gains when the price falls, (1.20 - 0.40) x 100 = 80; the long one below loses
    // (2.50 - 1.00) x 2 x 100 = 300.
    EXPECT_DOUBLE_EQ(*option_leg_close_pnl(make_leg("sell", 1, "call", 160, 1.20), 0.40), 80.0);
    EXPECT_DOUBLE_EQ(*option_leg_close_pnl(make_leg("buy", 2, "put", 100, 2.50), 1.00), -300.0);
    EXPECT_EQ(option_leg_close_pnl(make_leg("buy", 1, "put", 100, std::nullopt), 1.0), std::nullopt);

    trade::TradeRecord trade;
    trade.asset_type = QStringLiteral("option");
    trade.fees = 5.0;
    // The marks passed below line up with these legs by index. The first two may be empty because
    // the chosen exit and the stored exit stand in for them; the third gives (0.75 - 0.50) x 100 =
    // 25. Fees come off once, for a total of -200.
    trade.option_legs = {make_leg("sell", 1, "call", 160, 1.20), make_leg("buy", 2, "put", 100, 2.50, 1.00),
                         make_leg("buy", 1, "call", 170, 0.50)};
    // Selected leg at its chosen exit, the closed leg at its exit, the other open leg at its mark.
    EXPECT_DOUBLE_EQ(*projected_known_option_pnl(trade, {std::nullopt, std::nullopt, 0.75}, 0, 0.40),
                     80.0 - 300.0 + 25.0 - 5.0);
    // Another open leg without a mark leaves the projection unknown.
    EXPECT_EQ(projected_known_option_pnl(trade, {std::nullopt, std::nullopt, std::nullopt}, 0, 0.40), std::nullopt);
}

TEST(PositionMath, StockProjections)
{
    trade::TradeRecord trade;
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    trade.live_snapshot = Json{{"spot_price", 12.0}};

    // Selling 150 against 100 held closes the 100 at a gain of 2 each, 200 in total, and the other
    // 50 open a short whose average is the sale price.
    const auto flip = journal::project_stock_transaction(trade, QStringLiteral("sell"), 150, 12);
    EXPECT_EQ(flip.position_text, QStringLiteral("Short 50 sh"));
    EXPECT_DOUBLE_EQ(*flip.new_avg, 12.0);
    EXPECT_DOUBLE_EQ(*flip.realized, 200.0);
    EXPECT_DOUBLE_EQ(flip.closed_qty, 100.0);

    const auto grow = journal::project_stock_transaction(trade, QStringLiteral("buy"), 50, 20);
    // Adding to a position averages by quantity, (100 x 10 + 50 x 20) / 150, and realizes nothing.
    EXPECT_NEAR(*grow.new_avg, 13.3333333, 1e-6);
    EXPECT_EQ(grow.realized, std::nullopt);

    const auto flat = journal::project_stock_transaction(trade, QStringLiteral("sell"), 100, 12);
    EXPECT_EQ(flat.position_text, QStringLiteral("Flat"));
    EXPECT_EQ(flat.new_avg, std::nullopt);
    // A spot price is stored, so the open result is missing because no position is left, not for
    // want of a price.
    EXPECT_EQ(flat.projected_open_pnl, std::nullopt);

    // The 100 shares are still stored, but a closed trade counts as holding none, so buying 30
    // gives 30 and not 130.
    trade.status = QStringLiteral("closed");
    const auto reopen = journal::project_stock_transaction(trade, QStringLiteral("buy"), 30, 15);
    EXPECT_DOUBLE_EQ(reopen.current_signed, 0.0);
    EXPECT_EQ(reopen.position_text, QStringLiteral("Long 30 sh"));
}
