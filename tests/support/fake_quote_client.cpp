/*
 * Answers quote requests from data that tests store by symbol, without a network. Each request
 * first goes through admit(), which runs the test's hook, records the call and looks for a planned
 * failure; after that the stored data is looked up. Stored data, failures and recorded calls are
 * shared under mutex_, while hooks and handlers run outside it. The rest holds a gate for blocking
 * calls, a scope that swaps the default client, and builders for sample histories, quotes and
 * option rows.
 */
#include "support/fake_quote_client.h"

#include "trade/settlement_memory.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace test_support {

using quote::Result;

namespace {

std::string no_data(const std::string& symbol)
{
    return "No data found for " + symbol + ".";
}

// "<N>d" with N > 1 gives N; anything else 0 (no trimming).
int period_days(const std::string& period)
{
    // Zero tells filtered() to apply no cut, so "1d", "1mo" and "max" give the whole stored
    // history.
    if (period.size() < 2 || period.back() != 'd') {
        return 0;
    }
    try {
        std::size_t used = 0;
        const int n = std::stoi(period.substr(0, period.size() - 1), &used);
        // stoi stops at the first character it can't use, so the count of characters read is
        // compared too: "5xd" reads 5 but uses one character of two, and gives 0.
        return used == period.size() - 1 && n > 1 ? n : 0;
    } catch (...) {
        // stoi throws for text without a number, such as the "yt" of "ytd", and for numbers too
        // large for an int.
        return 0;
    }
}

// Cuts a stored history to what the request asks for. Dates take precedence over the period, and
// either date may be given alone. The stored history is left as it is.
quote::PriceHistory filtered(const quote::PriceHistory& all, const quote::HistoryRequest& request)
{
    quote::PriceHistory out = all;
    // The result carries the requested interval even when the stored bars were made for another
    // one; bars are not regrouped.
    out.interval = request.interval;
    out.bars.clear();
    if (request.start || request.end) {
        for (const auto& bar : all.bars) {
            const QDate d = bar.time.date();
            // The start day is included and the end day is not: from 2 June to 5 June keeps the
            // bars of 2, 3 and 4 June.
            if ((request.start && d < *request.start) || (request.end && d >= *request.end)) {
                continue;
            }
            out.bars.push_back(bar);
        }
        return out;
    }
    const int days = period_days(request.period);
    if (days == 0 || all.bars.empty()) {
        out.bars = all.bars;
        return out;
    }
    // The window counts calendar days back from the last stored bar, not bars and not from today.
    // With a last bar on Monday 9 June 2025, "5d" starts on Thursday 5 June and keeps three daily
    // bars. This relies on bars being stored oldest first.
    const QDate first = all.bars.back().time.date().addDays(-(days - 1));
    for (const auto& bar : all.bars) {
        if (bar.time.date() >= first) {
            out.bars.push_back(bar);
        }
    }
    return out;
}

}  // namespace

void FakeQuoteClient::set_history(const std::string& symbol, quote::PriceHistory history)
{
    std::lock_guard<std::mutex> lock(mutex_);
    histories_[symbol] = std::move(history);
}

void FakeQuoteClient::set_history_for_interval(const std::string& symbol, const std::string& interval,
                                               quote::PriceHistory history)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An entry for symbol and interval is preferred to the one set for the symbol alone.
    interval_histories_[{symbol, interval}] = std::move(history);
}

// While set, the handler answers history requests in place of the stored histories, though planned
// failures still come first. An empty handler brings the stored ones back.
void FakeQuoteClient::set_history_handler(HistoryHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    history_handler_ = std::move(handler);
}

void FakeQuoteClient::set_before_answer(BeforeAnswer hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    before_answer_ = std::move(hook);
}

void FakeQuoteClient::set_fast_quote(const std::string& symbol, quote::FastQuote q)
{
    std::lock_guard<std::mutex> lock(mutex_);
    quotes_[symbol] = std::move(q);
}

void FakeQuoteClient::set_company_info(const std::string& symbol, Json info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    infos_[symbol] = std::move(info);
}

void FakeQuoteClient::set_expirations(const std::string& symbol, std::vector<std::string> dates)
{
    std::lock_guard<std::mutex> lock(mutex_);
    expirations_[symbol] = std::move(dates);
}

