#include "upd/update_fetch.h"

#include <QUrl>

#include <optional>

#include "net/http_client.h"
#include "net/redirect_policy.h"
#include "net/request_scope.h"

namespace upd {

namespace {

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

FetchResult fetch_update(const FetchRequest& request, const UpdateTrust& trust)
{
    // Without a whole-request limit only the caller's own scopes (and the stall limit) bound it.
    std::optional<net::RequestScope> scope;
    if (request.timeout_ms > 0) {
        scope.emplace(net::Clock::now() + std::chrono::milliseconds(request.timeout_ms), request.cancel);
    }
    FetchResult result;
    std::string url = request.url.toStdString();
    for (int hop = 0;; ++hop) {
        require_update_url(QString::fromStdString(url), trust);
        net::HttpRequest http;
        http.url = url;
        if (!request.user_agent.isEmpty()) {
            http.headers.emplace_back("User-Agent", request.user_agent.toStdString());
        }
        http.total_timeout_ms = std::max(0L, request.timeout_ms);
        if (request.connect_timeout_ms > 0) {
            http.connect_timeout_ms = request.connect_timeout_ms;
        } else if (request.timeout_ms > 0) {
            http.connect_timeout_ms = request.timeout_ms;
        }
        http.stall_timeout_ms = request.stall_timeout_ms;
        http.stall_min_bytes_per_s = request.stall_min_bytes_per_s;
        http.redirects = net::RedirectPolicy::none;
        http.max_body_bytes = request.max_body_bytes;
        http.head_only = request.head;
        http.cancel = request.cancel;
        http.ca_bundle = trust.ca_bundle.toStdString();
        http.body_sink = request.sink;
        net::HttpResponse response = net::http_get(http);
        result.final_url = QString::fromStdString(url);
        if (response.transport_ok() && is_redirect(response.status)) {
            const std::vector<std::string> location = response.header_values("location");
            const std::string next = location.empty() ? std::string() : net::resolve_redirect(url, location.front());
            if (!next.empty() && hop < MAX_UPDATE_REDIRECTS) {
                if (request.discard) {
                    request.discard();
                }
                url = next;
                continue;
            }
            if (!next.empty()) {
                result.error = QStringLiteral("Too many redirects.");
                return result;
            }
        }
        // A body the caller stopped on purpose still came with its status.
        const bool stopped_on_purpose = response.sink_stopped && response.status > 0;
        result.status = response.transport_ok() || stopped_on_purpose ? response.status : 0;
        if (stopped_on_purpose) {
            response.error.clear();
        }
        result.body = std::move(response.body);
        result.error = QString::fromStdString(response.error);
        result.too_large = response.too_large;
        result.cancelled = response.cancelled;
        return result;
    }
}

}  // namespace upd
