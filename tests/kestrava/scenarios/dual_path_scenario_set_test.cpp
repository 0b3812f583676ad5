#include "kestrava/scenarios/dual_path_scenario_set.h"

#include <gtest/gtest.h>

#include <utility>

using namespace kestrava;

namespace {

DualPathScenarioRecord scenario(const char* id, const char* collection, const char* symbol = "AAPL")
{
    DualPathScenarioRecord s;
    s.scenario_id = id;
    s.collection_key = collection;
    s.symbol = symbol;
    return s;
}

QStringList ids(const std::vector<DualPathScenarioRecord>& list)
{
    QStringList out;
    for (const auto& s : list) {
        out << s.scenario_id;
    }
    return out;
}

}  // namespace

// Scopes keep the stored order; a blank collection key is "My Trades"; a look-up finds the first
// scenario newest first over every scope, and the set survives a move.
TEST(DualPathScenarioSet, ScopesCountsAndLookUps)
{
    DualPathScenarioSet moved_from({scenario("a", "my_trades", "FIRST"), scenario("b", "market_basket"),
                                    scenario("c", "  "), scenario("a", "market_basket", "SECOND"),
                                    scenario("d", " market_basket ")});
    const DualPathScenarioSet set = std::move(moved_from);
    EXPECT_EQ(ids(set.in_scope("my_trades")), QStringList({"a", "c"}));
    EXPECT_EQ(ids(set.in_scope("market_basket")), QStringList({"b", "a", "d"}));
    EXPECT_TRUE(set.in_scope("other").empty());
    EXPECT_EQ(set.count("my_trades"), 2);
    EXPECT_EQ(set.count("market_basket"), 3);
    ASSERT_NE(set.find(" a "), nullptr);
    EXPECT_EQ(set.find(" a ")->symbol, "FIRST");
    EXPECT_EQ(set.find("d")->collection_key, " market_basket ");
    EXPECT_EQ(set.find(""), nullptr);
    EXPECT_EQ(set.find("zz"), nullptr);
    EXPECT_EQ(DualPathScenarioSet().count("my_trades"), 0);
}
