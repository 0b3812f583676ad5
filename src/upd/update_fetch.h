#pragma once
// One update request over HTTPS: redirects followed here, hop by hop, and every address checked
// against the update origin before it is contacted; the trust's authorities verify the server.
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "upd/update_trust.h"

namespace upd {

inline constexpr int MAX_UPDATE_REDIRECTS = 5;

struct FetchRequest {
    QString url;
    bool head = false;
    QString user_agent;           // empty: no User-Agent of our own
    long timeout_ms = 3000;       // the whole request, every hop included; 0: no such limit
    long connect_timeout_ms = 0;  // each connection; 0: timeout_ms, else the client's default
    // A transfer slower than stall_min_bytes_per_s for stall_timeout_ms ends (0: off).
    long stall_timeout_ms = 0;
    long stall_min_bytes_per_s = 1;
    std::size_t max_body_bytes = 1024 * 1024;
    // Receives the body in pieces instead of FetchResult::body; false stops the transfer.
    std::function<bool(std::string_view)> sink;
    // Called before the next hop of a redirect: what a sink got so far was a redirect's body.
    std::function<void()> discard;
    const std::atomic<bool>* cancel = nullptr;
};

struct FetchResult {
    long status = 0;  // final status; 0 without an answer
    std::string body;
    QString final_url;
    QString error;  // transport failure; empty when an answer came
    bool too_large = false;
    bool cancelled = false;

    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// Throws UpdateError when an address (the first or a redirect's) is refused by the origin check.
FetchResult fetch_update(const FetchRequest& request, const UpdateTrust& trust);

}  // namespace upd
