#pragma once
// The trade audit: every record that is incomplete or inconsistent, one issue per finding.
#include <memory>
#include <vector>

#include <QDate>
#include <QString>

#include "base/json.h"
#include "trade/trade_models.h"

namespace kestrava {

// One audit issue: category, severity, trade_id, symbol, message (all texts, in this order).
Json audit_issue(const QString& category, const QString& severity, const QString& trade_id, const QString& symbol,
                 const QString& message);

// Issues trade by trade in the given order, each trade's checks in their fixed order. A leg of an
// open trade whose expiration day lies before `today` (default: the local date) is still open
// only when settlement found no close for it (no history for the symbol); it is listed.
std::vector<Json> audit_trades(const std::vector<trade::TradeRecord>& trades,
                               const QDate& today = QDate::currentDate());
// The same over the records a store lends (TradeStore::load_shared_trades), without copying them.
std::vector<Json> audit_shared_trades(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades,
                                      const QDate& today = QDate::currentDate());

}  // namespace kestrava
