#pragma once
// The market data every subsystem reads: an interface over the Yahoo Finance quote service.
//
// Operations and the endpoint that serves each (HttpQuoteClient; paths relative to the service
// host, which KESTRAVA_QUOTE_BASE_URL replaces):
//
//   history          GET /v8/finance/chart/{symbol}?interval=..&range=.. | &period1=..&period2=..
//   fast_quote       GET /v7/finance/quote?symbols={symbol}                      (cookie + crumb)
//   company_info     GET /v10/finance/quoteSummary/{symbol}?modules=...          (cookie + crumb)
//                    merged with the fields of /v7/finance/quote (earningsTimestamp, ...)
//   option_expirations, option_chain
//                    GET /v7/finance/options/{symbol}[?date=<unix>]              (cookie + crumb)
//   earnings_dates, earnings_calendar
//                    GET /v10/finance/quoteSummary/{symbol}?modules=calendarEvents (cookie + crumb)
//
// The session cookie comes from the service's front page, the crumb from /v1/test/getcrumb; both
// are fetched once per process and renewed once when a request is answered with 401.
//
// Every operation blocks its caller, may be called from any thread, never throws, and reports a
// failure (transport error, time-out, HTTP error, malformed body, unknown symbol) as a Result
// without a value and with an error text. An answer that is valid but holds nothing (a range
// without trading days, a symbol without options) is a value that is empty, not a failure.
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace quote {

// A value or an error text; never both. An empty error text given to failure() is replaced by a
// generic one so that a failure always explains itself.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose

    static Result failure(std::string error)
    {
        Result r;
        r.error_ = error.empty() ? std::string("Quote service request failed.") : std::move(error);
        return r;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    const std::string& error() const { return error_; }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }

private:
    Result() = default;
    std::optional<T> value_;
    std::string error_;
};

// ---- price history -------------------------------------------------------------------------

// A request by range code (period) or by date range. Range codes are the service's own: "1d",
// "5d", "1mo", "3mo", "6mo", "1y", "2y", "5y", "10y", "ytd", "max"; "<N>d" for any other N means
// the last N calendar days. A date range takes precedence over the period: start is inclusive,
// end exclusive (start 2024-03-15, end 2024-03-16 gives at most the bar of 15 March), both read
// as calendar days of the exchange's own time zone.
struct HistoryRequest {
    std::string period = "1mo";
    std::string interval = "1d";  // "1m", "2m", "5m", "15m", "30m", "60m", "90m", "1h", "1d", "5d", "1wk", "1mo", "3mo"
    std::optional<QDate> start;
    std::optional<QDate> end;  // none: up to now
    bool include_pre_post = false;

    static HistoryRequest by_period(std::string period, std::string interval = "1d")
    {
        HistoryRequest r;
        r.period = std::move(period);
        r.interval = std::move(interval);
        return r;
    }
    static HistoryRequest by_range(QDate start, QDate end, std::string interval = "1d")
    {
        HistoryRequest r;
        r.start = start;
        r.end = end;
        r.interval = std::move(interval);
        return r;
    }
};

// One bar. Prices and volume are NaN where the service has no value.
struct PriceBar {
    QDateTime time;  // zone-aware: in the exchange's zone; daily and longer bars at 00:00 of their day
    double open;
    double high;
    double low;
    double close;
    double volume;
};

// A table of bars in time order (oldest first), indexed by time stamp, with the columns
// "Open", "High", "Low", "Close" and "Volume".
struct PriceHistory {
    std::string symbol;
    std::string currency;
    std::string interval;
    QTimeZone zone;  // the exchange's zone (meta.exchangeTimezoneName); UTC when unknown
    std::vector<PriceBar> bars;

    bool empty() const { return bars.empty(); }
    std::size_t size() const { return bars.size(); }
    std::vector<QDateTime> index() const;
    // True for "Open", "High", "Low", "Close", "Volume".
    static bool has_column(std::string_view name);
    // The named column in row order; empty for an unknown name.
    std::vector<double> column(std::string_view name) const;
    std::vector<double> closes() const { return column("Close"); }
};

// ---- quotes and company information ---------------------------------------------------------

// The quick quote of one symbol. The typed members are read from the service's fields; `fields`
// keeps every field the service sent under its own name (regularMarketPrice, shortName, ...) plus
// "lastPrice" and "previousClose".
struct FastQuote {
    std::string symbol;
    std::optional<double> last_price;      // regularMarketPrice
    std::optional<double> previous_close;  // regularMarketPreviousClose
    std::optional<double> open;            // regularMarketOpen
    std::optional<double> day_high;        // regularMarketDayHigh
    std::optional<double> day_low;         // regularMarketDayLow
    std::optional<double> volume;          // regularMarketVolume
    std::string currency;
    std::string short_name;
    std::string long_name;
    std::string exchange;
    std::string quote_type;
    std::string timezone;  // exchangeTimezoneName
    Json fields = Json::object();

