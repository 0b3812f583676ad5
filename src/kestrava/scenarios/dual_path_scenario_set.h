#pragma once
// The scenarios of one read of the store, held by the "What IF?" window between its writes: the
// scope lists, their counts and the look-up of a selected scenario read no file. The window
// takes a new set from the store after each write it makes.
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>

#include <map>
#include <vector>

namespace kestrava {

inline const QString DUAL_PATH_MY_TRADES = QStringLiteral("my_trades");
inline const QString DUAL_PATH_MARKET_BASKET = QStringLiteral("market_basket");

// The scope a scenario is listed under: its trimmed collection key, "my_trades" when blank.
QString dual_path_scope_of(const DualPathScenarioRecord& scenario);

class DualPathScenarioSet {
public:
    DualPathScenarioSet() = default;
    // Not copied: newest_first_ points into by_scope_.
    DualPathScenarioSet(const DualPathScenarioSet&) = delete;
    DualPathScenarioSet& operator=(const DualPathScenarioSet&) = delete;
    DualPathScenarioSet(DualPathScenarioSet&&) = default;
    DualPathScenarioSet& operator=(DualPathScenarioSet&&) = default;
    // `newest_first` as DualPathStore::load_scenarios gives it; the order is kept.
    explicit DualPathScenarioSet(std::vector<DualPathScenarioRecord> newest_first);

    // The scenarios listed under `scope`, in stored order.
    const std::vector<DualPathScenarioRecord>& in_scope(const QString& scope) const;
    int count(const QString& scope) const { return static_cast<int>(in_scope(scope).size()); }
    // The same scenarios by address, for work that shares the set instead of copying them.
    std::vector<const DualPathScenarioRecord*> addresses_in_scope(const QString& scope) const;
    // The first scenario, newest first over every scope, with that id (trimmed), or null; blank
    // ids find nothing.
    const DualPathScenarioRecord* find(const QString& scenario_id) const;

private:
    std::map<QString, std::vector<DualPathScenarioRecord>> by_scope_;
    std::vector<const DualPathScenarioRecord*> newest_first_;  // into by_scope_, every scope
};

}  // namespace kestrava
