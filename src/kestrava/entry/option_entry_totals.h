#pragma once
// The entry debit or credit of the option legs being entered, per contract set and for the whole
// trade, as the three texts under the leg cards. Pure function.
#include <QString>

#include <vector>

#include "trade/trade_models.h"

namespace kestrava {

struct OptionEntryTotalsTexts {
    QString per_set;
    QString trade;
    QString hint;
};

// `option_mode` false: the neutral texts. Exit premiums never count.
OptionEntryTotalsTexts option_entry_totals(bool option_mode, const trade::OptionLegList& legs);

}  // namespace kestrava
