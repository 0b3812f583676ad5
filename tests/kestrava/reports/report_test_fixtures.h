#pragma once
// Small trade builders for the report, export, backup and import tests.
#include <exception>
#include <vector>

#include <QString>

#include "base/json.h"
#include "kestrava/reports/report_data.h"
#include "trade/trade_models.h"

namespace report_fixtures {

inline trade::TradeRecord journal_trade(const Json& fields)
{
    return trade::TradeRecord::from_dict(fields);
}

// A closed long stock trade of one share whose realized P/L is `pl` (entry 0, exit pl).
inline trade::TradeRecord closed_stock(double pl, const QString& symbol = QStringLiteral("AAA"),
                                       const QString& closed_at = QStringLiteral("2024-03-05T10:00:00Z"))
{
    return journal_trade({{"symbol", symbol.toStdString()},
                          {"status", "closed"},
                          {"asset_type", "stock"},
                          {"opened_at", "2024-01-02T15:00:00Z"},
                          {"closed_at", closed_at.toStdString()},
                          {"stock_quantity", 1.0},
                          {"stock_entry_price", 0.0},
                          {"stock_exit_price", pl}});
}

// An active long stock trade of one share whose open P/L is `pl` (entry 0, spot pl).
inline trade::TradeRecord open_stock(double pl, const QString& symbol = QStringLiteral("OPN"),
                                     const QString& status = QStringLiteral("active"))
{
    return journal_trade({{"symbol", symbol.toStdString()},
                          {"status", status.toStdString()},
                          {"asset_type", "stock"},
                          {"opened_at", "2024-02-01T15:00:00Z"},
                          {"stock_quantity", 1.0},
                          {"stock_entry_price", 0.0},
                          {"live_snapshot", {{"spot_price", pl}}}});
}

// What `fn` threw, or nothing when it threw nothing.
template <typename Fn>
QString error_text(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The report of `trades` in its JSON form, as the summary CSV reads it.
inline Json report_json(const std::vector<trade::TradeRecord>& trades)
{
    return kestrava::build_report_data(trades).to_json();
}

}  // namespace report_fixtures
