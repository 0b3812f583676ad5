/*
 * Turns questions about a symbol into HTTP GETs and the answers into typed results or failure
 * texts. A public method goes through get_json or get_chain_answer to get_answer and on to get,
 * where the thread's memo may already hold the answer; otherwise ask adds cookie and crumb and
 * sends. Threads share one session under session_mutex_, and its generation number tells a renewed
 * session from a stale one. The options methods also leave each other a note in the memo about the
 * nearest expiration, which saves a request.
 */
#include "quote/http_quote_client.h"

#include <QDateTime>
#include <QTimeZone>

#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

#include "base/text_format.h"
#include "net/json_answer.h"
#include "net/request_scope.h"
#include "quote/answer_memo.h"
#include "quote/chain_answer.h"

namespace quote {

using net::HttpRequest;
using net::HttpResponse;
using net::percent_encode;

namespace {

// Data requests, the crumb and the cookie each have their own host; with a base_url set,
// origin_for sends all three to that one origin.
constexpr const char* kDataHost = "https://query2.finance.yahoo.com";
constexpr const char* kCrumbHost = "https://query1.finance.yahoo.com";
constexpr const char* kCookieHost = "https://fc.yahoo.com";

// For the catch-all handlers: what was thrown there is no std::exception, so there is no what() to
// pass on.
constexpr const char* kUnexpected = "Unexpected error in the quote client.";

// Fields that company_info multiplies by 100 in the summary's data, before the quote's fields are
// laid over it.
constexpr const char* kFractionPercentKeys[] = {"regularMarketChangePercent", "preMarketChangePercent",
                                                "postMarketChangePercent"};

constexpr const char* kCompanyModules =
    "assetProfile,summaryProfile,summaryDetail,financialData,defaultKeyStatistics,price,quoteType";

std::string symbol_path(const std::string& symbol)
{
    return percent_encode(symbol);
}

// The options answer without a date: the listed expirations and the nearest one's chain.
std::string undated_options_path(const std::string& symbol)
{
    // option_expirations and nearest_chain_answer must get the same text from here, because it is
    // part of the memo's key: with one character different, the second would not find the first
    // one's answer.
    return "/v7/finance/options/" + symbol_path(symbol) + "?formatted=false";
}

// "name=value" of each Set-Cookie header, joined for a Cookie header.
std::string cookie_header(const std::vector<std::string>& set_cookies)
{
    std::string out;
    for (const auto& sc : set_cookies) {
        // Keeps what stands before the first ';': "A=1; Path=/" gives "A=1". Without a ';' find
        // returns npos and substr takes the whole header. Two cookies come out as "A=1; B=2".
        const std::string pair = base::trim_space(sc.substr(0, sc.find(';')));
        if (pair.empty() || pair.find('=') == std::string::npos) {
            continue;
        }
        if (!out.empty()) {
            out += "; ";
        }
        out += pair;
    }
    return out;
}

// "<N>d" for N other than 1 and 5 (which the service knows as range codes): N, else 0.
int custom_day_period(const std::string& period)
{
    // "1d" and "5d" give 0 so that history_path sends them as range codes; "1mo" or "max" do so
    // because they do not end in 'd'.
    if (period == "1d" || period == "5d" || period.size() < 2 || period.back() != 'd') {
        return 0;
    }
    // from_chars alone would accept a leading minus sign, so "-3d" has to be turned away here.
    for (std::size_t i = 0; i + 1 < period.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(period[i]))) {
            return 0;
        }
    }
    // A number too large for an int is no period either.
    int days = 0;
    const char* first = period.data();
    const char* last = first + period.size() - 1;
    const auto [end, error] = std::from_chars(first, last, days);
    // "30d" gives 30. For "99999999999d" from_chars reports out of range and the result is 0, so
    // the text goes out as a range code instead.
    return error == std::errc() && end == last ? days : 0;
}