void FakeQuoteClient::set_option_chain(const std::string& symbol, const std::string& expiration,
                                       quote::OptionChain chain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The key's expiration overwrites the chain's own, so the two can't disagree.
    chain.expiration = expiration;
    chains_[{symbol, expiration}] = std::move(chain);
}

void FakeQuoteClient::set_earnings_dates(const std::string& symbol, quote::EarningsDates dates)
{
    std::lock_guard<std::mutex> lock(mutex_);
    earnings_[symbol] = std::move(dates);
}

void FakeQuoteClient::set_earnings_calendar(const std::string& symbol, Json calendar)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calendars_[symbol] = std::move(calendar);
}

// The symbol "*" makes the operation fail for symbols that have no entry of their own. An empty
// error gets a default text, so the failure still carries a message.
void FakeQuoteClient::set_failure(Op op, const std::string& symbol, std::string error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[{op, symbol}] = error.empty() ? std::string("Simulated quote failure.") : std::move(error);
}

void FakeQuoteClient::clear_failures()
{
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.clear();
}

std::vector<FakeQuoteClient::Call> FakeQuoteClient::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

int FakeQuoteClient::call_count(Op op) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [op](const Call& c) { return c.op == op; }));
}

void FakeQuoteClient::clear_calls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// The caller must hold mutex_: the map is read without locking here, and the returned pointer
// leads into it. A symbol's own entry wins over "*".
const std::string* FakeQuoteClient::failure_for(Op op, const std::string& symbol) const
{
    auto it = failures_.find({op, symbol});
    if (it == failures_.end()) {
        it = failures_.find({op, "*"});
    }
    return it == failures_.end() ? nullptr : &it->second;
}

// The common gate for requests: returns the error text if the call is to fail, or nothing if it
// may go on to the stored data.
std::optional<std::string> FakeQuoteClient::admit(Call call)
{
    BeforeAnswer hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The hook is copied and run without the lock, so it may block, or call this client's
        // setters, without a deadlock. As it runs before the failure lookup, a failure it sets
        // applies to this same call.
        hook = before_answer_;
    }
    if (hook) {
        hook(call);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The lookup comes before the move below, which may empty call.symbol. The pointer stays valid
    // because it leads into failures_ and the lock is still held.
    const std::string* failure = failure_for(call.op, call.symbol);
    // Failing calls are recorded too, but a call still held in the hook is not counted yet.
    calls_.push_back(std::move(call));
    return failure ? std::optional<std::string>(*failure) : std::nullopt;
}

Result<quote::PriceHistory> FakeQuoteClient::history(const std::string& symbol, const quote::HistoryRequest& request)
{
    if (const auto f = admit({Op::History, symbol, request, {}, 0})) {
        return Result<quote::PriceHistory>::failure(*f);
    }
    HistoryHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so that it runs unlocked and may use the client itself.
        handler = history_handler_;
    }
    if (handler) {
        return handler(symbol, request);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The exact interval is tried first, then the symbol's general history; with neither, the
    // request fails.
    if (auto it = interval_histories_.find({symbol, request.interval}); it != interval_histories_.end()) {
        return filtered(it->second, request);
    }
    if (auto it = histories_.find(symbol); it != histories_.end()) {
        return filtered(it->second, request);
    }
    return Result<quote::PriceHistory>::failure(no_data(symbol));
}

Result<quote::FastQuote> FakeQuoteClient::fast_quote(const std::string& symbol)
{
    if (const auto f = admit({Op::FastQuote, symbol, {}, {}, 0})) {
        return Result<quote::FastQuote>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = quotes_.find(symbol); it != quotes_.end()) {
        return it->second;
    }
    return Result<quote::FastQuote>::failure(no_data(symbol));
}

Result<Json> FakeQuoteClient::company_info(const std::string& symbol)
{
    if (const auto f = admit({Op::CompanyInfo, symbol, {}, {}, 0})) {
        return Result<Json>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = infos_.find(symbol); it != infos_.end()) {
        return it->second;
    }
    return Result<Json>::failure(no_data(symbol));
}

