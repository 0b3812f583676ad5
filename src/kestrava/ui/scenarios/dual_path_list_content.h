#pragma once
// What the "What IF?" tracker shows of a scope's scenarios: the list's rows and the cards' texts.
// Made from the scenarios alone, so on any thread.
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_summary_cards.h"
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/ui/scenarios/dual_path_record_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrava {

struct DualPathListContent {
    std::vector<DualPathRecordRow> rows;
    std::vector<dual_path::SummaryCardTexts> cards;
    // The rows' texts as the list's column sizer measures them, when measured beside the rows;
    // the sizer measures again in any other font.
    std::optional<JournalColumnAdvances> advances;

    // With `measure_font`, the rows' texts are measured in it too, on this thread (measure_in).
    static DualPathListContent of(const std::vector<DualPathScenarioRecord>& scenarios, const QString& scope_key,
                                  const QFont* measure_font = nullptr);
    // Measures the rows' texts in `font` on this thread (JournalColumnSizer::measure says which).
    void measure_in(const QFont& font);
};

}  // namespace kestrava