// Fixed to UTC whatever the machine's time zone: 2024-01-19 gives 1705622400. Local midnight would
// be another number, and the options request uses this one as its date.
std::int64_t utc_midnight(QDate d)
{
    return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

// A start or end date takes precedence over the period; a period in custom days becomes a time
// span, and any other period is passed on as a range code.
std::string history_path(const std::string& symbol, const HistoryRequest& request)
{
    const std::string interval = request.interval.empty() ? std::string("1d") : request.interval;
    std::string path = "/v8/finance/chart/" + symbol_path(symbol) + "?interval=" + percent_encode(interval) +
                       "&includePrePost=" + (request.include_pre_post ? "true" : "false") + "&events=div%7Csplit";
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    if (request.start || request.end) {
        // One day of margin on both sides: the bars are cut to [start, end) by their own
        // exchange-local dates after parsing, whatever the exchange's offset from UTC.
        const std::int64_t p1 = request.start ? utc_midnight(request.start->addDays(-1)) : 0;
        // The end never lies beyond now. With a start in the future p1 would then exceed p2, so
        // the max below keeps the span at least one second long. A missing start means epoch 0, a
        // missing end means now.
        const std::int64_t p2 = request.end ? std::min(now, utc_midnight(request.end->addDays(1))) : now;
        path += "&period1=" + std::to_string(p1) + "&period2=" + std::to_string(std::max(p1 + 1, p2));
    } else if (const int days = custom_day_period(request.period); days > 0) {
        // "30d" reaches back 30 * 86400 = 2592000 seconds. The cast matters for long periods:
        // 30000 days are 2592000000 seconds, more than a 32-bit int holds.
        path += "&period1=" + std::to_string(now - static_cast<std::int64_t>(days) * 86400) +
                "&period2=" + std::to_string(now);
    } else {
        path += "&range=" + percent_encode(request.period.empty() ? std::string("1mo") : request.period);
    }
    return path;
}

}  // namespace

HttpQuoteClient::HttpQuoteClient(QuoteClientOptions options) : options_(std::move(options))
{
    // Paths are appended with their own leading '/', so trailing slashes here would double it. A
    // base_url of slashes alone ends up empty and counts as not set.
    while (!options_.base_url.empty() && options_.base_url.back() == '/') {
        options_.base_url.pop_back();
    }
}

HttpQuoteClient::~HttpQuoteClient() = default;

std::string HttpQuoteClient::origin_for(const std::string& service_host) const
{
    return options_.base_url.empty() ? net::quote_service_origin(service_host) : options_.base_url;
}

int HttpQuoteClient::session_fetch_count() const
{
    // Counts handshakes begun, failed ones included; a call answered from a remembered failure
    // does not count.
    return session_fetches_.load();
}

HttpResponse HttpQuoteClient::send(const std::string& url, const std::string& cookie) const
{
    HttpRequest req;
    req.url = url;
    req.connect_timeout_ms = options_.connect_timeout_ms;
    req.total_timeout_ms = options_.total_timeout_ms;
    req.headers.emplace_back("User-Agent", options_.user_agent);
    req.headers.emplace_back("Accept", "application/json,text/plain,*/*");
    // The first request of a handshake has no cookie yet, and ask may have none either; the header
    // is then left out rather than sent empty.
    if (!cookie.empty()) {
        req.headers.emplace_back("Cookie", cookie);
    }
    return http_get(req);
}

// The caller must hold session_mutex_: session_ and the remembered failure are read and written
// here without further locking. The lock stays held during both requests, so other threads that
// need a session wait for this handshake instead of starting their own.
Result<HttpQuoteClient::Session> HttpQuoteClient::fetch_session_locked()
{
    if (auto failure = recent_session_failure_locked()) {
        return Result<Session>::failure(*failure);
    }
    ++session_fetches_;
    // From here until the last check has passed there is no usable session, so a failure on the
    // way leaves none behind.
    session_.valid = false;
    auto failed = [this](const HttpResponse& resp, std::string text) {
        // A cancelled handshake says nothing about the service; anything else is remembered.
        if (!resp.cancelled) {
            session_failed_at_ = std::chrono::steady_clock::now();
            session_failure_ = text;
        }
        return Result<Session>::failure(std::move(text));
    };
    // The front page hands out the session cookie (with any status, 404 included).
    HttpResponse front = send(origin_for(kCookieHost) + "/", {});
    if (!front.transport_ok()) {
        return failed(front, "Could not open a quote-service session: " + front.error);
    }
    const std::string cookie = cookie_header(front.set_cookies);
    HttpResponse crumb = send(origin_for(kCrumbHost) + "/v1/test/getcrumb", cookie);
    if (!crumb.ok()) {
        return failed(crumb, "Could not get a quote-service crumb: " + crumb.failure_text());
    }
    const std::string value = base::trim_space(crumb.body);
    // A crumb is a short plain token. A '<' or '{' points to an HTML page or a JSON message sent
    // with a success status, and neither may be stored as a crumb; 64 characters still pass, 65 do
    // not.
    if (value.empty() || value.find('<') != std::string::npos || value.find('{') != std::string::npos ||
        value.size() > 64) {
        return failed(crumb, "Could not get a quote-service crumb: unexpected answer.");
    }
    // Only a complete handshake gets this far: it clears the remembered failure and stores cookie
    // and crumb together, since the crumb was requested with that cookie.
    session_failed_at_.reset();
    session_failure_.clear();
    session_.cookie = cookie;
    session_.crumb = value;
    session_.valid = true;
    // Raised on success only, so that renew_session can tell this session from the one a caller
    // found refused.
    ++session_.generation;
    return session_;
}

