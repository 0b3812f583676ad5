#pragma once
// A small blocking HTTP GET over libcurl: request headers, connect/total/stall time-outs, TLS
// verification on, redirects followed, and cancellation from another thread. Safe on any thread.
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quote {

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;  // 0: no limit on the whole transfer
    // Abort when no byte arrives for this long (0: off). A wait for data, not the whole transfer.
    long stall_timeout_ms = 0;
    bool follow_redirects = true;
    // Set to true from any thread to abort the transfer; checked at least once a second.
    const std::atomic<bool>* cancel = nullptr;
    std::string ca_bundle;  // empty: the system's trust store
};

struct HttpResponse {
    long status = 0;  // final HTTP status; 0 when no answer came
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, names lower-cased
    std::vector<std::string> set_cookies;  // every Set-Cookie value seen, redirects included
    std::string error;  // transport failure (connect, TLS, time-out, cancel); empty when an answer came
    bool timed_out = false;
    bool cancelled = false;

    bool transport_ok() const { return error.empty(); }
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // All values of one header (name compared case-insensitively).
    std::vector<std::string> header_values(std::string_view name) const;
    // Human-readable failure: the transport error, else "HTTP <status>", else empty.
    std::string failure_text() const;
};

// Runs curl_global_init once per process; every function here calls it, callers need not.
void ensure_curl_initialized();

// Under KESTRAVA_TEST_RUN (set by ctest) only loopback hosts are reached; any other URL fails at
// once, so that no test can touch the internet by accident.
HttpResponse http_get(const HttpRequest& request);

// Percent-encodes UTF-8 bytes: A-Z a-z 0-9 and "-._~" stay, as do the characters of `keep`;
// every other byte becomes %XX (upper-case hex). A blank becomes %20.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// The origin (scheme://host[:port]) for a request to the quote service whose own origin is
// `service_origin`: KESTRAVA_QUOTE_BASE_URL (trailing slashes dropped) when set and not blank,
// else `service_origin`.
std::string quote_service_origin(std::string_view service_origin);

}  // namespace quote
