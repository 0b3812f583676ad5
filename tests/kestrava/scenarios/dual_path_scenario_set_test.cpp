#include "kestrava/scenarios/dual_path_scenario_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Whatever scope is the largest and wherever its scenarios stand, every scope lists its own in
// stored order and a look-up finds the first one over all of them.
TEST(DualPathScenarioSet, ScopesOfEveryArrangement)
{
    const struct {
        const char* name;
        std::vector<const char*> collections;  // one scenario each, newest first
    } cases[] = {
        {"one scope", {"my_trades", "my_trades", "my_trades"}},
        {"largest scope first", {"my_trades", "my_trades", "my_trades", "market_basket", "x"}},
        {"largest scope last", {"x", "market_basket", "market_basket", "market_basket"}},
        {"largest scope interleaved",
         {"market_basket", "my_trades", "market_basket", "x", "market_basket", "my_trades"}},
        {"two scopes tied", {"market_basket", "my_trades", "my_trades", "market_basket"}},
        {"blank keys are my trades", {"", "market_basket", " ", "my_trades", "market_basket"}},
    };
    for (const auto& c : cases) {
        std::vector<DualPathScenarioRecord> newest_first;
        std::map<QString, QStringList> expected;
        for (size_t i = 0; i < c.collections.size(); ++i) {
            // Every id is stored twice in a row, so a look-up must find the first of the two.
            const std::string id = "id" + std::to_string(i / 2);
            newest_first.push_back(scenario(id.c_str(), c.collections[i], i % 2 == 0 ? "FIRST" : "SECOND"));
            expected[dual_path_scope_of(newest_first.back())] << QString::fromStdString(id);
        }
        const DualPathScenarioSet set(newest_first);
        for (const auto& [scope, listed] : expected) {
            EXPECT_EQ(ids(set.in_scope(scope)), listed) << c.name << " " << scope.toStdString();
            const std::vector<const DualPathScenarioRecord*> addresses = set.addresses_in_scope(scope);
            ASSERT_EQ(addresses.size(), set.in_scope(scope).size()) << c.name;
            for (size_t i = 0; i < addresses.size(); ++i) {
                EXPECT_EQ(addresses[i], &set.in_scope(scope)[i]) << c.name;
            }
        }
        for (size_t i = 0; i < newest_first.size(); i += 2) {
            const DualPathScenarioRecord* found = set.find(newest_first[i].scenario_id);
            const std::vector<const DualPathScenarioRecord*> in_scope =
                set.addresses_in_scope(dual_path_scope_of(newest_first[i]));
            ASSERT_NE(std::find(in_scope.begin(), in_scope.end(), found), in_scope.end()) << c.name << " " << i;
            EXPECT_EQ(found->symbol, "FIRST") << c.name << " " << i;
            EXPECT_EQ(found->collection_key, newest_first[i].collection_key) << c.name << " " << i;
        }
    }
}