std::optional<std::string> HttpQuoteClient::recent_session_failure_locked() const
{
    if (!session_failed_at_) {
        return std::nullopt;
    }
    // With a retry time of 5000 ms, a failure 3 seconds old is returned again without a request,
    // and from 5 seconds on a new handshake may start. Threads that queued for the lock during a
    // failed handshake thus get its error at once instead of each repeating it. The steady clock
    // keeps the span right when the system time is changed.
    const auto since = std::chrono::steady_clock::now() - *session_failed_at_;
    if (since >= std::chrono::milliseconds(options_.session_retry_after_ms)) {
        return std::nullopt;
    }
    return session_failure_;
}

bool HttpQuoteClient::lock_session(std::unique_lock<std::timed_mutex>& lock) const
{
    // Another thread may be in the middle of a handshake; wait for it no longer than this
    // request itself may take.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1L, options_.total_timeout_ms));
    // A request scope can only shorten the wait, never extend it beyond the total timeout.
    if (const auto scope = net::scope_deadline()) {
        until = std::min(until, *scope);
    }
    // Waits in steps of at most 50 ms, because a cancel does not wake a thread blocked on the
    // mutex; it is noticed between two steps. On true the caller's lock owns the mutex, on false
    // it does not.
    while (!lock.try_lock_until(std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)))) {
        if (net::scope_cancelled() || std::chrono::steady_clock::now() >= until) {
            return false;
        }
    }
    return true;
}

Result<HttpQuoteClient::Session> HttpQuoteClient::current_session()
{
    std::unique_lock<std::timed_mutex> lock(session_mutex_, std::defer_lock);
    if (!lock_session(lock)) {
        return Result<Session>::failure("Could not open a quote-service session: timed out waiting for it.");
    }
    // Checked under the lock: a thread that waited while another completed the handshake finds the
    // session here and sends nothing.
    if (session_.valid) {
        return session_;
    }
    return fetch_session_locked();
}

// `stale_generation` is that of the session the service refused. If two threads are refused with
// generation 3, the first one renews to 4; the second then sees 4, not 3, and takes that session
// instead of replacing it with yet another.
Result<HttpQuoteClient::Session> HttpQuoteClient::renew_session(std::uint64_t stale_generation)
{
    std::unique_lock<std::timed_mutex> lock(session_mutex_, std::defer_lock);
    if (!lock_session(lock)) {
        return Result<Session>::failure("Could not open a quote-service session: timed out waiting for it.");
    }
    if (session_.valid && session_.generation != stale_generation) {
        return session_;  // another thread renewed it meanwhile
    }
    return fetch_session_locked();
}

Result<HttpResponse> HttpQuoteClient::get(const std::string& path_and_query, bool needs_crumb)
{
    if (AnswerMemo* memo = current_answer_memo()) {
        // The key is the URL without the crumb, so a renewed session does not hide answers already
        // there. nearest_chain_answer and note_nearest_chain build the same key and have to change
        // along with it.
        return memo->get(origin_for(kDataHost) + path_and_query, [&] { return ask(path_and_query, needs_crumb); });
    }
    return ask(path_and_query, needs_crumb);
}

