#include "kestrava/scenarios/dual_path_build_services.h"

#include <stdexcept>

namespace kestrava::dual_path {

ScenarioBuildServices live_build_services()
{
    ScenarioBuildServices services;
    services.market = live_scenario_market();
    services.load_chain = [](const QString& symbol, int, const BuildControl&) -> LoadedChain {
        throw std::runtime_error(("Could not load options expirations for " + symbol.trimmed().toUpper().toStdString() +
                                  ": option chains cannot be loaded in this version.")
                                     .c_str());
    };
    services.prune_rows = [](const std::vector<Json>& rows) { return rows; };
    services.rank_picker = [](const PickerThesis&, int, const Json&) { return std::vector<PickerRecommendation>{}; };
    return services;
}

}  // namespace kestrava::dual_path
