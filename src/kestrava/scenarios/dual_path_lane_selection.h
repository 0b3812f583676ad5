#pragma once
// The option lane of a new scenario: the conviction profile (optionally with another strategy
// mode) picks the builder, the chain is loaded once, the strategy picker says why the structure
// fits, and a long option or credit spread that finds nothing falls back once to a debit spread.
#include "base/json.h"
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_thesis.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrava::dual_path {

struct OptionLaneRequest {
    QString symbol;
    QString direction;
    double budget = 0.0;
    double move_value = 0.0;
    QString move_unit;
    int horizon_days = 0;
    std::optional<double> target_price;
    QString conviction_profile;
    Json market_context = Json::object();
    std::optional<double> spot;
    std::optional<double> target_share_exposure;
    std::optional<std::vector<Json>> option_rows;  // none: the chain is loaded
    QString strategy_mode_override;
};

// The picker's reasons for the structure the profile's mode gives for the direction; the
// profile's own sentence when the picker does not rank that structure among its best eight.
QStringList fit_summary(const QString& symbol, const QString& direction, int horizon_days, double move_value,
                        const QString& move_unit, const DualPathConvictionProfile& profile, const Json& market_context,
                        const ScenarioBuildServices& services);

// Throws ScenarioBuildError ("Could not build an option lane for ... within the selected budget
// and timeframe.") when no lane qualifies; loader errors pass through.
DualPathOptionLaneRecord build_option_lane(const OptionLaneRequest& request, const ScenarioBuildServices& services,
                                           const BuildControl& control = {});

}  // namespace kestrava::dual_path
