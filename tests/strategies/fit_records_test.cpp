/*
 * Covers how single pass/fail checks are recorded, labelled and combined into a percentage. The
 * recorder collects the checks in call order with their weights, a check picks its text from its
 * outcome, and the percentage is the passed weight divided by the total weight.
 */
#include "strategies/fit_records.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace strategies;

TEST(FitRecords, RecorderStoresWeightsOfAtLeastOne)
{
    FitCheckRecorder recorder;
    // Weights of 0 and -4 are both stored as 1, so a check cannot vanish from the total or
    // subtract from it.
    recorder.add("a", true, 0);
    recorder.add("b", false, -4);
    // With the weight left out, the check gets W_SUPPORT and the structure category.
    recorder.add("c", true);
    recorder.add("d", false, W_SOFT, "market_trend", QString("passed"), QString("failed"));
    const std::vector<StrategyFitCheck>& checks = recorder.checks();
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_EQ(checks[0].weight, 1);
    EXPECT_EQ(checks[1].weight, 1);
    EXPECT_EQ(checks[2].weight, W_SUPPORT);
    EXPECT_EQ(checks[2].category, "structure");
    EXPECT_FALSE(checks[2].passed_label);
    EXPECT_FALSE(checks[2].failed_label);
    EXPECT_TRUE(checks[3].is_market());
    EXPECT_FALSE(checks[2].is_market());
}

TEST(FitRecords, DisplayLabelFollowsTheOutcome)
{
    // The label for the actual outcome is shown if there is one. Otherwise the plain label is
    // used, not the text meant for the opposite outcome.
    const struct {
        bool ok;
        std::optional<QString> passed, failed;
        const char* shown;
    } cases[] = {
        {true, QString(""), std::nullopt, "label"},    {true, QString("yes"), QString("no"), "yes"},
        {false, QString("yes"), QString("no"), "no"},  {false, QString("yes"), std::nullopt, "label"},
        {false, QString("yes"), QString(""), "label"}, {true, std::nullopt, QString("no"), "label"},
    };
    for (const auto& c : cases) {
        const StrategyFitCheck check{"label", c.ok, 2, "structure", c.passed, c.failed};
        EXPECT_EQ(check.display_label(), c.shown);
    }
}

// The total weight is 8, which makes exact halves possible: 1/8 is 12.5 and goes down to 12, 3/8
// is 37.5 and goes up to 38. Ordinary rounding would give 13 for the first.
TEST(FitRecords, WeightedPassRateRoundsHalvesToEven)
{
    // Weights 3, 2, 2, 1 with different checks passing.
    const struct {
        bool pass3, pass2a, pass2b, pass1;
        int pct;
    } cases[] = {
        {false, false, false, true, 12},  // 12.5
        {true, false, false, false, 38},  // 37.5
        {true, true, false, false, 62},   // 62.5
        {true, true, true, true, 100},   {false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        const std::vector<StrategyFitCheck> checks = {{"w3", c.pass3, 3, "structure"},
                                                      {"w2a", c.pass2a, 2, "structure"},
                                                      {"w2b", c.pass2b, 2, "structure"},
                                                      {"w1", c.pass1, 1, "structure"}};
        EXPECT_EQ(detail::pct(checks), c.pct);
    }
    // No checks means a total weight of zero, which must give 0 and not a division.
    EXPECT_EQ(detail::pct({}), 0);
    // Weights 3, 3, 2, 1, 1 with one weight-1 check failing: 90; eight with one failing: 87.5 -> 88.
    EXPECT_EQ(
        detail::pct(
            {{"a", true, 3, ""}, {"b", true, 3, ""}, {"c", true, 2, ""}, {"d", true, 1, ""}, {"e", false, 1, ""}}),
        90);
    EXPECT_EQ(detail::pct({{"a", true, 3, ""}, {"b", true, 2, ""}, {"c", true, 2, ""}, {"d", false, 1, ""}}), 88);
}
