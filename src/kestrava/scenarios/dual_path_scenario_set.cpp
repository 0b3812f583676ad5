/*
 * Splits one newest-first list into a list per scope and keeps a second index of pointers in the
 * original order. Scope queries read the map, while find walks the pointers so that it sees
 * scenarios of all scopes by age. The pointers hold only while the lists keep their size and
 * memory, so nothing may be added to or removed from by_scope_ once the constructor is done.
 */
#include "kestrava/scenarios/dual_path_scenario_set.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kestrava {

QString dual_path_scope_of(const DualPathScenarioRecord& scenario)
{
    const QString key = scenario.collection_key.trimmed();
    return key.isEmpty() ? DUAL_PATH_MY_TRADES : key;
}

DualPathScenarioSet::DualPathScenarioSet(std::vector<DualPathScenarioRecord> newest_first)
{
    // Past this point sizes has at least one entry, so the result of max_element can be
    // dereferenced.
    if (newest_first.empty()) {
        return;
    }
    std::vector<QString> scopes;
    scopes.reserve(newest_first.size());
    std::map<QString, size_t> sizes;
    for (const DualPathScenarioRecord& s : newest_first) {
        scopes.push_back(dual_path_scope_of(s));
        ++sizes[scopes.back()];
    }
    // A record is large and moving one into memory nobody has used yet costs a page fault every
    // few records. The largest scope keeps the given list's memory, its records closed up in
    // place; the others move once, into lists that have their room from the start.
    const QString largest = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    for (const auto& [scope, size] : sizes) {
        by_scope_[scope].reserve(scope == largest ? 0 : size);
    }
    // References and pointers to a map's values survive later insertions, so this one and those in
    // places stay good.
    std::vector<DualPathScenarioRecord>& kept = by_scope_[largest];
    std::vector<std::pair<std::vector<DualPathScenarioRecord>*, size_t>> places;
    places.reserve(newest_first.size());
    size_t closed_up = 0;
    for (size_t i = 0; i < newest_first.size(); ++i) {
        // With scopes A, B, A the third record moves into slot 1 and places becomes (A, 0), (B,
        // 0), (A, 1).
        if (scopes[i] == largest) {
            places.emplace_back(&kept, closed_up);
            // Skips moving a record onto itself while no gap has opened yet.
            if (closed_up != i) {
                newest_first[closed_up] = std::move(newest_first[i]);
            }
            ++closed_up;
        } else {
            std::vector<DualPathScenarioRecord>& list = by_scope_[scopes[i]];
            places.emplace_back(&list, list.size());
            list.push_back(std::move(newest_first[i]));
        }
    }
    // Drops the moved-from records left behind the closed-up ones before the list is handed over.
    newest_first.erase(newest_first.begin() + static_cast<std::ptrdiff_t>(closed_up), newest_first.end());
    kept = std::move(newest_first);
    // Pointers are taken once every list is complete.
    newest_first_.reserve(places.size());
    for (const auto& [list, index] : places) {
        newest_first_.push_back(&(*list)[index]);
    }
}

const std::vector<DualPathScenarioRecord>& DualPathScenarioSet::in_scope(const QString& scope) const
{
    // Gives the returned reference something lasting to refer to when the scope is unknown.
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