    // By-name accessor: the field's value or null. Also answers the snake-case aliases
    // "last_price", "previous_close", "open", "day_high", "day_low", "currency".
    Json get(std::string_view key) const;
};

// ---- options -------------------------------------------------------------------------------

struct OptionExpirations {
    std::vector<std::string> dates;                     // "YYYY-MM-DD" (UTC date of the epoch), ascending
    std::map<std::string, std::int64_t> epoch_by_date;  // back to the service's epoch seconds
    // Entries of the service's own list, repeated and unreadable ones included (0: not known).
    std::size_t listed_count = 0;
    bool empty() const { return dates.empty(); }
};

// One contract row. A cell the service did not send is absent.
struct OptionRow {
    std::string contract_symbol;
    std::optional<double> strike;
    std::optional<double> last_price;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> change;
    std::optional<double> percent_change;
    std::optional<double> volume;
    std::optional<double> open_interest;
    std::optional<double> implied_volatility;
    std::optional<bool> in_the_money;
    std::optional<QDateTime> last_trade_date;  // UTC
    std::string contract_size;
    std::string currency;

    // The row as a mapping under the service's column names (contractSymbol, strike, lastPrice,
    // bid, ask, change, percentChange, volume, openInterest, impliedVolatility, inTheMoney,
    // lastTradeDate (ISO text), contractSize, currency); an absent cell is null.
    Json to_json() const;
};

struct OptionChain {
    std::string expiration;  // "YYYY-MM-DD" as asked
    std::vector<OptionRow> calls;
    std::vector<OptionRow> puts;
    Json underlying = Json::object();  // the service's quote of the underlying
};

// ---- earnings ------------------------------------------------------------------------------

struct EarningsDateRow {
    QDateTime when;  // the event's instant, in the exchange's zone (America/New_York)
    std::optional<double> eps_estimate;
    std::optional<double> reported_eps;
    std::optional<double> surprise_pct;
};

// Earnings events, newest first, at most `limit` rows.
struct EarningsDates {
    std::vector<EarningsDateRow> rows;
    bool empty() const { return rows.empty(); }
};

// ---- the interface -------------------------------------------------------------------------

// The calls of the service. Each is pure, so that this class is the one list of them and every
// client answers every call: a call added here fails the build of each client that does not
// answer it, ForwardingQuoteClient and PartialQuoteClient below included (quote_client.cpp checks
// those two at once, since they are only ever derived from). No call takes a deadline: a caller
// that needs one opens a net::RequestScope on its thread, and every request of the calls it makes
// there ends by then.
class QuoteClient {
public:
    virtual ~QuoteClient() = default;

    // Bars of one symbol. An unknown symbol is a failure; a range without bars an empty table.
    virtual Result<PriceHistory> history(const std::string& symbol, const HistoryRequest& request) = 0;

    // Quick quote fields. A symbol the service does not list is a failure.
    virtual Result<FastQuote> fast_quote(const std::string& symbol) = 0;

    // Company information: one flat mapping of the service's keys (longName, shortName,
    // displayName, currentPrice, regularMarketPrice, previousClose, recommendationKey,
    // recommendationMean, fiftyDayAverage, twoHundredDayAverage, earningsTimestamp,
    // earningsTimestampStart, earningsTimestampEnd, sector, industry, longBusinessSummary, ...).
    // Numbers are plain numbers (the service's {"raw": ..} wrappers are unwrapped); the day's
    // changes (regularMarketChangePercent, pre-/postMarketChangePercent) are in percent units.
    virtual Result<Json> company_info(const std::string& symbol) = 0;

    // Listed option expirations. A symbol without options gives an empty list.
    virtual Result<OptionExpirations> option_expirations(const std::string& symbol) = 0;

    // The chain of one expiration given as "YYYY-MM-DD". An expiration the service does not list
    // is a failure ("Expiration ... cannot be found").
    virtual Result<OptionChain> option_chain(const std::string& symbol, const std::string& expiration) = 0;

    // Earnings events (upcoming dates and the last call), newest first.
    virtual Result<EarningsDates> earnings_dates(const std::string& symbol, int limit = 12) = 0;

