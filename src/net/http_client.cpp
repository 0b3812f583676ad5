#include "net/http_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#if !defined(Q_OS_WIN)
#include <fcntl.h>
#endif

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/text_format.h"
#include "net/request_scope.h"
#include "shared/app_logging.h"

namespace net {

namespace {

// How often a transfer waiting on the network looks at its cancel flags and deadline.
constexpr long POLL_SLICE_MS = 25;

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one hop, shared with the C callbacks. The callbacks never throw: a failure there is
// recorded here and ends the transfer through curl's own error path.
struct Transfer {
    HttpResponse* response = nullptr;
    const HttpRequest* request = nullptr;
    CURL* handle = nullptr;
    std::size_t body_bytes = 0;
    std::size_t header_bytes = 0;
    bool sink_stopped = false;
    bool out_of_memory = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) noexcept
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body_bytes + n > t->request->max_body_bytes) {
        t->response->too_large = true;
        return 0;  // CURLE_WRITE_ERROR: the transfer ends here
    }
    t->body_bytes += n;
    try {
        // A redirect's own body is kept aside (and dropped); a sink sees only the final answer.
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        const bool passing_on = t->request->redirects != RedirectPolicy::none && is_redirect(status);
        if (t->request->body_sink && !passing_on) {
            if (!t->request->body_sink(std::string_view(data, n))) {
                t->sink_stopped = true;
                return 0;
            }
        } else {
            t->response->body.append(data, n);
        }
    } catch (...) {
        t->out_of_memory = true;
        return 0;
    }
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) noexcept
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->header_bytes += n;
    if (t->header_bytes > MAX_HEADER_BYTES) {
        t->response->too_large = true;
        return 0;
    }
    try {
        const std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer starts (100-continue, proxy): keep only the final answer's headers.
            t->response->headers.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string name = base::to_lower_ascii(base::trim_space(line.substr(0, colon)));
            std::string value = base::trim_space(line.substr(colon + 1));
            if (name == "set-cookie") {
                t->response->set_cookies.push_back(value);
            }
            t->response->headers.emplace_back(std::move(name), std::move(value));
        }
    } catch (...) {
        t->out_of_memory = true;
        return 0;
    }
    return n;
}

// Connections outlive their transfers (IdleMultiHandles): a process the program starts later, an
// installer among them, must not inherit them.
int close_on_exec(void*, curl_socket_t socket, curlsocktype) noexcept
{
#if !defined(Q_OS_WIN)
    const int flags = ::fcntl(socket, F_GETFD);
    if (flags >= 0) {
        ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
    }
#endif
    return CURL_SOCKOPT_OK;
}

// Test runs (ctest sets KESTRAVA_TEST_RUN) must never reach the internet: only loopback hosts.
bool blocked_in_test_run(const std::string& url)
{
    if (qEnvironmentVariableIsEmpty("KESTRAVA_TEST_RUN")) {
        return false;
    }
    const QString host = QUrl(QString::fromStdString(url)).host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1")) {
        return false;
    }
    const QStringList octets = host.split('.');
    bool numeric = octets.size() == 4;
    for (const QString& o : octets) {
        bool ok = false;
        const int v = o.toInt(&ok);
        numeric = numeric && ok && v >= 0 && v <= 255;
    }
    return !(numeric && octets.front() == QLatin1String("127"));
}

// DNS answers and TLS sessions shared by every transfer of the process, so that repeated requests
// to the same host skip the lookup and the full handshake. Made once, never freed.
struct SharedCache {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    static_cast<SharedCache*>(user)->locks[data].lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* user)
{
    static_cast<SharedCache*>(user)->locks[data].unlock();
}

