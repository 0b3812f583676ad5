#pragma once
// In-memory QuoteClient for unit tests: answers from data the test sets, records every call, and
// fails where the test says so. Thread-safe. Include as "support/fake_quote_client.h".
//
//   auto fake = std::make_shared<test_support::FakeQuoteClient>();
//   fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2024, 3, 15), closes));
//   fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 171.2, 170.0, "Apple Inc."));
//   test_support::ScopedDefaultQuoteClient scope(fake);   // quote::default_client() is the fake
//
// A symbol without data answers a failure "No data found for <symbol>." (the service's answer to an
// unknown symbol), except option_expirations (empty list), earnings_dates (empty table) and
// earnings_calendar (empty mapping). A test that holds, slows or watches calls does so in the
// fake's before-answer hook (a CallGate holds them like a network that has not answered yet)
// rather than in a client of its own.
#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quote/quote_client.h"

namespace test_support {

class FakeQuoteClient : public quote::QuoteClient {
public:
    // The operations, for set_failure and the call log.
    enum class Op { History, FastQuote, CompanyInfo, Expirations, OptionChain, EarningsDates, EarningsCalendar };

    struct Call {
        Op op;
        std::string symbol;
        quote::HistoryRequest request;  // History only
        std::string expiration;         // OptionChain only
        int limit = 0;                  // EarningsDates only
    };

    // History: the stored table, filtered to [start, end) by the bars' own calendar dates when the
    // request has a date range, else to the last N calendar days for "<N>d" periods (N > 1, counted
    // back from the last bar), else whole. A handler, when set, answers instead.
    void set_history(const std::string& symbol, quote::PriceHistory history);
    void set_history_for_interval(const std::string& symbol, const std::string& interval, quote::PriceHistory history);
    using HistoryHandler =
        std::function<quote::Result<quote::PriceHistory>(const std::string&, const quote::HistoryRequest&)>;
    void set_history_handler(HistoryHandler handler);

    void set_fast_quote(const std::string& symbol, quote::FastQuote q);
    void set_company_info(const std::string& symbol, Json info);
    void set_expirations(const std::string& symbol, std::vector<std::string> dates);
    void set_option_chain(const std::string& symbol, const std::string& expiration, quote::OptionChain chain);
    void set_earnings_dates(const std::string& symbol, quote::EarningsDates dates);
    void set_earnings_calendar(const std::string& symbol, Json calendar);

    // Runs before each call is recorded and answered, on the calling thread and outside the fake's
    // lock, so that it may hold one call while others go on. Null: none.
    using BeforeAnswer = std::function<void(const Call&)>;
    void set_before_answer(BeforeAnswer hook);

    // Makes `op` fail for `symbol` ("*" for every symbol) with `error`.
    void set_failure(Op op, const std::string& symbol, std::string error);
    void clear_failures();

    std::vector<Call> calls() const;
    int call_count(Op op) const;
    void clear_calls();

    quote::Result<quote::PriceHistory> history(const std::string& symbol,
                                               const quote::HistoryRequest& request) override;
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override;
    quote::Result<Json> company_info(const std::string& symbol) override;
    quote::Result<quote::OptionExpirations> option_expirations(const std::string& symbol) override;
    quote::Result<quote::OptionChain> option_chain(const std::string& symbol, const std::string& expiration) override;
    quote::Result<quote::EarningsDates> earnings_dates(const std::string& symbol, int limit = 12) override;
    quote::Result<Json> earnings_calendar(const std::string& symbol) override;

private:
    const std::string* failure_for(Op op, const std::string& symbol) const;  // caller holds mutex_
    // Runs the before-answer hook and records `call`: the failure set for it, if any.
    std::optional<std::string> admit(Call call);

    mutable std::mutex mutex_;
    std::map<std::string, quote::PriceHistory> histories_;
    std::map<std::pair<std::string, std::string>, quote::PriceHistory> interval_histories_;
    HistoryHandler history_handler_;
    BeforeAnswer before_answer_;
    std::map<std::string, quote::FastQuote> quotes_;
    std::map<std::string, Json> infos_;
    std::map<std::string, std::vector<std::string>> expirations_;
    std::map<std::pair<std::string, std::string>, quote::OptionChain> chains_;
    std::map<std::string, quote::EarningsDates> earnings_;
    std::map<std::string, Json> calendars_;
    std::map<std::pair<Op, std::string>, std::string> failures_;
    std::vector<Call> calls_;
};

// Holds every call that passes it until release(), ten seconds at most, like a network that has
// not answered yet. Thread-safe; a before-answer hook keeps it alive by holding it shared:
//   auto gate = std::make_shared<test_support::CallGate>();
//   fake->set_before_answer([gate](const FakeQuoteClient::Call& call) { gate->pass(); });
class CallGate {
public:
    void pass();
    void release() { open_ = true; }
    int waiting() const { return waiting_.load(); }  // calls held now

private:
    std::atomic<bool> open_{false};
    std::atomic<int> waiting_{0};
};

// Installs a client as quote::default_client() for the lifetime of the scope, then restores the
// one that was in use. Settlement's memory of failed searches is cleared on the way in and out.
class ScopedDefaultQuoteClient {
public:
    explicit ScopedDefaultQuoteClient(std::shared_ptr<quote::QuoteClient> client);
    ~ScopedDefaultQuoteClient();
    ScopedDefaultQuoteClient(const ScopedDefaultQuoteClient&) = delete;
    ScopedDefaultQuoteClient& operator=(const ScopedDefaultQuoteClient&) = delete;

private:
    std::shared_ptr<quote::QuoteClient> previous_;
};

// The client's calls as short texts in call order: "history SPY 1y 1d", "fast_quote SPY",
// "company_info SPY", "option_expirations SPY", "option_chain SPY 2024-03-15",
// "earnings_dates SPY 12", "earnings_calendar SPY".
std::vector<std::string> call_texts(const FakeQuoteClient& client);

// Daily bars ending on `last_day`, one per weekday (Saturdays and Sundays skipped) going back,
// at 00:00 in `zone_id`; open/high/low derived from the close, volume 1,000,000.
quote::PriceHistory make_daily_history(const std::string& symbol, QDate last_day, const std::vector<double>& closes,
                                       const QByteArray& zone_id = "America/New_York");
// Intraday bars of one session starting at `first` (zone-aware), `minutes` apart.
quote::PriceHistory make_intraday_history(const std::string& symbol, const QDateTime& first, int minutes,
                                          const std::vector<double>& closes);
quote::FastQuote make_fast_quote(const std::string& symbol, std::optional<double> last_price,
                                 std::optional<double> previous_close = std::nullopt,
                                 const std::string& short_name = {});
quote::OptionRow make_option_row(const std::string& contract_symbol, double strike, double bid, double ask,
                                 double last_price);

}  // namespace test_support
