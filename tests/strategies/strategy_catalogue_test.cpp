#include "strategies/strategy_catalogue.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using strategies::get_all_strategies;
using strategies::get_strategy_by_id;
using strategies::StrategyInfo;

TEST(StrategyCatalogue, ListsTheCurrentStrategiesInMenuOrder)
{
    const std::vector<StrategyInfo> all = get_all_strategies();
    const QStringList expected_ids = {"covered_call",
                                      "cash_secured_put",
                                      "poor_mans_covered_call",
                                      "long_call",
                                      "long_put",
                                      "leaps_call",
                                      "leaps_put",
                                      "short_put",
                                      "bull_call_spread",
                                      "bear_put_spread",
                                      "protective_put",
                                      "iron_condor",
                                      "iron_butterfly",
                                      "bull_put_spread",
                                      "bear_call_spread",
                                      "long_straddle",
                                      "long_strangle",
                                      "calendar_spread",
                                      "diagonal_spread",
                                      "call_ratio_spread",
                                      "put_ratio_spread",
                                      "synthetic_stock",
                                      "synthetic_covered_call",
                                      "synthetic_put"};
    ASSERT_EQ(all.size(), 24u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected_ids[int(i)]);
        EXPECT_EQ(all[i].benefits.size(), 3) << all[i].id.toStdString();
        EXPECT_EQ(all[i].risks.size(), 3) << all[i].id.toStdString();
        EXPECT_EQ(all[i].typical_goals.size(), 3) << all[i].id.toStdString();
        EXPECT_FALSE(all[i].name.isEmpty());
        EXPECT_FALSE(all[i].description.isEmpty());
        for (const QStringList* texts : {&all[i].benefits, &all[i].risks, &all[i].typical_goals}) {
            for (const QString& text : *texts) {
                EXPECT_TRUE(text.endsWith('.')) << text.toStdString();
            }
        }
    }

    // A fresh list each time: changing one leaves the catalogue alone.
    std::vector<StrategyInfo> changed = get_all_strategies();
    changed.pop_back();
    changed.front().name = "x";
    EXPECT_EQ(get_all_strategies(), all);
}

TEST(StrategyCatalogue, RecordsCarryTheirTextsVerbatim)
{
    const StrategyInfo wheel = *get_strategy_by_id(QStringLiteral("short_put"));
    EXPECT_EQ(wheel.name, "Wheel Strategy");
    EXPECT_EQ(wheel.short_label, "Wheel");
    EXPECT_EQ(wheel.description, "A multi-phase income strategy that typically starts by selling a cash-secured put, "
                                 "then transitions to covered calls if shares are assigned.");

    const StrategyInfo pmcc = *get_strategy_by_id(QStringLiteral("poor_mans_covered_call"));
    EXPECT_EQ(pmcc.name, "Poor Man's Covered Call");
    EXPECT_EQ(pmcc.short_label, "PMCC");

    const StrategyInfo hedge = *get_strategy_by_id(QStringLiteral("protective_put"));
    EXPECT_EQ(hedge.risks[1], QString::fromUtf8("If the stock doesn\u2019t drop, the put can expire worthless."));

    const StrategyInfo last = get_all_strategies().back();
    EXPECT_EQ(last.typical_goals.back(), "Cost/efficiency optimization depending on chain pricing.");
}

TEST(StrategyCatalogue, LooksUpByTrimmedIdWithTheLegacyFallback)
{
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"covered_call", "Covered Call"},
        {"  covered_call \t", "Covered Call"},
        {"Covered_Call", nullptr},
        {"ratio_spread", "Legacy Ratio Spread"},
        {"wheel", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"calendar_spread", "Calendar Spread"},
        {"calendar_call", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<StrategyInfo> info = get_strategy_by_id(QString::fromUtf8(c.id));
        if (c.name) {
            ASSERT_TRUE(info) << c.id;
            EXPECT_EQ(info->name, c.name) << c.id;
        } else {
            EXPECT_FALSE(info) << c.id;
        }
    }
    EXPECT_FALSE(get_strategy_by_id(Json(nullptr)));
    EXPECT_EQ(get_strategy_by_id(Json(" long_put "))->name, "Long Put");

    const StrategyInfo legacy = *get_strategy_by_id(QStringLiteral("ratio_spread"));
    EXPECT_EQ(legacy.short_label, "Legacy Ratio");
    EXPECT_EQ(legacy.benefits.size(), 2);
    EXPECT_EQ(legacy.risks.size(), 1);
    EXPECT_EQ(legacy.typical_goals, QStringList{"Compatibility fallback for older saved trades."});
    for (const StrategyInfo& info : get_all_strategies()) {
        EXPECT_NE(info.id, "ratio_spread");
    }
}
