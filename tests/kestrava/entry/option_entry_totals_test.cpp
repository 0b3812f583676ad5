/*
 * Feeds small leg lists to option_entry_totals and compares the texts it returns: a line for one
 * contract set, a line for the whole trade and a hint. Priced legs give a debit, credit or even
 * result from buys minus sells at 100 per contract. The states without a figure are totals
 * switched off, no legs, and a leg that lacks an entry price.
 */
#include "kestrava/entry/option_entry_totals.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

using trade::OptionLegList;
using trade::OptionLegRecord;

namespace {

OptionLegRecord leg(const char* side, int contracts, std::optional<double> entry)
{
    return test_support::option_leg(side, contracts, "call", 0.0, "", entry);
}

}  // namespace

TEST(OptionEntryTotals, WorkedFigures)
{
    struct Case {
        OptionLegList legs;
        const char* per_set;
        const char* trade;
    };
    // The first row is (5.00 - 2.00) x 100 = 300 per set, and 2 contracts on both legs make 2
    // sets, so 600. Buying 2 at 4.00 and selling 3 at 1.00 gives 800 - 300 = 500; counts of 2 and
    // 3 share no larger set, so both lines show the whole trade.
    const std::vector<Case> cases = {
        {{leg("buy", 2, 5.0), leg("sell", 2, 2.0)},
         "Per Contract Set: $300.00 debit",
         "Trade Total (2 sets): $600.00 debit"},
        {{leg("sell", 3, 2.5), leg("buy", 3, 1.0)},
         "Per Contract Set: $150.00 credit",
         "Trade Total (3 sets): $450.00 credit"},
        {{leg("buy", 1, 3.0), leg("sell", 2, 1.5)}, "Per Contract Set: $0.00 even", "Trade Total: $0.00 even"},
        {{leg("buy", 2, 4.0), leg("sell", 3, 1.0)}, "Per Contract Set: $500.00 debit", "Trade Total: $500.00 debit"},
        {{leg("buy", 10, 12.5)}, "Per Contract Set: $1,250.00 debit", "Trade Total (10 sets): $12,500.00 debit"},
        {{leg("short", 1, 1.0)}, "Per Contract Set: $100.00 credit", "Trade Total: $100.00 credit"},
    };
    for (const auto& c : cases) {
        const auto texts = kestrava::option_entry_totals(true, c.legs);
        EXPECT_EQ(texts.per_set, QString::fromUtf8(c.per_set));
        EXPECT_EQ(texts.trade, QString::fromUtf8(c.trade));
        EXPECT_TRUE(texts.hint.startsWith(QStringLiteral("Buy legs count as debit")));
    }
}

TEST(OptionEntryTotals, NeutralEmptyAndIncompleteStates)
{
    const auto neutral = kestrava::option_entry_totals(false, {leg("buy", 1, 2.0)});
    EXPECT_EQ(neutral.per_set, QStringLiteral("Per Contract Set: \u2014"));
    EXPECT_EQ(neutral.trade, QStringLiteral("Trade Total: \u2014"));
    EXPECT_EQ(neutral.hint, QStringLiteral("Entry totals update from the current leg prices and contract counts."));

    EXPECT_EQ(kestrava::option_entry_totals(true, {}).hint,
              QStringLiteral("Add option legs to calculate entry totals."));

    // One missing price withholds both totals, even though the buy leg could be priced at 200 by
    // itself.
    const auto incomplete = kestrava::option_entry_totals(true, {leg("buy", 1, 2.0), leg("sell", 1, std::nullopt)});
    EXPECT_EQ(incomplete.per_set, QStringLiteral("Per Contract Set: complete leg prices"));
    EXPECT_EQ(incomplete.trade, QStringLiteral("Trade Total: complete leg prices"));
}