    // The event calendar as a mapping, keys in this order when the service has them:
    // "Dividend Date", "Ex-Dividend Date" (text "YYYY-MM-DD"), "Earnings Date" (list of
    // "YYYY-MM-DD"), "Earnings High", "Earnings Low", "Earnings Average", "Revenue High",
    // "Revenue Low", "Revenue Average" (numbers). Dates are UTC calendar dates. A symbol
    // without events gives an empty mapping.
    virtual Result<Json> earnings_calendar(const std::string& symbol) = 0;
};

// A client that serves a few calls (a test's or a bench's stand-in): it overrides those alone,
// and every other call answers a failure saying that this client does not serve it. Answering an
// empty value instead would read as "the service has nothing" where nothing was asked.
class PartialQuoteClient : public QuoteClient {
public:
    Result<PriceHistory> history(const std::string& /*symbol*/, const HistoryRequest& /*request*/) override
    {
        return not_supported<PriceHistory>("history");
    }
    Result<FastQuote> fast_quote(const std::string& /*symbol*/) override
    {
        return not_supported<FastQuote>("fast_quote");
    }
    Result<Json> company_info(const std::string& /*symbol*/) override { return not_supported<Json>("company_info"); }
    Result<OptionExpirations> option_expirations(const std::string& /*symbol*/) override
    {
        return not_supported<OptionExpirations>("option_expirations");
    }
    Result<OptionChain> option_chain(const std::string& /*symbol*/, const std::string& /*expiration*/) override
    {
        return not_supported<OptionChain>("option_chain");
    }
    Result<EarningsDates> earnings_dates(const std::string& /*symbol*/, int /*limit*/ = 12) override
    {
        return not_supported<EarningsDates>("earnings_dates");
    }
    Result<Json> earnings_calendar(const std::string& /*symbol*/) override
    {
        return not_supported<Json>("earnings_calendar");
    }

protected:
    // The answer of a call this client does not serve.
    template <typename T>
    static Result<T> not_supported(std::string_view call)
    {
        return Result<T>::failure("The quote call " + std::string(call) + " is not supported by this client.");
    }
};

// A client that passes every call on to another. A decorator derives from it, says in pass_on()
// how a call reaches the client it wraps, and overrides only the calls it changes. It has no
// answer of its own to fall back on: a call of QuoteClient not passed on here leaves it abstract
// and fails the build, where a default would have made every decorator answer "not supported".
class ForwardingQuoteClient : public QuoteClient {
public:
    Result<PriceHistory> history(const std::string& symbol, const HistoryRequest& request) override
    {
        return forward<PriceHistory>([&](QuoteClient& c) { return c.history(symbol, request); });
    }
    Result<FastQuote> fast_quote(const std::string& symbol) override
    {
        return forward<FastQuote>([&](QuoteClient& c) { return c.fast_quote(symbol); });
    }
    Result<Json> company_info(const std::string& symbol) override
    {
        return forward<Json>([&](QuoteClient& c) { return c.company_info(symbol); });
    }
    Result<OptionExpirations> option_expirations(const std::string& symbol) override
    {
        return forward<OptionExpirations>([&](QuoteClient& c) { return c.option_expirations(symbol); });
    }
    Result<OptionChain> option_chain(const std::string& symbol, const std::string& expiration) override
    {
        return forward<OptionChain>([&](QuoteClient& c) { return c.option_chain(symbol, expiration); });
    }
    Result<EarningsDates> earnings_dates(const std::string& symbol, int limit = 12) override
    {
        return forward<EarningsDates>([&](QuoteClient& c) { return c.earnings_dates(symbol, limit); });
    }
    Result<Json> earnings_calendar(const std::string& symbol) override
    {
        return forward<Json>([&](QuoteClient& c) { return c.earnings_calendar(symbol); });
    }

protected:
    // Makes `call` on the wrapped client, or does not make it when there is none. A decorator that
    // treats every call alike (opens a scope around it) does so here.
    virtual void pass_on(const std::function<void(QuoteClient&)>& call) = 0;

    // `ask`'s answer, asked through pass_on().
    template <typename T, typename Ask>
    Result<T> forward(Ask&& ask)
    {
        std::optional<Result<T>> answer;
        pass_on([&](QuoteClient& inner) { answer.emplace(ask(inner)); });
        if (!answer) {
            return Result<T>::failure("No quote service client is set up.");
        }
        return std::move(*answer);
    }
};

// The client in use by the whole process. Until set_default_client() is called this is an
// HttpQuoteClient with default options, made on first use. Thread-safe.
std::shared_ptr<QuoteClient> default_client();
// Replaces the client in use (tests install a fake); nullptr restores the real client.
void set_default_client(std::shared_ptr<QuoteClient> client);

}  // namespace quote
