#include "kestrava/scenarios/dual_path_scenario_set.h"

#include <utility>

namespace kestrava {

QString dual_path_scope_of(const DualPathScenarioRecord& scenario)
{
    const QString key = scenario.collection_key.trimmed();
    return key.isEmpty() ? DUAL_PATH_MY_TRADES : key;
}

DualPathScenarioSet::DualPathScenarioSet(std::vector<DualPathScenarioRecord> newest_first)
{
    std::vector<std::pair<std::vector<DualPathScenarioRecord>*, size_t>> places;
    places.reserve(newest_first.size());
    for (DualPathScenarioRecord& s : newest_first) {
        std::vector<DualPathScenarioRecord>& list = by_scope_[dual_path_scope_of(s)];
        places.emplace_back(&list, list.size());
        list.push_back(std::move(s));
    }
    // Pointers are taken once every list is complete: a growing list moves its elements.
    newest_first_.reserve(places.size());
    for (const auto& [list, index] : places) {
        newest_first_.push_back(&(*list)[index]);
    }
}

const std::vector<DualPathScenarioRecord>& DualPathScenarioSet::in_scope(const QString& scope) const
{
    static const std::vector<DualPathScenarioRecord> none;
    const auto it = by_scope_.find(scope);
    return it == by_scope_.end() ? none : it->second;
}

std::vector<const DualPathScenarioRecord*> DualPathScenarioSet::addresses_in_scope(const QString& scope) const
{
    std::vector<const DualPathScenarioRecord*> out;
    for (const DualPathScenarioRecord& s : in_scope(scope)) {
        out.push_back(&s);
    }
    return out;
}

const DualPathScenarioRecord* DualPathScenarioSet::find(const QString& scenario_id) const
{
    const QString key = scenario_id.trimmed();
    if (key.isEmpty()) {
        return nullptr;
    }
    for (const DualPathScenarioRecord* s : newest_first_) {
        if (s->scenario_id == key) {
            return s;
        }
    }
    return nullptr;
}

}  // namespace kestrava
