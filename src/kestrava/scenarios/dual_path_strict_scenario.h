#pragma once
// The quick read of one "What IF?" scenario whose text is exactly what the store writes for the
// record it holds (see trade/strict_record_cursor.h): its members in the writer's order, its
// texts and numbers as the record keeps and the writer prints them, its snapshots objects kept as
// their text. Such a scenario is built straight from its text; any other is left to the scan that
// parses its members, which gives the same record for the scenarios read here.
#include "kestrava/scenarios/dual_path_models.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace kestrava {

// The record of the scenario that text[pos] opens (its '{', written two levels deep), its
// snapshots held as their text in memory `owner` keeps alive, or none when the scenario is not in
// that exact form. On success `pos` is moved past the scenario's closing brace; otherwise it is
// left as it was.
std::optional<DualPathScenarioRecord> read_strict_scenario(std::string_view text, size_t& pos,
                                                           const std::shared_ptr<const void>& owner);

}  // namespace kestrava
