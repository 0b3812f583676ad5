/*
 * Turns the quote service's JSON answers into price histories, quotes, option chains, expirations,
 * earnings events and plain mappings. Most parsers start at first_result(), which checks the
 * envelope and hands over the first entry. They then pick members with small lookups that answer
 * "nothing" instead of throwing, so a missing or mistyped field becomes an empty value and not an
 * error. Failures are kept for answers whose outer shape is wrong, that carry an error text, or
 * that hold no matching entry. The functions share no mutable state; the one input they change is
 * a ChainAnswer, whose row lists are moved out.
 */
#include "quote/quote_parsers.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/values.h"
#include "quote/chain_answer.h"

namespace quote::parse {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Null for an absent key and also for an `obj` that is no object, so lookups can be chained
// without checking the type at each level. The pointer leads into `obj` and is good only while
// `obj` lives unchanged.
const Json* member(const Json& obj, const char* key)
{
    if (!obj.is_object()) {
        return nullptr;
    }
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// An absent member, one of another type and an empty string all give "", so callers cannot tell
// them apart.
std::string text(const Json& obj, const char* key)
{
    const Json* v = member(obj, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// The member `key` read by number(); none when absent.
std::optional<double> number_at(const Json& obj, const char* key)
{
    const Json* v = member(obj, key);
    return v ? number(*v) : std::nullopt;
}

// Rounds to the nearest whole number, halves away from zero: 1705622400.6 gives 1705622401. NaN
// and infinities are turned away first because llround has no defined result for them.
std::optional<std::int64_t> integer(const Json& value)
{
    const auto n = number(value);
    if (!n || !std::isfinite(*n)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(*n));
}

// The columns of a chart answer run parallel to its time stamps. A column that is missing, shorter
// than the stamps or null at `i` gives NaN, so the bar is still built and only that one value is
// unknown.
double cell(const Json* column, std::size_t i)
{
    if (!column || !column->is_array() || i >= column->size()) {
        return kNaN;
    }
    const auto n = number((*column)[i]);
    return n ? *n : kNaN;
}

// Minutes end in "m" and months in "mo", so a test for the letter m alone would mix them up: "1d",
// "1wk" and "3mo" are true, "5m" and "1h" are false.
bool is_daily_or_longer(const std::string& interval)
{
    return !interval.empty() && (interval.back() == 'd' || interval.ends_with("wk") || interval.ends_with("mo"));
}

// The named zone comes first because it knows the daylight-saving changes across a long history.
// The offset is one fixed shift for the whole range, -18000 giving UTC-05:00, and is used only
// when the name is missing or unknown to Qt.
QTimeZone exchange_zone(const Json& meta)
{
    const std::string id = text(meta, "exchangeTimezoneName");
    if (!id.empty()) {
        QTimeZone zone(QByteArray::fromStdString(id));
        if (zone.isValid()) {
            return zone;
        }
    }
    if (const Json* off = member(meta, "gmtoffset")) {
        if (const auto secs = integer(*off)) {
            return QTimeZone(static_cast<int>(*secs));
        }
    }
    return QTimeZone::utc();
}

std::string upper(std::string s)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The first result of {"<root>": {"result": [...], "error": ...}}, or a failure.
Result<Json> first_result(const Json& body, const char* root, const std::string& what)
{
    if (!body.is_object()) {
        return Result<Json>::failure("Malformed quote-service answer: not a JSON object.");
    }
    // The error is looked at before the result: {"chart": {"result": null, "error": {...}}} would
    // otherwise be reported as nothing found, and the service's own explanation would be lost.
    const std::string err = service_error(body);
    if (!err.empty()) {
        return Result<Json>::failure(err);
    }
    const Json* top = member(body, root);
    const Json* result = top ? member(*top, "result") : nullptr;
    if (!top || !top->is_object()) {
        return Result<Json>::failure(std::string("Malformed quote-service answer: no \"") + root + "\".");
    }
    // An empty list and a list whose first entry is no object both count as "not found"; `what`
    // only completes that message.
    if (!result || !result->is_array() || result->empty() || !(*result)[0].is_object()) {
        return Result<Json>::failure("No " + what + " found.");
    }
    // The entry is copied out, so the caller's pointers into it depend on its own result object
    // and not on `body`.
    return (*result)[0];
}

// {"raw": x, ...} becomes x at every depth; empty objects are dropped from objects. Walks with a
// list of its own instead of the call stack, whatever the answer's depth.
Json unwrap(const Json& root)
{
    Json out;
    std::vector<std::pair<const Json*, Json*>> todo{{&root, &out}};
    while (!todo.empty()) {
        // The pair is copied, not bound by reference, because pop_back() and the later
        // emplace_back() calls would leave a reference dangling. The order of the work does not
        // matter, as each pair writes only to its own slot.
        const auto [src, dst] = todo.back();
        todo.pop_back();
        if (src->is_object()) {
            // The raw value is taken as it stands and not walked further. {"a": {"raw": 1.5,
            // "fmt": "1.50"}, "b": {}} becomes {"a": 1.5}.
            if (auto raw = src->find("raw"); raw != src->end()) {
                *dst = *raw;
                continue;
            }
            *dst = Json::object();
            for (auto it = src->begin(); it != src->end(); ++it) {
                // Only objects empty in the source are dropped. {"a": {"b": {}}} becomes {"a":
                // {}}, since "a" had a member when it was tested. The second loop must use the
                // same test, or it would add keys after slots have been taken.
                if (!(it.value().is_object() && it.value().empty())) {
                    (*dst)[it.key()] = nullptr;
                }
            }
            // Slots are taken once every key is in: adding keys moves the members.
            for (auto it = src->begin(); it != src->end(); ++it) {
                if (!(it.value().is_object() && it.value().empty())) {
                    todo.emplace_back(&it.value(), &(*dst)[it.key()]);
                }
            }
        } else if (src->is_array()) {
            *dst = Json::array();
            // The array gets its full length in nulls before any slot address is taken, because
            // growing it later could move the elements. Empty objects stay in arrays, so positions
            // do not shift.
            for (std::size_t i = 0; i < src->size(); ++i) {
                dst->push_back(nullptr);
            }
            for (std::size_t i = 0; i < src->size(); ++i) {
                todo.emplace_back(&(*src)[i], &(*dst)[i]);
            }
        } else {
            *dst = *src;
        }
    }
    return out;
}

std::optional<QDateTime> utc_time(const Json* v)
{
    if (!v) {
        return std::nullopt;
    }
    const auto secs = integer(*v);
    if (!secs) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(*secs, QTimeZone::utc());
}

OptionRow option_row(const Json& j)
{
    OptionRow r;
    for (auto it = j.begin(); it != j.end(); ++it) {
        set_row_cell(r, it.key(), it.value());
    }
    return r;
}

// Entries that are no objects are left out, so the result can be shorter than the list. A missing
// list gives no rows, not a failure.
std::vector<OptionRow> option_rows(const Json* list)
{
    std::vector<OptionRow> out;
    if (!list || !list->is_array()) {
        return out;
    }
    for (const auto& j : *list) {
        if (j.is_object()) {
            out.push_back(option_row(j));
        }
    }
    return out;
}

// Accepts a list or a single value, plain or as {"raw": n}. Unreadable entries are skipped; order
// and duplicates are kept, so callers that need unique dates must filter.
std::vector<std::int64_t> epoch_list(const Json* v)
{
    std::vector<std::int64_t> out;
    if (!v) {
        return out;
    }
    if (v->is_array()) {
        for (const auto& e : *v) {
            if (const auto s = integer(e)) {
                out.push_back(*s);
            }
        }
    } else if (const auto s = integer(*v)) {
        out.push_back(*s);
    }
    return out;
}

Result<Json> calendar_events(const Json& body)
{
    auto first = first_result(body, "quoteSummary", "calendar events");
    if (!first) {
        return first;
    }
    const Json* events = member(*first, "calendarEvents");
    // An answer without the calendar is a success with an empty object: calendar() then returns an
    // empty mapping and earnings_dates() no rows.
    return events && events->is_object() ? *events : Json::object();
}

// The chain of an answer; `rows_of` reads a contract list.
template <typename RowsOf>
Result<OptionChain> chain_of(const Json& body, const std::string& expiration, RowsOf&& rows_of)
{
    // Every check comes before the first call of `rows_of`, which may move rows out of its source.
    // A chain that is refused therefore leaves the source untouched.
    auto first = first_result(body, "optionChain", "option data");
    if (!first) {
        return Result<OptionChain>::failure(first.error());
    }
    const Json* options = member(*first, "options");
    if (!options || !options->is_array() || options->empty() || !(*options)[0].is_object()) {
        return Result<OptionChain>::failure("Expiration " + expiration + " cannot be found.");
    }
    const Json& block = (*options)[0];
    // Guards against an answer for another day: with "2024-01-19" asked and 1706227200 in the
    // block, the day is 2024-01-26 and the call fails. A block with no readable date is accepted
    // as the one asked for.
    if (const Json* date = member(block, "expirationDate")) {
        if (const auto secs = integer(*date); secs && utc_date_text(*secs) != expiration) {
            return Result<OptionChain>::failure("Expiration " + expiration + " cannot be found (the service answered " +
                                                utc_date_text(*secs) + ").");
        }
    }
    OptionChain chain;
    chain.expiration = expiration;
    // `rows_of` must cope with null, which it gets when the block has no such side.
    chain.calls = rows_of(member(block, "calls"));
    chain.puts = rows_of(member(block, "puts"));
    if (const Json* q = member(*first, "quote"); q && q->is_object()) {
        chain.underlying = *q;
    }
    return chain;
}

}  // namespace

// Looks at a top-level "error" and at an "error" inside each top-level value, so the root's name
// need not be known. The first usable one wins: description, then code, then a general text for an
// error object with neither. Null errors and empty strings do not count.
std::string service_error(const Json& body)
{
    if (!body.is_object()) {
        return {};
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
        const Json* err = member(it.value(), "error");
        if (it.key() == "error") {
            err = &it.value();
        }
        if (!err || err->is_null()) {
            continue;
        }
        if (err->is_object()) {
            std::string d = text(*err, "description");
            if (d.empty()) {
                d = text(*err, "code");
            }
            return d.empty() ? std::string("Quote service error.") : d;
        }
        if (err->is_string() && !err->get<std::string>().empty()) {
            return err->get<std::string>();
        }
    }
    return {};
}

// Strict on purpose of its callers' fallbacks: text such as "97.5" and booleans give none here,
// and an object counts only if its "raw" is itself a number.
std::optional<double> number(const Json& value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_object()) {
        if (auto it = value.find("raw"); it != value.end() && it->is_number()) {
            return it->get<double>();
        }
    }
    return std::nullopt;
}

// 1705622400 and any later second of that UTC day give "2024-01-19". Expirations are listed and
// checked through this one function, so the texts can be compared directly.
std::string utc_date_text(std::int64_t epoch_seconds)
{
    return QDateTime::fromSecsSinceEpoch(epoch_seconds, QTimeZone::utc()).date().toString(Qt::ISODate).toStdString();
}

void set_row_cell(OptionRow& row, std::string_view key, const Json& value)
{
    using Number = std::optional<double> OptionRow::*;
    using Text = std::string OptionRow::*;
    // Each entry ties a JSON key to a member of OptionRow, so a new numeric or text column needs
    // only a line in its table. Keys found in neither table fall through to the two special
    // columns below.
    static constexpr std::pair<std::string_view, Number> NUMBERS[] = {
        {"strike", &OptionRow::strike},
        {"lastPrice", &OptionRow::last_price},
        {"bid", &OptionRow::bid},
        {"ask", &OptionRow::ask},
        {"change", &OptionRow::change},
        {"percentChange", &OptionRow::percent_change},
        {"volume", &OptionRow::volume},
        {"openInterest", &OptionRow::open_interest},
        {"impliedVolatility", &OptionRow::implied_volatility},
    };
    static constexpr std::pair<std::string_view, Text> TEXTS[] = {
        {"contractSymbol", &OptionRow::contract_symbol},
        {"contractSize", &OptionRow::contract_size},
        {"currency", &OptionRow::currency},
    };
    for (const auto& [name, field] : NUMBERS) {
        if (key == name) {
            // A chain cell may come as text ("97.5"): it is read as a number like any loose value.
            row.*field = value.is_object() ? number(value) : base::safe_float(value);
            return;
        }
    }
    for (const auto& [name, field] : TEXTS) {
        if (key == name) {
            row.*field = value.is_string() ? value.get<std::string>() : std::string();
            return;
        }
    }
    if (key == "inTheMoney") {
        row.in_the_money = value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
    } else if (key == "lastTradeDate") {
        // A cell that is no number clears the time instead of keeping an earlier one.
        row.last_trade_date = utc_time(&value);
    }
}

Result<PriceHistory> chart(const Json& body, const HistoryRequest& request)
{
    auto first = first_result(body, "chart", "price data");
    if (!first) {
        return Result<PriceHistory>::failure(first.error());
    }
    const Json& r = *first;
    const Json meta = member(r, "meta") ? r["meta"] : Json::object();
    PriceHistory h;
    h.symbol = text(meta, "symbol");
    h.currency = text(meta, "currency");
    // The granularity named by the answer outranks the requested interval, because it decides
    // below whether bars are cut to whole days. The request only fills the gap when the answer
    // names none.
    h.interval = text(meta, "dataGranularity");
    if (h.interval.empty()) {
        h.interval = request.interval;
    }
    h.zone = exchange_zone(meta);
    const bool daily = is_daily_or_longer(h.interval);

    const Json* stamps = member(r, "timestamp");
    const Json* indicators = member(r, "indicators");
    const Json* quotes = indicators ? member(*indicators, "quote") : nullptr;
    const Json* q = quotes && quotes->is_array() && !quotes->empty() ? &(*quotes)[0] : nullptr;
    // Without a quote block each column is null, and cell() then fills the bars with NaN.
    auto col = [q](const char* name) { return q ? member(*q, name) : nullptr; };
    const Json* open = col("open");
    const Json* high = col("high");
    const Json* low = col("low");
    const Json* close = col("close");
    const Json* volume = col("volume");
    if (!stamps || !stamps->is_array()) {
        return h;  // no time stamps: no bars in the range
    }
    for (std::size_t i = 0; i < stamps->size(); ++i) {
        const auto secs = integer((*stamps)[i]);
        // A stamp that cannot be read drops its bar, but `i` still advances, so the following bars
        // keep matching their column entries.
        if (!secs) {
            continue;
        }
        QDateTime t = QDateTime::fromSecsSinceEpoch(*secs, h.zone);
        // A New York stamp of 09:30 becomes 00:00 of the same day. The day is taken in the
        // exchange's zone; in UTC a late or early session could land on a neighbouring date.
        if (daily) {
            t = QDateTime(t.date(), QTime(0, 0), h.zone);
        }
        PriceBar bar{t, cell(open, i), cell(high, i), cell(low, i), cell(close, i), cell(volume, i)};
        // Only the last bar is compared, so bars of one day are merged when they are adjacent.
        // Open stays with the earlier bar unless it was NaN, close comes from the later one, high
        // and low widen, and volumes add up: 1000 and 200 give 1200. NaN in the later bar never
        // replaces a known value.
        if (daily && !h.bars.empty() && h.bars.back().time.date() == t.date()) {
            // The service appends the running day as a separate bar at times; fold it in.
            PriceBar& prev = h.bars.back();
            if (!std::isnan(bar.close)) {
                prev.close = bar.close;
            }
            if (!std::isnan(bar.high)) {
                prev.high = std::isnan(prev.high) ? bar.high : std::max(prev.high, bar.high);
            }
            if (!std::isnan(bar.low)) {
                prev.low = std::isnan(prev.low) ? bar.low : std::min(prev.low, bar.low);
            }
            if (std::isnan(prev.open)) {
                prev.open = bar.open;
            }
            if (!std::isnan(bar.volume)) {
                prev.volume = std::isnan(prev.volume) ? bar.volume : prev.volume + bar.volume;
            }
            continue;
        }
        h.bars.push_back(bar);
    }
    // Filters after merging, by the date in the exchange's zone. Start is included and end is not:
    // 2024-01-02 to 2024-01-05 keeps the 2nd, 3rd and 4th. Longer bars are judged by their stamped
    // day alone.
    if (request.start || request.end) {
        std::erase_if(h.bars, [&](const PriceBar& b) {
            const QDate d = b.time.date();
            return (request.start && d < *request.start) || (request.end && d >= *request.end);
        });
    }
    return h;
}

// Does its own envelope check instead of calling first_result(), because the wanted entry may
// stand anywhere in the list. An empty list is therefore "No quote found", while a missing list is
// a malformed answer.
Result<FastQuote> quote(const Json& body, const std::string& symbol)
{
    if (!body.is_object()) {
        return Result<FastQuote>::failure("Malformed quote-service answer: not a JSON object.");
    }
    const std::string err = service_error(body);
    if (!err.empty()) {
        return Result<FastQuote>::failure(err);
    }
    const Json* top = member(body, "quoteResponse");
    const Json* result = top ? member(*top, "result") : nullptr;
    if (!result || !result->is_array()) {
        return Result<FastQuote>::failure("Malformed quote-service answer: no \"quoteResponse\".");
    }
    const std::string wanted = upper(symbol);
    for (const auto& entry : *result) {
        if (!entry.is_object() || upper(text(entry, "symbol")) != wanted) {
            continue;
        }
        auto num = [&entry](const char* key) { return number_at(entry, key); };
        FastQuote fq;
        fq.symbol = text(entry, "symbol");
        fq.last_price = num("regularMarketPrice");
        fq.previous_close = num("regularMarketPreviousClose");
        fq.open = num("regularMarketOpen");
        fq.day_high = num("regularMarketDayHigh");
        fq.day_low = num("regularMarketDayLow");
        fq.volume = num("regularMarketVolume");
        fq.currency = text(entry, "currency");
        fq.short_name = text(entry, "shortName");
        fq.long_name = text(entry, "longName");
        fq.exchange = text(entry, "exchange");
        fq.quote_type = text(entry, "quoteType");
        fq.timezone = text(entry, "exchangeTimezoneName");
        // The typed fields read {"raw": x} through number(), while this mapping keeps the whole
        // entry with such objects flattened. The two short names are added only for known prices,
        // so a missing key means unknown.
        fq.fields = unwrap(entry);
        if (fq.last_price) {
            fq.fields["lastPrice"] = *fq.last_price;
        }
        if (fq.previous_close) {
            fq.fields["previousClose"] = *fq.previous_close;
        }
        return fq;
    }
    return Result<FastQuote>::failure("No quote found for " + symbol + ".");
}

Result<OptionExpirations> expirations(const Json& body)
{
    auto first = first_result(body, "optionChain", "option data");
    if (!first) {
        return Result<OptionExpirations>::failure(first.error());
    }
    OptionExpirations out;
    const Json* listed = member(*first, "expirationDates");
    // Counts the entries as listed, before unreadable and repeated ones are dropped: [1705622400,
    // 1705622400, "x"] gives a count of 3 but one date. A single value that is not null counts as
    // 1.
    out.listed_count = listed && listed->is_array() ? listed->size() : (listed && !listed->is_null() ? 1 : 0);
    for (std::int64_t e : epoch_list(listed)) {
        const std::string d = utc_date_text(e);
        // Two epochs on the same UTC day share one date text; the first is kept and the date is
        // listed once.
        if (out.epoch_by_date.emplace(d, e).second) {
            out.dates.push_back(d);
        }
    }
    // Year-month-day texts of equal length sort by time when sorted as text.
    std::sort(out.dates.begin(), out.dates.end());
    return out;
}

std::optional<std::string> chain_expiration(const Json& body)
{
    auto first = first_result(body, "optionChain", "option data");
    if (!first) {
        return std::nullopt;
    }
    const Json* options = member(*first, "options");
    // An error answer, a missing block and an unreadable date all end in none; option_chain() is
    // the call that gives the reason.
    if (!options || !options->is_array() || options->empty() || !(*options)[0].is_object()) {
        return std::nullopt;
    }
    const Json* date = member((*options)[0], "expirationDate");
    const auto secs = date ? integer(*date) : std::nullopt;
    if (!secs) {
        return std::nullopt;
    }
    return utc_date_text(*secs);
}

Result<OptionChain> option_chain(const Json& body, const std::string& expiration)
{
    return chain_of(body, expiration, option_rows);
}

// Where a contract list stands for rows already read, row_list_index() gives their place in
// `row_lists`; other lists are read from the tree. Moving avoids copying the rows but empties them
// in `answer`, so a chain can be taken from it once.
Result<OptionChain> option_chain(ChainAnswer& answer, const std::string& expiration)
{
    return chain_of(answer.tree, expiration, [&answer](const Json* list) {
        if (list) {
            if (const auto index = row_list_index(*list); index && *index < answer.row_lists.size()) {
                return std::move(answer.row_lists[*index]);
            }
        }
        return option_rows(list);
    });
}

Result<Json> calendar(const Json& body)
{
    auto events = calendar_events(body);
    if (!events) {
        return events;
    }
    Json out = Json::object();
    auto date_key = [&](const char* key, const char* name) {
        // Only the first readable date is used, and the key is left out when there is none.
        const auto list = epoch_list(member(*events, key));
        if (!list.empty()) {
            out[name] = utc_date_text(list.front());
        }
    };
    date_key("dividendDate", "Dividend Date");
    date_key("exDividendDate", "Ex-Dividend Date");
    const Json* earnings = member(*events, "earnings");
    if (earnings && earnings->is_object()) {
        const Json* dates = member(*earnings, "earningsDate");
        // A present member writes the key even if no date in it is readable, giving an empty list;
        // an absent member writes no key.
        if (dates) {
            Json list = Json::array();
            for (std::int64_t e : epoch_list(dates)) {
                list.push_back(utc_date_text(e));
            }
            out["Earnings Date"] = list;
        }
        const std::pair<const char*, const char*> numbers[] = {
            {"earningsHigh", "Earnings High"}, {"earningsLow", "Earnings Low"}, {"earningsAverage", "Earnings Average"},
            {"revenueHigh", "Revenue High"},   {"revenueLow", "Revenue Low"},   {"revenueAverage", "Revenue Average"}};
        for (const auto& [key, name] : numbers) {
            if (const Json* v = member(*earnings, key)) {
                if (const auto n = number(*v)) {
                    out[name] = *n;
                }
            }
        }
    }
    return out;
}

Result<EarningsDates> earnings_dates(const Json& body, int limit)
{
    auto events = calendar_events(body);
    if (!events) {
        return Result<EarningsDates>::failure(events.error());
    }
    EarningsDates out;
    const Json* earnings = member(*events, "earnings");
    if (!earnings || !earnings->is_object()) {
        return out;
    }
    const QTimeZone zone("America/New_York");
    std::optional<double> estimate;
    if (const Json* avg = member(*earnings, "earningsAverage")) {
        estimate = number(*avg);
    }
    // Shared by both keys, and "earningsDate" is walked first. A call at the same second as an
    // earnings date is dropped, so the row that stays is the one with the estimate.
    std::set<std::int64_t> seen;
    for (const char* key : {"earningsDate", "earningsCallDate"}) {
        for (std::int64_t e : epoch_list(member(*earnings, key))) {
            if (!seen.insert(e).second) {
                continue;
            }
            EarningsDateRow row;
            row.when = QDateTime::fromSecsSinceEpoch(e, zone);
            if (std::string_view(key) == "earningsDate") {
                row.eps_estimate = estimate;
            }
            out.rows.push_back(row);
        }
    }
    // Sorting comes before the cut, so `limit` keeps the newest events. A limit of 0 gives no rows
    // and a negative one gives all.
    std::sort(out.rows.begin(), out.rows.end(),
              [](const EarningsDateRow& a, const EarningsDateRow& b) { return a.when > b.when; });
    if (limit >= 0 && out.rows.size() > static_cast<std::size_t>(limit)) {
        out.rows.resize(static_cast<std::size_t>(limit));
    }
    return out;
}

Result<Json> quote_summary(const Json& body)
{
    auto first = first_result(body, "quoteSummary", "company information");
    if (!first) {
        return first;
    }
    Json out = Json::object();
    for (auto module = first->begin(); module != first->end(); ++module) {
        if (!module.value().is_object()) {
            continue;
        }
        for (auto it = module.value().begin(); it != module.value().end(); ++it) {
            if (it.key() == "maxAge" || (it.value().is_object() && it.value().empty())) {
                continue;
            }
            // Module names are lost: {"price": {"x": {"raw": 5}}} gives {"x": 5}. When two modules
            // hold the same key, the one walked later replaces the earlier value.
            out[it.key()] = unwrap(it.value());
        }
    }
    return out;
}

}  // namespace quote::parse
