#include "kestrava/ui/scenarios/dual_path_list_content.h"

#include <future>
#include <utility>

namespace kestrava {

namespace {

constexpr size_t SIDE_BY_SIDE = 200;

}  // namespace

DualPathListContent DualPathListContent::of(const std::vector<DualPathScenarioRecord>& scenarios,
                                            const QString& scope_key, const QFont* measure_font)
{
    // The cards' totals and the rows are about as much work each: a long list makes them side by
    // side, and its rows are measured while the cards are still being made.
    std::future<std::vector<dual_path::SummaryCardTexts>> cards;
    if (scenarios.size() >= SIDE_BY_SIDE) {
        cards = std::async(std::launch::async, [&] { return dual_path::summary_card_texts(scenarios, scope_key); });
    }
    DualPathListContent content;
    content.rows = dual_path_record_rows(scenarios);
    if (measure_font != nullptr) {
        content.measure_in(*measure_font);
    }
    content.cards = cards.valid() ? cards.get() : dual_path::summary_card_texts(scenarios, scope_key);
    return content;
}

void DualPathListContent::measure_in(const QFont& font)
{
    advances = JournalColumnSizer::measure(
        font, static_cast<int>(rows.size()), DUAL_PATH_COLUMN_COUNT,
        [this](int row, int column) { return rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)]; });
}

}  // namespace kestrava