// An unknown symbol succeeds with an empty list here, unlike fast_quote() or company_info(), which
// fail.
Result<quote::OptionExpirations> FakeQuoteClient::option_expirations(const std::string& symbol)
{
    if (const auto f = admit({Op::Expirations, symbol, {}, {}, 0})) {
        return Result<quote::OptionExpirations>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    quote::OptionExpirations out;
    if (auto it = expirations_.find(symbol); it != expirations_.end()) {
        out.dates = it->second;
        for (const auto& text : out.dates) {
            const QDate d = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
            // Text that isn't an ISO date stays in the list but gets no epoch entry.
            if (d.isValid()) {
                // The epoch is midnight UTC of that day: "1970-01-02" gives 86400.
                out.epoch_by_date[text] = QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
            }
        }
    }
    return out;
}

Result<quote::OptionChain> FakeQuoteClient::option_chain(const std::string& symbol, const std::string& expiration)
{
    if (const auto f = admit({Op::OptionChain, symbol, {}, expiration, 0})) {
        return Result<quote::OptionChain>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = chains_.find({symbol, expiration}); it != chains_.end()) {
        return it->second;
    }
    return Result<quote::OptionChain>::failure("Expiration " + expiration + " cannot be found for " + symbol + ".");
}

Result<quote::EarningsDates> FakeQuoteClient::earnings_dates(const std::string& symbol, int limit)
{
    if (const auto f = admit({Op::EarningsDates, symbol, {}, {}, limit})) {
        return Result<quote::EarningsDates>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    quote::EarningsDates out;
    if (auto it = earnings_.find(symbol); it != earnings_.end()) {
        out = it->second;
        // A limit of 2 keeps the first two rows and 0 keeps none; a negative limit keeps them all.
        // An unknown symbol succeeds without rows.
        if (limit >= 0 && out.rows.size() > static_cast<std::size_t>(limit)) {
            out.rows.resize(static_cast<std::size_t>(limit));
        }
    }
    return out;
}

Result<Json> FakeQuoteClient::earnings_calendar(const std::string& symbol)
{
    if (const auto f = admit({Op::EarningsCalendar, symbol, {}, {}, 0})) {
        return Result<Json>::failure(*f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = calendars_.find(symbol); it != calendars_.end()) {
        return it->second;
    }
    // No stored calendar is an empty object and not a failure.
    return Json::object();
}

// Blocks the calling thread until the gate opens, with waiting_ counting the threads held. It
// gives up after 2000 sleeps of 5 ms, at least 10 seconds, so a test that forgets to open the gate
// doesn't hang for good.
void CallGate::pass()
{
    ++waiting_;
    for (int i = 0; i < 2000 && !open_.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    --waiting_;
}

// The old client is saved in the initializer list, before the new one is installed. Nested scopes
// must end in reverse order for the right client to come back.
ScopedDefaultQuoteClient::ScopedDefaultQuoteClient(std::shared_ptr<quote::QuoteClient> client)
    : previous_(quote::default_client())
{
    // Failed settlement searches remembered against another client say nothing about this one.
    trade::SettlementFailureMemory::instance().clear();
    quote::set_default_client(std::move(client));
}

ScopedDefaultQuoteClient::~ScopedDefaultQuoteClient()
{
    quote::set_default_client(previous_);
    // Cleared again so that failures met with this scope's client don't carry over to the restored
    // one.
    trade::SettlementFailureMemory::instance().clear();
}

// Turns the recorded calls into one text each, in recorded order, for easy comparison: "history
// ABC 5d 1d". Start and end dates of a history request don't show in it.
std::vector<std::string> call_texts(const FakeQuoteClient& client)
{
    using Op = FakeQuoteClient::Op;
    std::vector<std::string> out;
    for (const auto& call : client.calls()) {
        switch (call.op) {
        case Op::History:
            out.push_back("history " + call.symbol + " " + call.request.period + " " + call.request.interval);
            break;
        case Op::FastQuote:
            out.push_back("fast_quote " + call.symbol);
            break;
        case Op::CompanyInfo:
            out.push_back("company_info " + call.symbol);
            break;
        case Op::Expirations:
            out.push_back("option_expirations " + call.symbol);
            break;
        case Op::OptionChain:
            out.push_back("option_chain " + call.symbol + " " + call.expiration);
            break;
        case Op::EarningsDates:
            out.push_back("earnings_dates " + call.symbol + " " + std::to_string(call.limit));
            break;
        case Op::EarningsCalendar:
            out.push_back("earnings_calendar " + call.symbol);
            break;
        }
    }
    return out;
}

// Makes one daily bar per close, oldest first, ending at last_day or at the Friday before if that
// is a weekend. Holidays are not skipped. Three closes ending on Monday 9 June 2025 fall on 5, 6
// and 9 June.
quote::PriceHistory make_daily_history(const std::string& symbol, QDate last_day, const std::vector<double>& closes,
                                       const QByteArray& zone_id)
{
    quote::PriceHistory h;
    h.symbol = symbol;
    h.currency = "USD";
    h.interval = "1d";
    h.zone = QTimeZone(zone_id);
    std::vector<QDate> days;
    QDate d = last_day;
    while (days.size() < closes.size()) {
        // Qt numbers weekdays from Monday as 1, so 6 and 7 are the weekend.
        if (d.dayOfWeek() <= 5) {
            days.push_back(d);
        }
        d = d.addDays(-1);
    }
    // Days were collected backwards, and must run in the same order as closes to share an index
    // below.
    std::reverse(days.begin(), days.end());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double c = closes[i];
        // Each bar opens at the previous close, and the first at its own. Closes of 10 and 12 make
        // a flat first bar, then one that opens at 10, peaks at 12, bottoms at 10 and closes at
        // 12.
        const double prev = i > 0 ? closes[i - 1] : c;
        h.bars.push_back({QDateTime(days[i], QTime(0, 0), h.zone), prev, std::max(prev, c), std::min(prev, c), c, 1e6});
    }
    return h;
}

// Bars follow each other at a fixed step without session breaks, so a long list runs on past the
// close and midnight. Prices are derived as in make_daily_history().
quote::PriceHistory make_intraday_history(const std::string& symbol, const QDateTime& first, int minutes,
                                          const std::vector<double>& closes)
{
    quote::PriceHistory h;
    h.symbol = symbol;
    h.currency = "USD";
    h.interval = std::to_string(minutes) + "m";
    h.zone = first.timeZone();
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double c = closes[i];
        const double prev = i > 0 ? closes[i - 1] : c;
        // With 5-minute bars the third one, index 2, starts 600 seconds after the first. The cast
        // makes the product 64-bit.
        h.bars.push_back(
            {first.addSecs(static_cast<qint64>(i) * minutes * 60), prev, std::max(prev, c), std::min(prev, c), c, 1e4});
    }
    return h;
}

// Fills the typed members and the raw fields with the same values. A missing price leaves its raw
// keys out instead of storing null, and an empty short name does likewise.
quote::FastQuote make_fast_quote(const std::string& symbol, std::optional<double> last_price,
                                 std::optional<double> previous_close, const std::string& short_name)
{
    quote::FastQuote q;
    q.symbol = symbol;
    q.last_price = last_price;
    q.previous_close = previous_close;
    q.short_name = short_name;
    q.currency = "USD";
    q.fields["symbol"] = symbol;
    if (last_price) {
        q.fields["regularMarketPrice"] = *last_price;
        q.fields["lastPrice"] = *last_price;
    }
    if (previous_close) {
        q.fields["regularMarketPreviousClose"] = *previous_close;
        q.fields["previousClose"] = *previous_close;
    }
    if (!short_name.empty()) {
        q.fields["shortName"] = short_name;
    }
    q.fields["currency"] = "USD";
    return q;
}

// Values that aren't parameters are fixed samples. The row is marked out of the money whatever the
// strike, so a test that depends on it must set the flag itself.
quote::OptionRow make_option_row(const std::string& contract_symbol, double strike, double bid, double ask,
                                 double last_price)
{
    quote::OptionRow r;
    r.contract_symbol = contract_symbol;
    r.strike = strike;
    r.bid = bid;
    r.ask = ask;
    r.last_price = last_price;
    r.volume = 10;
    r.open_interest = 100;
    r.implied_volatility = 0.3;
    r.in_the_money = false;
    r.contract_size = "REGULAR";
    r.currency = "USD";
    return r;
}

}  // namespace test_support
