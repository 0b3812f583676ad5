#pragma once
// An in-memory quote service for the benches: daily closes of 100.0 on every weekday for any
// symbol, so that a settlement pass prices its legs without the network. Everything else answers
// a failure. The delayed one answers after a while, as over the network, for the windows whose
// market panels and live refreshes fetch while they open.
#include "quote/quote_client.h"

#include <QThread>
#include <QTimeZone>

namespace kestrava::bench {

class BenchQuoteClient : public quote::QuoteClient {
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
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override
    {
        return failure<quote::FastQuote>(symbol);
    }
    quote::Result<Json> company_info(const std::string& symbol) override { return failure<Json>(symbol); }
    quote::Result<quote::OptionExpirations> option_expirations(const std::string& symbol) override
    {
        return failure<quote::OptionExpirations>(symbol);
    }
    quote::Result<quote::OptionChain> option_chain(const std::string& symbol, const std::string&) override
    {
        return failure<quote::OptionChain>(symbol);
    }
    quote::Result<quote::EarningsDates> earnings_dates(const std::string& symbol, int) override
    {
        return failure<quote::EarningsDates>(symbol);
    }
    quote::Result<Json> earnings_calendar(const std::string& symbol) override { return failure<Json>(symbol); }

private:
    template <typename T>
    static quote::Result<T> failure(const std::string& symbol)
    {
        return quote::Result<T>::failure("No data found for " + symbol + ".");
    }
};

// The bench quote service answering after `delay_ms`, as over the network.
class DelayedQuoteClient : public BenchQuoteClient {
public:
    explicit DelayedQuoteClient(int delay_ms) : delay_ms_(delay_ms) {}
    quote::Result<quote::PriceHistory> history(const std::string& symbol, const quote::HistoryRequest& request) override
    {
        QThread::msleep(static_cast<unsigned long>(delay_ms_));
        return BenchQuoteClient::history(symbol, request);
    }
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override
    {
        QThread::msleep(static_cast<unsigned long>(delay_ms_));
        return BenchQuoteClient::fast_quote(symbol);
    }
    quote::Result<Json> company_info(const std::string& symbol) override
    {
        QThread::msleep(static_cast<unsigned long>(delay_ms_));
        return BenchQuoteClient::company_info(symbol);
    }

private:
    int delay_ms_;
};

}  // namespace kestrava::bench
