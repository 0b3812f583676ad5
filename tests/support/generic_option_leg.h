#pragma once
// Legs of the generic option-trade model for tests, every traded field named in one call.
#include "trade/option_trade_model.h"

#include <QDate>
#include <QString>

namespace test_support {

inline trade::OptionLeg generic_option_leg(const QString& side, const QString& open_close, int quantity, double price,
                                           double strike, const QString& right, const QDate& expiration,
                                           const QString& symbol = QStringLiteral("SPY"))
{
    trade::OptionLeg leg;
    leg.underlying_symbol = symbol;
    leg.expiration = expiration;
    leg.strike = strike;
    leg.right = right;
    leg.side = side;
    leg.open_close = open_close;
    leg.quantity = quantity;
    leg.price = price;
    return leg;
}

}  // namespace test_support
