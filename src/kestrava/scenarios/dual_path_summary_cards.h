#pragma once
// The four summary cards of the "What IF?" tracker: what each card says for the scenarios listed.
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kestrava::dual_path {

struct SummaryCardSpec {
    QString key;
    QString title;
    int extra_lines = 1;
};

// "risk", "profit", "current_pl", "thesis", left to right.
const std::vector<SummaryCardSpec>& summary_card_specs();

struct SummaryCardTexts {
    QString key;
    QString stock;
    QString option;
    QStringList footer_lines;
};

// One entry per card, in card order, for the scenarios of `scope_key`.
std::vector<SummaryCardTexts> summary_card_texts(const std::vector<DualPathScenarioRecord>& scenarios,
                                                 const QString& scope_key);

}  // namespace kestrava::dual_path
