#pragma once
// A new "What IF?" scenario from one thesis: the stock lane and the option lane for the same
// budget, marked once against live data. Nothing is stored here.
#include "base/json.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kestrava::dual_path {

struct ScenarioBuildRequest {
    QString symbol;
    double budget = 0.0;
    QString direction;
    double move_value = 0.0;
    QString move_unit;
    QString timeframe_mode;
    int timeframe_weeks = 2;
    QString conviction_profile = QStringLiteral("balanced");
    QString thesis_text;
    QString scenario_id;                               // empty: a new identifier
    QString created_at;                                // empty: now
    std::optional<SymbolLookupResult> symbol_context;  // none: looked up here
    std::optional<std::vector<Json>> option_rows;      // none: the chain is loaded
    std::optional<QDate> today;                        // none: today in New York
    QString collection_key = QStringLiteral("my_trades");
    QString basket_window_id;
    QString basket_window_label;
    QString strategy_mode_override;
};

// Throws ScenarioBuildError with a message for the user: no usable spot, no positive move, or
// no option lane within the budget and timeframe. ScenarioBuildStopped when cancelled or out of
// time; loader errors pass through.
DualPathScenarioRecord build_dual_path_scenario(const ScenarioBuildRequest& request,
                                                const ScenarioBuildServices& services,
                                                const BuildControl& control = {});

}  // namespace kestrava::dual_path
