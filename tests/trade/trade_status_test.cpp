/*
 * Checks the conversion between trade statuses and their stored texts, in both directions, along
 * with the display labels and the full value list. Input that matches no status becomes SIMULATE
 * instead of an error.
 */
#include "trade/trade_status.h"

#include <gtest/gtest.h>

using namespace trade;

TEST(TradeStatus, ParsesStoredTextsAndCaseVariants)
{
    // Case is ignored but the whole text must match, so a blank in place of the underscore already
    // fails. Null and numbers take the same fallback as unknown text.
    const struct {
        Json value;
        TradeStatus expected;
    } cases[] = {
        {"ACTIVE", TradeStatus::ACTIVE},
        {"PENDING", TradeStatus::PENDING},
        {"WATCHING", TradeStatus::WATCHING},
        {"SIMULATE", TradeStatus::SIMULATE},
        {"PAPER", TradeStatus::PAPER},
        {"PAPER_CLOSED", TradeStatus::PAPER_CLOSED},
        {"COMPLETED", TradeStatus::COMPLETED},
        {"HISTORICAL", TradeStatus::HISTORICAL},
        {"completed", TradeStatus::COMPLETED},
        {"Paper_Closed", TradeStatus::PAPER_CLOSED},
        {" ACTIVE", TradeStatus::SIMULATE},  // nothing is trimmed
        {"ACTIVE ", TradeStatus::SIMULATE},
        {"PAPER CLOSED", TradeStatus::SIMULATE},
        {"", TradeStatus::SIMULATE},
        {nullptr, TradeStatus::SIMULATE},
        {3, TradeStatus::SIMULATE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_from_value(c.value), c.expected) << c.value.dump();
    }
    EXPECT_EQ(status_from_value(TradeStatus::PAPER), TradeStatus::PAPER);
}

TEST(TradeStatus, LabelsAndValueList)
{
    EXPECT_EQ(status_label(TradeStatus::PAPER_CLOSED), "Paper Closed");
    EXPECT_EQ(status_label(TradeStatus::ACTIVE), "Active");
    QStringList values = all_status_values();
    ASSERT_EQ(values.size(), 8);
    // The position matters here, not just the presence of the text.
    EXPECT_EQ(values[3], "SIMULATE");
    EXPECT_EQ(values.last(), "HISTORICAL");
    // Each listed text must survive the round trip; one the parser did not know would come back as
    // SIMULATE.
    for (const QString& v : values) {
        EXPECT_EQ(status_value(status_from_value(v)), v);
    }
    // Emptying this copy must not shorten the list handed to the next caller.
    values.clear();
    EXPECT_EQ(all_status_values().size(), 8);
}