// Fails only when no session or no HTTP answer was obtained. An answer with an error status counts
// as success here, and get_answer judges the status later; the memo also needs that status to
// decide what it keeps.
Result<HttpResponse> HttpQuoteClient::ask(const std::string& path_and_query, bool needs_crumb)
{
    const std::string base = origin_for(kDataHost) + path_and_query;
    const char sep = path_and_query.find('?') == std::string::npos ? '?' : '&';
    HttpResponse resp;
    if (needs_crumb) {
        auto session = current_session();
        if (!session) {
            return Result<HttpResponse>::failure(session.error());
        }
        resp = send(base + sep + "crumb=" + percent_encode(session->crumb), session->cookie);
        // A 401 is taken as a session that has expired: it is renewed and the request repeated
        // once. A second 401 is returned as it is, so there is no loop.
        if (resp.transport_ok() && resp.status == 401) {
            auto renewed = renew_session(session->generation);
            if (!renewed) {
                return Result<HttpResponse>::failure(renewed.error());
            }
            resp = send(base + sep + "crumb=" + percent_encode(renewed->crumb), renewed->cookie);
        }
    } else {
        // The cookie is sent along when a session exists, but an endpoint without crumb never
        // waits for a handshake that another thread has under way.
        std::string cookie;
        {
            // When the lock is not free at once, the request goes out without a cookie. The inner
            // block releases the lock before sending, so other threads are not held up by this
            // transfer.
            std::unique_lock<std::timed_mutex> lock(session_mutex_, std::try_to_lock);
            if (lock.owns_lock() && session_.valid) {
                cookie = session_.cookie;
            }
        }
        resp = send(base, cookie);
    }
    if (!resp.transport_ok()) {
        return Result<HttpResponse>::failure(resp.error);
    }
    return resp;
}

Result<Json> HttpQuoteClient::get_json(const std::string& path_and_query, bool needs_crumb)
{
    // The parsed body is itself the tree in which get_answer looks for the service's error, so the
    // second function hands it back unchanged.
    return get_answer<Json>(
        path_and_query, needs_crumb,
        [](std::string_view text, std::string* why) { return net::parse_json_answer(text, why); },
        [](const Json& body) -> const Json& { return body; });
}

Result<ChainAnswer> HttpQuoteClient::get_chain_answer(const std::string& path_and_query)
{
    return get_answer<ChainAnswer>(path_and_query, true, read_chain_answer,
                                   [](const ChainAnswer& body) -> const Json& { return body.tree; });
}

// `read` turns the text into an Answer or gives none with a reason, and `tree_of` shows the JSON
// part of that Answer. This lets the plain tree and the chain with its rows share one treatment of
// status and errors.
template <typename Answer, typename Read, typename TreeOf>
Result<Answer> HttpQuoteClient::get_answer(const std::string& path_and_query, bool needs_crumb, Read&& read,
                                           TreeOf&& tree_of)
{
    auto resp = get(path_and_query, needs_crumb);
    if (!resp) {
        return Result<Answer>::failure(resp.error());
    }
    std::string why;
    // Read before the status is checked, because an error answer may explain itself in its body.
    // The text becomes "HTTP 404: " plus that explanation, or just "HTTP 404" when the body is
    // unreadable or gives none.
    std::optional<Answer> body = read(resp->body, &why);
    resp->body.clear();
    if (resp->status < 200 || resp->status >= 300) {
        std::string detail = body ? parse::service_error(tree_of(*body)) : std::string();
        std::string text = "HTTP " + std::to_string(resp->status);
        return Result<Answer>::failure(detail.empty() ? text : text + ": " + detail);
    }
    // Reached with a 2xx status only; for other statuses an unreadable body is not reported as
    // malformed.
    if (!body) {
        return Result<Answer>::failure("Malformed quote-service answer: " + why + ".");
    }
    return std::move(*body);
}

Result<PriceHistory> HttpQuoteClient::history(const std::string& symbol, const HistoryRequest& request)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<PriceHistory>::failure("No symbol given.");
        }
        // No crumb is needed here, so a failed or slow session handshake does not hold up price
        // bars.
        auto body = get_json(history_path(symbol, request), false);
        if (!body) {
            return Result<PriceHistory>::failure(body.error());
        }
        return parse::chart(*body, request);
    } catch (const std::exception& e) {
        return Result<PriceHistory>::failure(e.what());
    } catch (...) {
        return Result<PriceHistory>::failure(kUnexpected);
    }
}

Result<FastQuote> HttpQuoteClient::fast_quote(const std::string& symbol)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<FastQuote>::failure("No symbol given.");
        }
        // company_info builds the same path, so within one memo the two share a single request.
        auto body = get_json("/v7/finance/quote?symbols=" + percent_encode(symbol), true);
        if (!body) {
            return Result<FastQuote>::failure(body.error());
        }
        return parse::quote(*body, symbol);
    } catch (const std::exception& e) {
        return Result<FastQuote>::failure(e.what());
    } catch (...) {
        return Result<FastQuote>::failure(kUnexpected);
    }
}