CURLSH* shared_cache()
{
    static SharedCache* cache = [] {
        auto* c = new SharedCache;
        c->handle = curl_share_init();
        if (c->handle) {
            curl_share_setopt(c->handle, CURLSHOPT_LOCKFUNC, &lock_shared);
            curl_share_setopt(c->handle, CURLSHOPT_UNLOCKFUNC, &unlock_shared);
            curl_share_setopt(c->handle, CURLSHOPT_USERDATA, c);
            curl_share_setopt(c->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(c->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
        return c;
    }();
    return cache->handle;
}

// libcurl's global set-up, made by whichever thread sends the first request: that of a libcurl of
// 7.84 or later (CURL_VERSION_THREADSAFE, as Debian's is built) is safe beside the program's other
// threads.
CURLcode curl_start()
{
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    return started;
}

// Results that mean the request could not be made at all: libcurl's own set-up, an address it
// cannot use, and this machine's TLS set-up (engines, certificate, CA and revocation files).
constexpr CURLcode SETUP_FAILURES[] = {
    CURLE_UNSUPPORTED_PROTOCOL,  CURLE_FAILED_INIT,    CURLE_URL_MALFORMAT,         CURLE_NOT_BUILT_IN,
    CURLE_BAD_FUNCTION_ARGUMENT, CURLE_UNKNOWN_OPTION, CURLE_SSL_ENGINE_NOTFOUND,   CURLE_SSL_ENGINE_SETFAILED,
    CURLE_SSL_CERTPROBLEM,       CURLE_SSL_CIPHER,     CURLE_SSL_ENGINE_INITFAILED, CURLE_SSL_CACERT_BADFILE,
    CURLE_SSL_CRL_BADFILE,
};

bool is_setup_failure(CURLcode code)
{
    return std::find(std::begin(SETUP_FAILURES), std::end(SETUP_FAILURES), code) != std::end(SETUP_FAILURES);
}

// The reasons already logged. Callers tell the user only what could not be loaded; the reason goes
// to the log, once: it holds for every later request until the machine's set-up changes.
struct SetupFailureLog {
    std::mutex mutex;
    std::set<CURLcode> logged;
};

SetupFailureLog& setup_failure_log()
{
    static SetupFailureLog* log = new SetupFailureLog;  // requests may still end while the process does
    return *log;
}

void log_setup_failure(CURLcode reason, const std::string& text, const std::string& url)
{
    SetupFailureLog& failures = setup_failure_log();
    {
        const std::lock_guard<std::mutex> lock(failures.mutex);
        if (!failures.logged.insert(reason).second) {
            return;
        }
    }
    static const auto log = shared::get_logger("net.http_client");
    log->warn("HTTP request could not be made: {} (url={})", text, redacted_url(url));
}

// No transfer could be set up for the request.
void fail_to_start(HttpResponse& response, const std::string& url)
{
    response.error = "Could not start an HTTP transfer.";
    log_setup_failure(CURLE_FAILED_INIT, response.error, url);
}

// Multi handles that no transfer uses now, each with the connections its transfers left open. A
// hop takes one for its transfer and gives it back after, so that the next request, on whichever
// thread, goes over a connection kept open instead of connecting (and, over HTTPS, shaking hands)
// again, as a service that keeps its connections alive allows. One handle serves one transfer at
// a time: libcurl does not support one connection cache used by threads at the same time. Made
// once, never freed; as many as transfers ever ran at once.
class IdleMultiHandles {
public:
    CURLM* take()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                CURLM* multi = idle_.back();
                idle_.pop_back();
                return multi;
            }
        }
        return curl_multi_init();
    }

    void give_back(CURLM* multi)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            idle_.push_back(multi);
        } catch (...) {
            // No room to keep it: the handle and its connections stay unused.
        }
    }

private:
    std::mutex mutex_;
    std::vector<CURLM*> idle_;
};

IdleMultiHandles& idle_multi_handles()
{
    static IdleMultiHandles* handles = new IdleMultiHandles;
    return *handles;
}

