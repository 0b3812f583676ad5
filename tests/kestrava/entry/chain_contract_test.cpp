/*
 * Checks how values of an option chain row become table text, and how a row becomes the contract
 * that an entry is made from. Most tests run a table of cases, and each failure prints the case's
 * own input. NaN runs through them as a value that is present: it is shown as "nan" and is not
 * blanked or replaced.
 */
#include "kestrava/entry/chain_contract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();
}

// Null, empty text and zero of either number type all give a blank cell. Otherwise the number type
// shows: the integer 1200 has no decimals while the double 150.0 keeps its ".0". Very small and
// very large doubles switch to an exponent of at least two digits, as in 1e-05.
TEST(ChainContract, CellTexts)
{
    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, ""},    {0, ""},        {0.0, ""},          {"", ""},           {1200, "1200"},
        {150.0, "150.0"}, {2.35, "2.35"}, {0.2734, "0.2734"}, {0.00001, "1e-05"}, {1.5e16, "1.5e+16"},
        {kNan, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrava::chain_cell_text(c.value).toStdString(), c.expected) << c.value.dump();
    }
}

TEST(ChainContract, ColumnTexts)
{
    struct Case {
        const char* column;
        Json value;
        const char* expected;
    };
    // Volume and open interest drop the ".0" only from whole numbers, so 2.5 stays as it is.
    // Implied volatility is blank below 0.001, also when it arrives as text, while 0.001 itself is
    // shown. The same 0.00001 under "bid" is still printed, so the limit belongs to that one
    // column.
    const Case cases[] = {
        {"volume", 3.0, "3"},
        {"openInterest", 3142.0, "3142"},
        {"volume", 3, "3"},
        {"volume", 0.0, ""},
        {"volume", 2.5, "2.5"},
        {"openInterest", kNan, "nan"},
        {"strike", 150.0, "150.0"},  // only counts lose their ".0"
        {"impliedVolatility", 1.0000000000000003e-05, ""},
        {"impliedVolatility", "1e-05", ""},
        {"impliedVolatility", 0.0009, ""},
        {"impliedVolatility", 0.001, "0.001"},
        {"impliedVolatility", 0.2734, "0.2734"},
        {"impliedVolatility", kNan, "nan"},
        {"impliedVolatility", nullptr, ""},
        {"bid", 0.00001, "1e-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrava::chain_column_text(c.column, c.value).toStdString(), c.expected)
            << c.column << " " << c.value.dump();
    }
}

TEST(ChainContract, EntryPriceRule)
{
    struct Case {
        Json row;
        Json expected_entry;
    };
    // The price is the first non-zero one in the order lastPrice, ask, bid: a last price of 0
    // gives way to the ask of 1.25. When the prices are there but all 0 the result is 0, and with
    // no price at all it is null.
    const Case cases[] = {
        {{{"strike", 150.0}, {"lastPrice", 0}, {"ask", 1.25}, {"bid", 1.1}}, 1.25},
        {{{"strike", 150.0}, {"ask", 0}, {"bid", 0.9}}, 0.9},
        {{{"strike", 150.0}, {"lastPrice", 0}, {"ask", 0}, {"bid", 0}}, 0},
        {{{"strike", 150.0}, {"lastPrice", 2.5}, {"ask", 2.6}}, 2.5},
        {{{"strike", 150.0}}, nullptr},
    };
    for (const auto& c : cases) {
        // The padded date and "Put " also check that both texts are trimmed and the right is put
        // in lower case.
        const Json contract = kestrava::chain_contract_for_row(c.row, " 2025-01-17 ", "Put ");
        EXPECT_EQ(
            contract,
            (Json{
                {"expiration", "2025-01-17"}, {"right", "put"}, {"strike", 150.0}, {"entry_price", c.expected_entry}}))
            << c.row.dump();
    }
    // A NaN last price is present and passes through as it is.
    const Json nan_last = kestrava::chain_contract_for_row({{"lastPrice", kNan}, {"ask", 3.0}}, "2025-01-17", "call");
    // NaN is not equal to itself, so it has to be checked with isnan() and not by comparing
    // objects.
    EXPECT_TRUE(std::isnan(nan_last["entry_price"].get<double>()));
    EXPECT_TRUE(nan_last["strike"].is_null());
}

TEST(ChainContract, ExpirationDateText)
{
    EXPECT_TRUE(kestrava::is_expiration_date_text("2025-01-17"));
    EXPECT_TRUE(kestrava::is_expiration_date_text(" 2025-01-17 "));
    // "2025-02-30" has the right shape but is no real day, and "2025-1-17" is a real day in the
    // wrong shape. Both have to be refused.
    for (const char* bad : {"", "Jan 17", "2025-1-17", "2025-02-30", "2025-06", "17/01/2025", "2025-01-17x"}) {
        EXPECT_FALSE(kestrava::is_expiration_date_text(bad)) << bad;
    }
}
