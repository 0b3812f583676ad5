#include "net/http_client.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "base/text_format.h"

namespace quote {

namespace {

struct Transfer {
    HttpResponse* response = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    t->response->body.append(data, size * count);
    return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer starts (redirect or 100-continue): keep only the final answer's headers.
        t->response->headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name = common::to_lower_ascii(common::trim_space(line.substr(0, colon)));
        std::string value = common::trim_space(line.substr(colon + 1));
        if (name == "set-cookie") {
            t->response->set_cookies.push_back(value);
        }
        t->response->headers.emplace_back(std::move(name), std::move(value));
    }
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel && t->cancel->load()) {
        return 1;  // aborts the transfer with CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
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

}  // namespace

void ensure_curl_initialized()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::vector<std::string> HttpResponse::header_values(std::string_view name) const
{
    const std::string wanted = common::to_lower_ascii(name);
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
    ensure_curl_initialized();
    HttpResponse response;
    if (request.cancel && request.cancel->load()) {
        response.cancelled = true;
        response.error = "Request cancelled.";
        return response;
    }
    if (blocked_in_test_run(request.url)) {
        response.error = "Network access outside loopback is disabled in test runs.";
        return response;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        response.error = "Could not start an HTTP transfer.";
        return response;
    }
    Transfer transfer{&response, request.cancel};
    char error_buffer[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals in threads
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, request.connect_timeout_ms));
    if (request.total_timeout_ms > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.total_timeout_ms);
    }
    if (request.stall_timeout_ms > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.stall_timeout_ms + 999) / 1000));
    }
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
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

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    if (content_type) {
        response.content_type = content_type;
    }
    if (rc != CURLE_OK) {
        response.status = 0;
        response.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
        response.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
        if (response.cancelled) {
            response.error = "Request cancelled.";
        } else {
            std::string detail = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
            response.error = response.timed_out ? "Request timed out: " + detail : detail;
        }
        return response;
    }
    response.status = status;
    return response;
}

std::string percent_encode(std::string_view text, std::string_view keep)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool plain = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'
            || (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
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
    std::string base = common::trim_space(env.toStdString());
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (base.empty()) {
        return std::string(service_origin);
    }
    return base;
}

}  // namespace quote
