#pragma once
// Lifecycle status of a generic option trade (option_trade_model.h). The stored text of each
// member is its upper-case name; the journal's own lower-case statuses are a different thing.
#include "base/json.h"

#include <QString>
#include <QStringList>

namespace trade {

enum class TradeStatus {
    ACTIVE,
    PENDING,
    WATCHING,
    SIMULATE,
    PAPER,
    PAPER_CLOSED,
    COMPLETED,
    HISTORICAL,
};

// The stored text ("PAPER_CLOSED").
QString status_value(TradeStatus status);
// The stored text with blanks for underscores, title-cased ("Paper Closed").
QString status_label(TradeStatus status);

// The member whose stored text equals `value`, else the one matching its upper-case form (no
// trimming: " ACTIVE" does not match); anything else, non-texts included, gives SIMULATE.
TradeStatus status_from_value(const QString& value);
TradeStatus status_from_value(const Json& value);
inline TradeStatus status_from_value(TradeStatus status)
{
    return status;
}

// Every stored text in declaration order; a fresh list each call.
QStringList all_status_values();

}  // namespace trade
