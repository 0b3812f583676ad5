/*
 * Copies its arguments into a trade::OptionLegRecord, reading the texts as UTF-8 and checking none
 * of the values, so a test can build odd legs too.
 */
#pragma once
// Journal option legs for tests, every field named in one call.
#include "trade/trade_models.h"

#include <QString>

#include <optional>

namespace test_support {

// Leaving out `exit` gives a leg without an exit price; a missing entry price has to be passed as
// std::nullopt.
inline trade::OptionLegRecord option_leg(const char* side, int contracts, const char* right, double strike,
                                         const char* expiration, std::optional<double> entry,
                                         std::optional<double> exit = std::nullopt)
{
    trade::OptionLegRecord leg;
    leg.side = QString::fromUtf8(side);
    leg.contracts = contracts;
    leg.right = QString::fromUtf8(right);
    leg.strike = strike;
    leg.expiration = QString::fromUtf8(expiration);
    leg.entry_price = entry;
    leg.exit_price = exit;
    return leg;
}

}  // namespace test_support
