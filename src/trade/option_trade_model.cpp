/*
 * Signs each leg's dollar amount by its side and sums the option legs; a side that isn't exactly
 * "BUY", even "buy", counts as a credit.
 */
#include "trade/option_trade_model.h"

namespace trade {

bool OptionLeg::is_debit() const
{
    return side == QLatin1String("BUY");
}

double OptionLeg::notional() const
{
    const double sign = is_debit() ? 1.0 : -1.0;
    return sign * quantity * price * CONTRACT_MULTIPLIER;
}

QDateTime utc_now_precise()
{
    return QDateTime::currentDateTimeUtc();
}

double OptionTrade::total_notional() const
{
    double total = 0.0;
    for (const OptionLeg& leg : legs) {
        total += leg.notional();
    }
    return total;
}

}  // namespace trade