Result<Json> HttpQuoteClient::company_info(const std::string& symbol)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<Json>::failure("No symbol given.");
        }
        auto body = get_json("/v10/finance/quoteSummary/" + symbol_path(symbol) +
                                 "?formatted=false&modules=" + percent_encode(kCompanyModules, ","),
                             true);
        // A failure is kept rather than returned, since the quote requested next may still supply
        // data on its own.
        Result<Json> summary = body ? parse::quote_summary(*body) : Result<Json>::failure(body.error());
        // The quote's fields (day change in percent, earnings time stamps) complete and override
        // the summary's.
        auto quote_body = get_json("/v7/finance/quote?symbols=" + percent_encode(symbol), true);
        Result<FastQuote> fq =
            quote_body ? parse::quote(*quote_body, symbol) : Result<FastQuote>::failure(quote_body.error());
        // Only when both answers failed is there nothing to give; the summary's error is the one
        // reported.
        if (!summary && !fq) {
            return summary;
        }
        Json info = summary ? *summary : Json::object();
        // The summary gives the day's changes as fractions, the quote in percent; the mapping
        // holds percent (1.5 means 1.5 %) whichever of the two answered.
        for (const char* key : kFractionPercentKeys) {
            // Must come before the quote's fields are copied in: the summary's 0.015 becomes 1.5
            // here, whereas a quote's 1.5, already in percent, would become 150. Missing and
            // non-numeric values are left alone.
            auto it = info.find(key);
            if (it != info.end() && it->is_number()) {
                *it = it->get<double>() * 100.0;
            }
        }
        if (fq) {
            for (auto it = fq->fields.begin(); it != fq->fields.end(); ++it) {
                if (it.key() == "lastPrice" || it.key() == "previousClose") {
                    continue;  // our aliases, not service fields
                }
                // Overwrites a field of the same name and adds a new one. The two aliases are
                // skipped above, so a value the summary has under either name stays.
                info[it.key()] = it.value();
            }
        }
        return info;
    } catch (const std::exception& e) {
        return Result<Json>::failure(e.what());
    } catch (...) {
        return Result<Json>::failure(kUnexpected);
    }
}

Result<OptionExpirations> HttpQuoteClient::option_expirations(const std::string& symbol)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<OptionExpirations>::failure("No symbol given.");
        }
        // The answer holds the nearest expiration's whole chain besides the list: its contracts
        // are read as rows, not as a tree, and dropped.
        const std::string path = undated_options_path(symbol);
        auto body = get_chain_answer(path);
        if (!body) {
            return Result<OptionExpirations>::failure(body.error());
        }
        // Has to follow the read: a memo accepts a note only for a request it holds.
        note_nearest_chain(path, body->tree);
        return parse::expirations(body->tree);
    } catch (const std::exception& e) {
        return Result<OptionExpirations>::failure(e.what());
    } catch (...) {
        return Result<OptionExpirations>::failure(kUnexpected);
    }
}

Result<OptionChain> HttpQuoteClient::option_chain(const std::string& symbol, const std::string& expiration)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<OptionChain>::failure("No symbol given.");
        }
        // An invalid date ends here, before any request is sent.
        const QDate day = QDate::fromString(QString::fromStdString(expiration), "yyyy-MM-dd");
        if (!day.isValid()) {
            return Result<OptionChain>::failure("Invalid expiration date: " + expiration);
        }
        // Saves a request when the undated answer already contains this expiration; otherwise the
        // dated request follows.
        if (auto nearest = nearest_chain_answer(symbol, expiration)) {
            return parse::option_chain(*nearest, expiration);
        }
        // The service keys its expirations by 00:00 UTC of the day; should it list the day under
        // another time, the answer names that epoch and one more request uses it.
        const std::int64_t epoch = utc_midnight(day);
        auto fetch = [&](std::int64_t date) {
            return get_chain_answer("/v7/finance/options/" + symbol_path(symbol) +
                                    "?formatted=false&date=" + std::to_string(date));
        };
        auto body = fetch(epoch);
        if (!body) {
            return Result<OptionChain>::failure(body.error());
        }
        auto chain = parse::option_chain(*body, expiration);
        if (!chain) {
            // Even an answer without the wanted chain may list the expirations with their epochs,
            // and that list is searched for the day.
            const auto listed = parse::expirations(body->tree);
            if (listed) {
                auto it = listed->epoch_by_date.find(expiration);
                // For 2024-01-19 the first request used 1705622400; if the list has 1705640400
                // (05:00 UTC) for that day, one more request uses that. With an equal epoch the
                // same request would only be repeated, so the first failure is returned.
                if (it != listed->epoch_by_date.end() && it->second != epoch) {
                    auto second = fetch(it->second);
                    if (!second) {
                        return Result<OptionChain>::failure(second.error());
                    }
                    return parse::option_chain(*second, expiration);
                }
            }
        }
        return chain;
    } catch (const std::exception& e) {
        return Result<OptionChain>::failure(e.what());
    } catch (...) {
        return Result<OptionChain>::failure(kUnexpected);
    }
}

