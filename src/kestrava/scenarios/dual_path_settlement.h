#pragma once
// Settlement of a scenario's option lane once every leg has expired: each leg's exit price is its
// intrinsic value at the underlying's close, the scenario closes and both lanes are fixed at that
// close. A leg is due from 16:30 New York time on its expiration day; "today" is the New York
// date of the same clock, wherever the machine is.
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrava::dual_path {

struct LegSettlementPrice {
    std::optional<double> settlement;  // intrinsic value per share
    std::optional<double> close;       // the underlying's price it came from
    QString source;                    // "expiration close", ..., "unavailable"
};

// The close of an expired leg: that day's close, else the live snapshot's previous close, its
// spot, the latest price; (none, none, "unavailable") when none has a price.
LegSettlementPrice settlement_price_for_expired_leg(const DualPathScenarioRecord& scenario,
                                                    const trade::OptionLegRecord& leg, const QDate& exp_day,
                                                    const ScenarioMarket& market);

// Closed, with a stored close and an exit price on every leg: settled before, nothing to redo.
bool is_settled_scenario(const DualPathScenarioRecord& scenario);

// Settles the scenario when every leg is due and priced; true when this call closed it. `now`
// defaults to the current time (utc_now()), `as_of` to the New York date at `now`.
bool finalize_expired_option_scenario(DualPathScenarioRecord& scenario, const ScenarioMarket& market,
                                      std::optional<QDate> as_of = std::nullopt,
                                      std::optional<QDateTime> now = std::nullopt);

}  // namespace kestrava::dual_path