// One hop's multi handle, given back when the hop ends unless the transfer left it failed.
class MultiLease {
public:
    MultiLease() : multi_(idle_multi_handles().take()) {}
    ~MultiLease()
    {
        if (multi_ == nullptr) {
            return;
        }
        if (failed_) {
            curl_multi_cleanup(multi_);
        } else {
            idle_multi_handles().give_back(multi_);
        }
    }
    MultiLease(const MultiLease&) = delete;
    MultiLease& operator=(const MultiLease&) = delete;

    CURLM* get() const { return multi_; }
    void mark_failed() { failed_ = true; }

private:
    CURLM* multi_;
    bool failed_ = false;
};

bool cancel_requested(const HttpRequest& request)
{
    return (request.cancel && request.cancel->load()) || scope_cancelled();
}

// The end of the whole call: its own time-out and the thread's scope, whichever comes first.
std::optional<Clock::time_point> call_deadline(const HttpRequest& request)
{
    std::optional<Clock::time_point> deadline = scope_deadline();
    if (request.total_timeout_ms > 0) {
        const auto own = Clock::now() + std::chrono::milliseconds(request.total_timeout_ms);
        deadline = deadline ? std::min(*deadline, own) : own;
    }
    return deadline;
}

// Rounded up: a call never ends before its deadline, so callers that check the same deadline
// afterwards see it as passed.
long remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<long>(std::max<long long>(0, left));
}

void mark_cancelled(HttpResponse& r)
{
    r.cancelled = true;
    r.error = "Request cancelled.";
}

void mark_timed_out(HttpResponse& r, const std::string& detail = {})
{
    r.timed_out = true;
    r.error = detail.empty() ? std::string("Request timed out.") : "Request timed out: " + detail;
}

// One request to one address, redirects not followed. Runs the transfer in slices so that a
// cancel or the deadline ends it promptly even while the server stays silent.
void perform_hop(const HttpRequest& request, const std::string& url, const std::optional<Clock::time_point>& deadline,
                 HttpResponse& response)
{
    // The lease outlives the easy handle, which leaves the multi handle before it goes back.
    MultiLease lease;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    CURLM* const multi = lease.get();
    if (!curl || multi == nullptr) {
        fail_to_start(response, url);
        return;
    }
    CURL* h = curl.get();
    Transfer transfer{&response, &request, h};
    char error_buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (request.head_only) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals in threads
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &close_on_exec);
    long connect_ms = std::max(1L, request.connect_timeout_ms);
    if (deadline) {
        const long left = std::max(1L, remaining_ms(*deadline));
        connect_ms = std::min(connect_ms, left);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, left);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    if (request.stall_timeout_ms > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, request.stall_min_bytes_per_s));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.stall_timeout_ms + 999) / 1000));
    }
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // every hop is checked by http_get
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_bundle.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_bundle.c_str());
    }
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl can decode
    if (CURLSH* share = shared_cache()) {
        curl_easy_setopt(h, CURLOPT_SHARE, share);
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(headers, &curl_slist_free_all);
    if (headers) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    }

    if (curl_multi_add_handle(multi, h) != CURLM_OK) {
        lease.mark_failed();
        fail_to_start(response, url);
        return;
    }
    std::optional<CURLcode> result;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            response.error = "HTTP transfer failed.";
            lease.mark_failed();
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
            }
        }
        if (result || running == 0) {
            break;
        }
        if (cancel_requested(request)) {
            mark_cancelled(response);
            break;
        }
        long wait_ms = POLL_SLICE_MS;
        if (deadline) {
            const long left = remaining_ms(*deadline);
            if (left <= 0) {
                mark_timed_out(response);
                break;
            }
            wait_ms = std::min(wait_ms, left);
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(1L, wait_ms)), nullptr);
    }
    curl_multi_remove_handle(multi, h);

    char* content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    if (content_type) {
        response.content_type = content_type;
    }
    response.final_url = url;
    if (!response.error.empty()) {
        response.status = 0;
        return;
    }
    const CURLcode rc = result.value_or(CURLE_OK);
    if (rc != CURLE_OK) {
        response.status = 0;
        if (response.too_large) {
            response.error = "Answer too large: over " + std::to_string(request.max_body_bytes) + " bytes.";
        } else if (transfer.out_of_memory) {
            response.error = "Not enough memory for the answer.";
        } else if (transfer.sink_stopped && !cancel_requested(request)) {
            // The caller had what it wanted: the answer's status stays for it to read.
            mark_cancelled(response);
            response.sink_stopped = true;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
        } else if (transfer.sink_stopped || cancel_requested(request)) {
            mark_cancelled(response);
        } else {
            const std::string detail =
                error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
            if (rc == CURLE_OPERATION_TIMEDOUT) {
                mark_timed_out(response, detail);
            } else {
                response.error = detail;
                if (is_setup_failure(rc)) {
                    log_setup_failure(rc, detail, url);
                }
            }
        }
        return;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
}

}  // namespace

