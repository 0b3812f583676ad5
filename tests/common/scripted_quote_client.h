/*
 * Serves quote requests from maps that a test fills by symbol before use. Each override first logs
 * its call and then returns the scripted entry or a failed Result, so failed calls are in the log
 * too. The mutex guards only the log: the maps and the failure flag must be set before another
 * thread starts calling.
 */
#pragma once
// A small in-memory QuoteClient for the market snapshot and earnings tests: canned answers per
// symbol and a log of the calls made.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quote/quote_client.h"

// Quick quotes, option expirations and option chains have no map behind them, so those calls
// always fail and only leave a log entry.
class ScriptedQuoteClient : public quote::QuoteClient {
public:
    // One history per symbol, returned whatever period or interval is asked for.
    std::map<std::string, quote::PriceHistory> histories;
    std::map<std::string, quote::EarningsDates> earnings;
    std::map<std::string, Json> calendars;
    std::map<std::string, Json> infos;
    // When set, earnings_dates fails even for symbols that have an entry, while earnings_calendar
    // still answers.
    bool fail_earnings_dates = false;

    // Returns a copy taken under the lock, so a test can inspect it while other threads go on
    // calling.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    quote::Result<quote::PriceHistory> history(const std::string& symbol, const quote::HistoryRequest& request) override
    {
        // A request for QQQ with period 1y and interval 1d is logged as "history QQQ 1y 1d". Tests
        // that compare log entries depend on this exact layout.
        record("history " + symbol + " " + request.period + " " + request.interval);
        auto it = histories.find(symbol);
        if (it == histories.end()) {
            return quote::Result<quote::PriceHistory>::failure("No data found, symbol may be delisted");
        }
        return it->second;
    }
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override
    {
        record("fast_quote " + symbol);
        return quote::Result<quote::FastQuote>::failure("not scripted");
    }
    quote::Result<Json> company_info(const std::string& symbol) override
    {
        record("company_info " + symbol);
        auto it = infos.find(symbol);
        return it == infos.end() ? quote::Result<Json>::failure("not scripted") : quote::Result<Json>(it->second);
    }
    quote::Result<quote::OptionExpirations> option_expirations(const std::string& symbol) override
    {
        record("option_expirations " + symbol);
        return quote::Result<quote::OptionExpirations>::failure("not scripted");
    }
    // The second argument is neither used nor logged, so the log cannot tell two requests for the
    // same symbol apart.
    quote::Result<quote::OptionChain> option_chain(const std::string& symbol, const std::string&) override
    {
        record("option_chain " + symbol);
        return quote::Result<quote::OptionChain>::failure("not scripted");
    }
    quote::Result<quote::EarningsDates> earnings_dates(const std::string& symbol, int limit) override
    {
        // The limit is only logged. The scripted dates come back whole, even if there are more of
        // them than asked for.
        record("earnings_dates " + symbol + " " + std::to_string(limit));
        auto it = earnings.find(symbol);
        if (fail_earnings_dates || it == earnings.end()) {
            return quote::Result<quote::EarningsDates>::failure("not scripted");
        }
        return it->second;
    }
    quote::Result<Json> earnings_calendar(const std::string& symbol) override
    {
        record("earnings_calendar " + symbol);
        auto it = calendars.find(symbol);
        return it == calendars.end() ? quote::Result<Json>::failure("not scripted") : quote::Result<Json>(it->second);
    }

    // Daily bars at 00:00 New York time on consecutive weekdays ending on `last_day`.
    static quote::PriceHistory daily_history(const std::string& symbol, const std::vector<double>& closes,
                                             QDate last_day = QDate(2025, 1, 31))
    {
        quote::PriceHistory h;
        h.symbol = symbol;
        h.interval = "1d";
        h.zone = QTimeZone("America/New_York");
        std::vector<QDate> days;
        QDate d = last_day;
        // Walks back from last_day, so the days are collected newest first.
        while (days.size() < closes.size()) {
            // Qt numbers Monday as 1 and Sunday as 7. A last_day on a weekend therefore puts the
            // last bar on the Friday before. Holidays are not skipped.
            if (d.dayOfWeek() <= 5) {
                days.push_back(d);
            }
            d = d.addDays(-1);
        }
        for (size_t i = 0; i < closes.size(); ++i) {
            // Closes run oldest first and days newest first, so the index is mirrored. With three
            // closes ending on Friday 2025-01-31, closes[0] takes days[2], which is the 29th.
            const QDate day = days[closes.size() - 1 - i];
            h.bars.push_back({QDateTime(day, QTime(0, 0), h.zone), closes[i], closes[i], closes[i], closes[i], 1000.0});
        }
        return h;
    }

private:
    void record(std::string call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};
