/*
 * Checks the money an entry costs or brings in, per leg and in total, and the texts that show it.
 * The sign convention runs through all of it: a bought leg is positive and reads as a debit, a
 * sold leg is negative and reads as a credit. An absent price stays absent up to the text, where
 * it becomes a dash, and is kept apart from a price of 0.
 */
#include "kestrava/entry/entry_cash_effect.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

using trade::OptionLegList;
using trade::OptionLegRecord;

namespace {

// Only the side, the count and the entry price vary in these tests, so the other arguments are
// fixed.
OptionLegRecord leg(const char* side, int contracts, std::optional<double> entry)
{
    return test_support::option_leg(side, contracts, "call", 0.0, "", entry);
}

}  // namespace

TEST(EntryCashEffect, OneLeg)
{
    struct Case {
        OptionLegRecord leg;
        std::optional<double> expected;
    };
    // The effect is contracts x price x 100 shares: 2 x 1.25 x 100 = 250. The side is trimmed and
    // its case ignored, as " Buy " shows.
    const Case cases[] = {
        {leg(" Buy ", 2, 1.25), 250.0},
        {leg("sell", 2, 1.25), -250.0},
        {leg("", 2, 1.25), -250.0},  // anything but "buy" is a sold leg
        {leg("buy", 3, 0.0), 0.0},   // a premium of 0 is a price
        {leg("buy", 3, std::nullopt), std::nullopt},
        {leg("buy", 0, 2.0), 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrava::option_leg_entry_cash_effect(c.leg), c.expected) << c.leg.side.toStdString();
    }
}

TEST(EntryCashEffect, TotalsAndContractSets)
{
    // 250 paid less 100 received leaves 150.
    EXPECT_EQ(kestrava::option_legs_entry_total({leg("buy", 2, 1.25), leg("sell", 1, 1.0)}), 150.0);
    // One leg without a price leaves the whole total unknown. Adding up just the priced legs would
    // give 350, which looks like a real total.
    EXPECT_EQ(
        kestrava::option_legs_entry_total({leg("buy", 2, 1.25), leg("sell", 1, std::nullopt), leg("buy", 1, 1.0)}),
        std::nullopt);
    EXPECT_EQ(kestrava::option_legs_entry_total({}), 0.0);

    struct Case {
        std::vector<int> counts;
        int expected;
    };
    // The result is the greatest common divisor of the counts, so 6 and 9 make 3 sets. No legs, or
    // a count of zero or less, give 1: a plain divisor of 0 and 3 would be 3.
    const Case cases[] = {{{}, 1},  {{2, 4}, 2}, {{6, 9}, 3},    {{1, 2}, 1},
                          {{5}, 5}, {{0, 3}, 1}, {{4, 4, 4}, 4}, {{-2, 6}, 1}};
    for (const auto& c : cases) {
        OptionLegList legs;
        for (int n : c.counts) {
            legs.push_back(leg("buy", n, 1.0));
        }
        EXPECT_EQ(kestrava::contracts_per_set(legs), c.expected) << c.counts.size();
    }
}

TEST(EntryCashEffect, MoneyTexts)
{
    struct Case {
        double value;
        const char* expected;
    };
    // 0.125 is exact in binary and lies halfway, and it goes to the even digit, 0.12. The minus
    // sign stands after the dollar sign.
    const Case money[] = {{1234.5, "$1,234.50"},   {1234567.891, "$1,234,567.89"}, {0.0, "$0.00"},
                          {-1234.5, "$-1,234.50"}, {999.995, "$1,000.00"},         {0.125, "$0.12"}};
    for (const auto& c : money) {
        EXPECT_EQ(kestrava::fmt_money(c.value).toStdString(), c.expected) << c.value;
    }

    struct DcCase {
        std::optional<double> value;
        const char* expected;
    };
    // The sign turns into a word and the amount loses it. Anything that rounds to zero cents reads
    // "even", so 0.004 is even while 0.005 is already a debit of $0.01.
    const DcCase texts[] = {{std::nullopt, "\u2014"}, {0.004, "$0.00 even"},        {-0.004, "$0.00 even"},
                            {0.0, "$0.00 even"},      {0.005, "$0.01 debit"},       {-0.005, "$0.01 credit"},
                            {250.0, "$250.00 debit"}, {-1234.5, "$1,234.50 credit"}};
    for (const auto& c : texts) {
        EXPECT_EQ(kestrava::fmt_debit_credit(c.value).toStdString(), c.expected);
    }
}