std::optional<ChainAnswer> HttpQuoteClient::nearest_chain_answer(const std::string& symbol,
                                                                 const std::string& expiration)
{
    // Asked for the expiration list, the answer without a date is already there (or on its way)
    // and holds the nearest expiration's whole chain: that expiration is not asked for again.
    // Which expiration that is was noted when the list was read; every other expiration's
    // chain is asked for without reading the answer again.
    const std::string undated = undated_options_path(symbol);
    const std::string request = origin_for(kDataHost) + undated;
    AnswerMemo* memo = current_answer_memo();
    // Without a memo, or with the undated request not in it, asking for that answer would cost a
    // request of its own, so the caller goes straight to the dated one.
    if (memo == nullptr || !memo->holds(request)) {
        return std::nullopt;
    }
    // No note yet does not rule the expiration out: the list may still be on its way to another
    // thread, and the answer is then read below.
    if (const auto nearest = memo->noted(request); nearest && *nearest != expiration) {
        return std::nullopt;
    }
    // Comes from the memo, after a wait if the request is still in flight. A failure is not passed
    // on: the caller falls back to the dated request.
    auto body = get_chain_answer(undated);
    if (!body) {
        return std::nullopt;
    }
    // Noted before the comparison, so that even a mismatch spares later callers from reading this
    // answer again.
    note_nearest_chain(undated, body->tree);
    if (parse::chain_expiration(body->tree) != expiration) {
        return std::nullopt;
    }
    return std::move(*body);
}

void HttpQuoteClient::note_nearest_chain(const std::string& undated_path, const Json& tree) const
{
    if (AnswerMemo* memo = current_answer_memo()) {
        // An answer that names no chain expiration is noted as well, as a text that equals no
        // valid date; option_chain then skips it without reading it again.
        memo->note(origin_for(kDataHost) + undated_path, parse::chain_expiration(tree).value_or(std::string()));
    }
}

Result<EarningsDates> HttpQuoteClient::earnings_dates(const std::string& symbol, int limit)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<EarningsDates>::failure("No symbol given.");
        }
        // earnings_calendar asks for the very same path, so within one memo both are served by one
        // request and differ only in how they read the answer.
        auto body = get_json(
            "/v10/finance/quoteSummary/" + symbol_path(symbol) + "?formatted=false&modules=calendarEvents", true);
        if (!body) {
            return Result<EarningsDates>::failure(body.error());
        }
        return parse::earnings_dates(*body, limit);
    } catch (const std::exception& e) {
        return Result<EarningsDates>::failure(e.what());
    } catch (...) {
        return Result<EarningsDates>::failure(kUnexpected);
    }
}

Result<Json> HttpQuoteClient::earnings_calendar(const std::string& symbol)
{
    try {
        if (base::trim_space(symbol).empty()) {
            return Result<Json>::failure("No symbol given.");
        }
        auto body = get_json(
            "/v10/finance/quoteSummary/" + symbol_path(symbol) + "?formatted=false&modules=calendarEvents", true);
        if (!body) {
            return Result<Json>::failure(body.error());
        }
        // Takes the calendar from the same kind of answer that earnings_dates reads, but without a
        // limit.
        return parse::calendar(*body);
    } catch (const std::exception& e) {
        return Result<Json>::failure(e.what());
    } catch (...) {
        return Result<Json>::failure(kUnexpected);
    }
}

}  // namespace quote
