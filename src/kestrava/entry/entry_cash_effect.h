#pragma once
// The premium paid or received at entry for the option legs of a new trade, and the money texts
// of the entry totals. Positive is money paid (a debit), negative money received (a credit);
// premiums are per share and one contract covers 100 shares. Pure functions.
#include <QString>

#include <optional>
#include <vector>

#include "trade/contract_multiplier.h"
#include "trade/trade_models.h"

namespace kestrava {

// None while the leg has no entry premium; an entry premium of 0 gives 0.
std::optional<double> option_leg_entry_cash_effect(const trade::OptionLegRecord& leg);
// The sum over the legs; none as soon as one leg is unpriced; 0.0 for no legs.
std::optional<double> option_legs_entry_total(const trade::OptionLegList& legs);
// The greatest common divisor of the legs' contract counts (a count below 1 counts as 1); 1 for no
// legs.
int contracts_per_set(const trade::OptionLegList& legs);

// "$1,234.50"; a negative amount keeps its sign after the dollar: "$-1,234.50".
QString fmt_money(double value);
// "$250.00 debit", "$1,234.50 credit", "$0.00 even" below half a cent, "—" for none.
QString fmt_debit_credit(std::optional<double> value);

}  // namespace kestrava