std::vector<std::string> HttpResponse::header_values(std::string_view name) const
{
    const std::string wanted = base::to_lower_ascii(name);
    std::vector<std::string> out;
    for (const auto& [k, v] : headers) {
        if (k == wanted) {
            out.push_back(v);
        }
    }
    return out;
}

std::string HttpResponse::failure_text() const
{
    if (!error.empty()) {
        return error;
    }
    if (status < 200 || status >= 300) {
        return "HTTP " + std::to_string(status);
    }
    return {};
}

HttpResponse http_get(const HttpRequest& request)
{
    HttpResponse response;
    if (const CURLcode started = curl_start(); started != CURLE_OK) {
        response.error = "The HTTP and TLS library could not be initialised.";
        log_setup_failure(started, response.error + " " + curl_easy_strerror(started), request.url);
        return response;
    }
    const std::optional<Clock::time_point> deadline = call_deadline(request);
    std::string url = request.url;
    std::vector<std::string> cookies;
    for (int hop = 0;; ++hop) {
        if (cancel_requested(request)) {
            mark_cancelled(response);
            break;
        }
        if (deadline && remaining_ms(*deadline) <= 0) {
            mark_timed_out(response);
            break;
        }
        if (blocked_in_test_run(url)) {
            response.error = "Network access outside loopback is disabled in test runs.";
            break;
        }
        response = HttpResponse{};
        perform_hop(request, url, deadline, response);
        cookies.insert(cookies.end(), response.set_cookies.begin(), response.set_cookies.end());
        if (!response.transport_ok() || request.redirects == RedirectPolicy::none || !is_redirect(response.status)) {
            break;
        }
        const auto locations = response.header_values("location");
        if (locations.empty()) {
            break;  // a redirect status without a place to go: the answer as it is
        }
        if (hop >= request.max_redirects) {
            response.status = 0;
            response.error = "Too many redirects.";
            break;
        }
        const std::string target = resolve_redirect(url, locations.front());
        if (target.empty() || !redirect_allowed(request.redirects, request.url, target)) {
            response.status = 0;
            response.redirect_refused = true;
            response.error = "Refused redirect to " + redacted_url(target.empty() ? locations.front() : target);
            break;
        }
        url = target;
    }
    response.set_cookies = std::move(cookies);
    return response;
}

std::string percent_encode(std::string_view text, std::string_view keep)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool plain = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
                           (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
        if (plain && c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string quote_service_origin(std::string_view service_origin)
{
    const QByteArray env = qgetenv("KESTRAVA_QUOTE_BASE_URL");
    std::string base = base::trim_space(env.toStdString());
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (base.empty()) {
        return std::string(service_origin);
    }
    return base;
}

namespace detail {

void reset_setup_failure_log_for_tests()
{
    SetupFailureLog& failures = setup_failure_log();
    const std::lock_guard<std::mutex> lock(failures.mutex);
    failures.logged.clear();
}

}  // namespace detail

}  // namespace net
