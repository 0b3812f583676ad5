#pragma once
// The option chain rows a scenario is built from: loaded (out to a little beyond the horizon) and
// pruned, or taken from the caller, each copy carrying the spot; and the rows of one right
// narrowed to the expirations nearest the horizon.
#include "base/json.h"
#include "kestrava/scenarios/dual_path_build_services.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrava::dual_path {

struct ContractRows {
    std::vector<Json> rows;
    std::optional<double> spot;
};

// Horizon + 45 days, within 45..400 (a zero horizon counts as 1).
int chain_days_ahead(int horizon_days);

// With `option_rows` given, copies of its mappings and the first one's "_spot"; else the loaded,
// pruned chain with "_spot" added where missing.
ContractRows option_contract_rows(const QString& symbol, int horizon_days,
                                  const std::optional<std::vector<Json>>& option_rows,
                                  const ScenarioBuildServices& services, const BuildControl& control);

// Usable rows of `right` ("CALL" or "PUT") in the expirations from the horizon to a week past it,
// nearest first; else the later ones; else the earlier ones, latest first.
std::vector<Json> expiration_rows(const std::vector<Json>& rows, const QString& right, int horizon_days);

}  // namespace kestrava::dual_path
