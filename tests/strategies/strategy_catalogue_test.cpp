/*
 * Checks the strategy catalogue from two sides: the records handed out by the list and lookup
 * functions, and the table of rows that name lookups resolve to. The first tests compare texts,
 * counts and order on copies of the records. The last one walks the table itself and compares
 * addresses, so a lookup must return a pointer into the same storage that strategy_rows() exposes.
 * Adding a strategy to the list means updating the expected ids and the count here.
 */
#include "strategies/strategy_catalogue.h"

#include "strategies/strategy_keys.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>

using strategies::get_all_strategies;
using strategies::get_strategy_by_id;
using strategies::StrategyInfo;

namespace {

// Places taken from 1 without a gap or a repeat, in any order.
bool places_run_from_one(std::vector<int> places)
{
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size(); ++i) {
        // After sorting, index i must hold i + 1: {2, 1, 3} passes, {1, 3} stops at index 1 and
        // {1, 2, 2} at index 2. An empty list passes.
        if (places[i] != int(i) + 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
    // Must hold before the loop, which uses the same index into the 24 expected ids.
    ASSERT_EQ(all.size(), 24u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected_ids[int(i)]);
        EXPECT_EQ(all[i].benefits.size(), 3) << all[i].id.toStdString();
        EXPECT_EQ(all[i].risks.size(), 3) << all[i].id.toStdString();
        EXPECT_EQ(all[i].typical_goals.size(), 3) << all[i].id.toStdString();
        EXPECT_FALSE(all[i].name.isEmpty());
        EXPECT_FALSE(all[i].description.isEmpty());
        // Pointers let one loop cover the three lists without copying them.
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
    // Compares whole records, so a changed name is noticed as well as a missing entry.
    EXPECT_EQ(get_all_strategies(), all);
}

TEST(StrategyCatalogue, RecordsCarryTheirTextsVerbatim)
{
    // The id and the visible name differ here: "short_put" finds the Wheel Strategy, while "wheel"
    // is no id at all and finds nothing in the lookup test below.
    const StrategyInfo wheel = *get_strategy_by_id(QStringLiteral("short_put"));
    EXPECT_EQ(wheel.name, "Wheel Strategy");
    EXPECT_EQ(wheel.short_label, "Wheel");
    EXPECT_EQ(wheel.description, "A multi-phase income strategy that typically starts by selling a cash-secured put, "
                                 "then transitions to covered calls if shares are assigned.");

    const StrategyInfo pmcc = *get_strategy_by_id(QStringLiteral("poor_mans_covered_call"));
    EXPECT_EQ(pmcc.name, "Poor Man's Covered Call");
    EXPECT_EQ(pmcc.short_label, "PMCC");

    const StrategyInfo hedge = *get_strategy_by_id(QStringLiteral("protective_put"));
    // The apostrophe is the typographic U+2019, unlike the plain one in "Poor Man's Covered Call";
    // the comparison tells them apart.
    EXPECT_EQ(hedge.risks[1], QString::fromUtf8("If the stock doesn\u2019t drop, the put can expire worthless."));

    const StrategyInfo last = get_all_strategies().back();
    EXPECT_EQ(last.typical_goals.back(), "Cost/efficiency optimization depending on chain pricing.");
}

TEST(StrategyCatalogue, LooksUpByTrimmedIdWithTheLegacyFallback)
{
    // A null name marks an id that must not be found. Outer spaces and tabs are trimmed, but case
    // counts, so "Covered_Call" misses, and text that is blank after trimming finds nothing.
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
    // Ids may also arrive as JSON: null finds nothing and a string is trimmed like plain text.
    EXPECT_FALSE(get_strategy_by_id(Json(nullptr)));
    EXPECT_EQ(get_strategy_by_id(Json(" long_put "))->name, "Long Put");

    // This record can be looked up but is not listed. With two benefits and one risk it would
    // break the three-of-each rule checked on the full list.
    const StrategyInfo legacy = *get_strategy_by_id(QStringLiteral("ratio_spread"));
    EXPECT_EQ(legacy.short_label, "Legacy Ratio");
    EXPECT_EQ(legacy.benefits.size(), 2);
    EXPECT_EQ(legacy.risks.size(), 1);
    EXPECT_EQ(legacy.typical_goals, QStringList{"Compatibility fallback for older saved trades."});
    for (const StrategyInfo& info : get_all_strategies()) {
        EXPECT_NE(info.id, "ratio_spread");
    }
}

// Every name a row answers to finds that row again, so no row shadows another, and each list
// taken from the table has one place per entry.
TEST(StrategyCatalogue, EveryRowIsFoundByEachOfItsNames)
{
    using strategies::find_strategy;
    using strategies::StrategyNameForm;
    std::vector<int> picker_places;
    std::vector<int> buttons;
    // Bound by reference because the checks compare &row with the pointer from find_strategy; a
    // copy would have another address.
    for (const strategies::StrategyRow& row : strategies::strategy_rows()) {
        const std::string key = row.key.toStdString();
        EXPECT_FALSE(row.key.isEmpty());
        EXPECT_EQ(strategies::normalize_strategy_key(row.key), row.key) << key;
        EXPECT_EQ(find_strategy(row.key, StrategyNameForm::Key).row, &row) << key;
        for (const QString& alias : row.aliases) {
            EXPECT_EQ(strategies::normalize_strategy_key(alias), row.key) << alias.toStdString();
        }
        if (row.info) {
            EXPECT_EQ(strategies::normalize_strategy_key(row.info->id), row.key) << key;
            EXPECT_EQ(find_strategy(row.info->id, StrategyNameForm::CatalogueId).row, &row) << key;
        }
        // Picker data and a place above 0 go together, so a row outside the picker cannot hold a
        // place in the sequence checked at the end.
        EXPECT_EQ(row.picker.has_value(), row.picker_place > 0) << key;
        if (row.picker) {
            picker_places.push_back(row.picker_place);
        }
        for (const strategies::EntryTemplate& entry : row.entry_templates) {
            const std::string name = entry.name.toStdString();
            // Both template forms must lead to this very entry, so two templates whose names
            // collapse to one key form would fail here.
            EXPECT_EQ(find_strategy(entry.name, StrategyNameForm::TemplateName).entry_template, &entry) << name;
            EXPECT_EQ(find_strategy(entry.name, StrategyNameForm::TemplateKeyForm).entry_template, &entry) << name;
            EXPECT_FALSE(entry.legs.empty()) << name;
            // Per-leg advice is all or nothing: one text for each leg, a non-empty legs_phrase,
            // and no fixed advice beside it.
            if (!entry.position_advice.empty()) {
                EXPECT_EQ(entry.position_advice.size(), entry.legs.size()) << name;
                EXPECT_FALSE(entry.legs_phrase.isEmpty()) << name;
                EXPECT_TRUE(entry.fixed_advice.isEmpty()) << name;
            }
            EXPECT_FALSE(entry.snapshot_key.isEmpty()) << name;
            // A template without a button number is allowed and left out, so that the numbering
            // can run from 1.
            if (entry.button > 0) {
                buttons.push_back(entry.button);
            }
        }
    }
    EXPECT_TRUE(places_run_from_one(picker_places));
    EXPECT_TRUE(places_run_from_one(buttons));
    EXPECT_EQ(strategies::entry_template_buttons().size(), qsizetype(buttons.size()));
}
