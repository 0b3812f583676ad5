/*
 * Checks the labels shown for thesis keys: a listed key gives its fixed label, and other text is
 * turned into a readable one.
 */
#include "trade/thesis_tags.h"

#include <gtest/gtest.h>

using trade::thesis_label;
using trade::THESIS_TAGS;

TEST(ThesisTags, ListedKeysInOrder)
{
    ASSERT_EQ(THESIS_TAGS.size(), 10u);
    EXPECT_STREQ(THESIS_TAGS.front().key, "trend_continuation");
    EXPECT_STREQ(THESIS_TAGS.back().label, "Scalp");
    for (const auto& tag : THESIS_TAGS) {
        EXPECT_EQ(thesis_label(QString::fromUtf8(tag.key)), QString::fromUtf8(tag.label));
    }
    // This label has a slash that could not be derived from the key, so it proves the table was
    // consulted.
    EXPECT_EQ(thesis_label(QStringLiteral("support_resistance")), "Support / Resistance");
}

TEST(ThesisTags, LabelsOfOtherKeys)
{
    const struct {
        const char* key;
        const char* label;
    } cases[] = {
        {" support_resistance", "Support Resistance"},
        {"breakout ", "Breakout"},
        {"Hedge", "Hedge"},
        {"SWING_TRADE", "Swing Trade"},
        {"SUPPORT_RESISTANCE", "Support Resistance"},
        {"plan_group:", "Plan Group"},
        {"plan_group: -_ ", "Plan Group"},
        {"PLAN_GROUP:growth-stocks_2025", "Plan Group \u2022 Growth Stocks 2025"},
        {"plan_group:a:b", "Plan Group \u2022 A:B"},
        {"plan_group:my__plan", "Plan Group \u2022 My  Plan"},
        {"  plan_group:o'neil  ", "Plan Group \u2022 O'Neil"},
        {"my plan_group:x", "My Plan Group:X"},
        {"day_trade", "Day Trade"},
        {"my-setup", "My-Setup"},
        {"QQQ earnings", "Qqq Earnings"},
        {"3rd try", "3Rd Try"},
        {"", ""},
        {"   ", ""},
    };
    // The table lookup is exact, so a leading blank or capitals lose the slash. A plan_group:
    // prefix is found after trimming and in either case, but only at the start. Hyphens become
    // spaces after that prefix and stay elsewhere. A letter after any non-letter is capitalised,
    // hence "3Rd" and "O'Neil".
    for (const auto& c : cases) {
        EXPECT_EQ(thesis_label(QString::fromUtf8(c.key)), QString::fromUtf8(c.label)) << c.key;
    }
    EXPECT_EQ(thesis_label(Json(nullptr)), "");
    EXPECT_EQ(thesis_label(Json("hedge")), "Hedge");
    EXPECT_EQ(thesis_label(Json(7)), "7");
}
