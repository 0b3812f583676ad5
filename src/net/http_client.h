#pragma once
// A small blocking HTTP client over libcurl. Every call is bounded: a total deadline (its own,
// and that of the thread's RequestScope), a cap on the decoded bytes of the answer, redirects
// checked hop by hop against one policy, and cancellation (its flag, the scope's, or
// cancel_all_requests) noticed within a few tens of milliseconds. Safe on any thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/redirect_policy.h"

namespace net {

// Well above the largest option chain the quote service sends (a few MB).
inline constexpr std::size_t DEFAULT_MAX_BODY_BYTES = 64u * 1024u * 1024u;
// Headers of all hops together.
inline constexpr std::size_t MAX_HEADER_BYTES = 256u * 1024u;

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    long connect_timeout_ms = 10000;
    // The whole call, every redirect included; 0: only the scope's deadline, if any.
    long total_timeout_ms = 30000;
    // Abort when fewer than stall_min_bytes_per_s arrive per second for this long (0: off). A
    // limit on a stalled or trickling transfer, not on the whole transfer.
    long stall_timeout_ms = 0;
    long stall_min_bytes_per_s = 1;
    RedirectPolicy redirects = RedirectPolicy::same_host;
    int max_redirects = 5;
    // Cap on the answer's body after content decoding (gzip and the like).
    std::size_t max_body_bytes = DEFAULT_MAX_BODY_BYTES;
    // HEAD instead of GET: status and headers only.
    bool head_only = false;
    // Set to true from any thread to abort the transfer.
    const std::atomic<bool>* cancel = nullptr;
    std::string ca_bundle;  // empty: the system's trust store
    // When set, the final answer's body goes here piece by piece instead of into the response
    // (the cap still counts it); returning false aborts the transfer. Runs on the calling thread.
    std::function<bool(std::string_view)> body_sink;
};

struct HttpResponse {
    long status = 0;  // final HTTP status; 0 when no answer came
    std::string body;
    std::string content_type;
    std::string final_url;                                     // where the answer came from, after redirects
    std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, names lower-cased
    std::vector<std::string> set_cookies;                      // every Set-Cookie value seen, redirects included
    // Transport failure (connect, TLS, time-out, cancel, cap, refused redirect); empty when an
    // answer came.
    std::string error;
    bool timed_out = false;
    bool cancelled = false;
    bool too_large = false;
    bool redirect_refused = false;
    // The request's body_sink ended the transfer; `status` is still that of the answer.
    bool sink_stopped = false;

    bool transport_ok() const { return error.empty(); }
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // All values of one header (name compared case-insensitively).
    std::vector<std::string> header_values(std::string_view name) const;
    // Human-readable failure: the transport error, else "HTTP <status>", else empty.
    std::string failure_text() const;
};

// Under KESTRAVA_TEST_RUN (set by ctest) only loopback hosts are reached; any other URL fails at
// once, so that no test can touch the internet by accident. A request that cannot be made at all
// (libcurl's set-up, an address libcurl refuses, the TLS set-up, no usable CA file) logs its
// reason as a warning (logger "net.http_client"), once per reason for the process.
HttpResponse http_get(const HttpRequest& request);

// Percent-encodes UTF-8 bytes: A-Z a-z 0-9 and "-._~" stay, as do the characters of `keep`;
// every other byte becomes %XX (upper-case hex). A blank becomes %20.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// The origin (scheme://host[:port]) for a request to the quote service whose own origin is
// `service_origin`: KESTRAVA_QUOTE_BASE_URL (trailing slashes dropped) when set and not blank,
// else `service_origin`.
std::string quote_service_origin(std::string_view service_origin);

namespace detail {
// Tests only: forget which reasons were logged.
void reset_setup_failure_log_for_tests();
}  // namespace detail

}  // namespace net
