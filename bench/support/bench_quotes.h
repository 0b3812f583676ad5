#pragma once
// An in-memory quote service for the benches: daily closes of 100.0 on every weekday for any
// symbol, so that a settlement pass prices its legs without the network. A range asked by period
// finds nothing, and every other call answers the interface's failure.
#include "quote/quote_client.h"

#include <QTimeZone>

namespace kestrava::bench {

class BenchQuoteClient : public quote::PartialQuoteClient {
public:
    quote::Result<quote::PriceHistory> history(const std::string& symbol, const quote::HistoryRequest& request) override
    {
        quote::PriceHistory h;
        h.symbol = symbol;
        h.currency = "USD";
        h.interval = request.interval;
        h.zone = QTimeZone("America/New_York");
        if (!request.start || !request.end) {
            return quote::Result<quote::PriceHistory>::failure("No data found for " + symbol + ".");
        }
        for (QDate day = *request.start; day < *request.end; day = day.addDays(1)) {
            if (day.dayOfWeek() <= 5) {
                h.bars.push_back({QDateTime(day, QTime(0, 0), h.zone), 100.0, 100.0, 100.0, 100.0, 1e6});
            }
        }
        return h;
    }
};

}  // namespace kestrava::bench
