#pragma once
// The quote-service client over libcurl. One instance serves any number of threads: each call
// makes its own transfers, and the session (cookie and crumb) is shared and guarded.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/http_client.h"
#include "quote/chain_answer.h"
#include "quote/quote_client.h"
#include "quote/quote_parsers.h"

namespace quote {

struct QuoteClientOptions {
    // Scheme and host of every request ("https://query2.finance.yahoo.com" style, no path).
    // Empty: KESTRAVA_QUOTE_BASE_URL when set, else the service's own hosts.
    std::string base_url;
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;
    // After a failed session handshake, requests that need the session fail at once with the
    // same error for this long instead of each waiting out another handshake.
    long session_retry_after_ms = 30000;
    std::string user_agent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
};

class HttpQuoteClient : public QuoteClient {
public:
    explicit HttpQuoteClient(QuoteClientOptions options = {});
    ~HttpQuoteClient() override;

    Result<PriceHistory> history(const std::string& symbol, const HistoryRequest& request) override;
    Result<FastQuote> fast_quote(const std::string& symbol) override;
    Result<Json> company_info(const std::string& symbol) override;
    Result<OptionExpirations> option_expirations(const std::string& symbol) override;
    Result<OptionChain> option_chain(const std::string& symbol, const std::string& expiration) override;
    Result<EarningsDates> earnings_dates(const std::string& symbol, int limit = 12) override;
    Result<Json> earnings_calendar(const std::string& symbol) override;

    // How many times the session (cookie + crumb) has been fetched; for tests and diagnostics.
    int session_fetch_count() const;

    // The origin a request for `service_host` (e.g. "https://query2.finance.yahoo.com") goes to.
    std::string origin_for(const std::string& service_host) const;

private:
    struct Session {
        std::string cookie;  // "name=value; name2=value2"
        std::string crumb;
        std::uint64_t generation = 0;
        bool valid = false;
    };

    // GET a path of the data host: the answer, or the transport's failure. With `needs_crumb` the
    // session's cookie and crumb are sent and a 401 renews the session once and retries.
    // Inside an AnswerMemoScope a request already answered there is not sent again.
    Result<net::HttpResponse> get(const std::string& path_and_query, bool needs_crumb);
    // The same, always sent.
    Result<net::HttpResponse> ask(const std::string& path_and_query, bool needs_crumb);
    // The same answer read by `read` (text, reason out: the answer or none); a status other than
    // 2xx fails with the service's reason read from `tree_of` the answer.
    template <typename Answer, typename Read, typename TreeOf>
    Result<Answer> get_answer(const std::string& path_and_query, bool needs_crumb, Read&& read, TreeOf&& tree_of);
    // As JSON.
    Result<Json> get_json(const std::string& path_and_query, bool needs_crumb);
    // As an option chain answer (the session's cookie and crumb sent).
    Result<ChainAnswer> get_chain_answer(const std::string& path_and_query);
    // The answer without a date of `symbol` when it is `expiration`'s chain and the current memo
    // holds it; none otherwise (no request is sent for it then).
    std::optional<ChainAnswer> nearest_chain_answer(const std::string& symbol, const std::string& expiration);
    // Notes in the current memo which expiration's chain the answer without a date holds.
    void note_nearest_chain(const std::string& undated_path, const Json& tree) const;
    net::HttpResponse send(const std::string& url, const std::string& cookie) const;
    Result<Session> current_session();
    Result<Session> renew_session(std::uint64_t stale_generation);
    // Holds the session lock until the request's deadline at most; false when it did not come.
    bool lock_session(std::unique_lock<std::timed_mutex>& lock) const;
    Result<Session> fetch_session_locked();
    std::optional<std::string> recent_session_failure_locked() const;

    QuoteClientOptions options_;
    mutable std::timed_mutex session_mutex_;
    Session session_;
    std::optional<std::chrono::steady_clock::time_point> session_failed_at_;
    std::string session_failure_;
    std::atomic<int> session_fetches_{0};
};

}  // namespace quote
