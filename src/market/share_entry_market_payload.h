#pragma once
// One Market View fetch of a ticker: a year of daily bars condensed into the market snapshot,
// today's 5-minute closes, the last seven daily closes, the company's short name and the spot
// price. Blocking (two history requests, the quick quote and, when that has no name, the company
// information); any thread may call it.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "base/json.h"

namespace quote {
class QuoteClient;
}

namespace market {

struct ShareEntryMarketPayload {
    QString symbol;  // trimmed, upper-cased; empty only for an empty request
    QString company_name;
    Json snapshot = Json::object();  // {"symbol": ...} alone when the daily bars are unusable
    std::vector<QDateTime> intraday_xs;
    std::vector<double> intraday_close;
    std::vector<QDateTime> daily7_xs;
    std::vector<double> daily7_close;
    // The last 5-minute close that is a number, else the last such daily close, else none.
    std::optional<double> spot;
};

inline constexpr int SHARE_ENTRY_DAILY7_BARS = 7;

// Throws std::runtime_error with the client's text when either history request fails; a blank
// symbol makes no request and gives the empty payload. `client` none: the process-wide client.
ShareEntryMarketPayload fetch_share_entry_market_payload(const QString& symbol, quote::QuoteClient* client = nullptr);

}  // namespace market
