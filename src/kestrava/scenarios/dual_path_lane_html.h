#pragma once
// What the "What IF?" tracker shows for the selected scenario: the headline, the facts line and
// the two lane panes side by side, the shared figures coloured by which lane is ahead. Every text
// taken from a record is escaped before it enters a pane's rich text.
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>

namespace kestrava::dual_path {

QString scenario_summary_line(const DualPathScenarioRecord& scenario);
QString scenario_status_line(const DualPathScenarioRecord& scenario);
QString stock_lane_html(const DualPathScenarioRecord& scenario);
QString option_lane_html(const DualPathScenarioRecord& scenario);

}  // namespace kestrava::dual_path
