#include "kestrava/ui/scenarios/dual_path_list_content.h"

#include <future>
#include <utility>

namespace kestrava {

namespace {

constexpr size_t SIDE_BY_SIDE = 200;

}  // namespace

DualPathListContent DualPathListContent::of(const std::vector<DualPathScenarioRecord>& scenarios,
                                            const QString& scope_key)
{
    // The cards' totals and the rows are about as much work each: a long list makes them side by side.
    if (scenarios.size() < SIDE_BY_SIDE) {
        return {dual_path_record_rows(scenarios), dual_path::summary_card_texts(scenarios, scope_key)};
    }
    std::future<std::vector<dual_path::SummaryCardTexts>> cards =
        std::async(std::launch::async, [&] { return dual_path::summary_card_texts(scenarios, scope_key); });
    std::vector<DualPathRecordRow> rows = dual_path_record_rows(scenarios);
    return {std::move(rows), cards.get()};
}

void DualPathListContent::measure_in(const QFont& font)
{
    advances = JournalColumnSizer::measure(
        font, static_cast<int>(rows.size()), DUAL_PATH_COLUMN_COUNT,
        [this](int row, int column) { return rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)]; });
}

}  // namespace kestrava
