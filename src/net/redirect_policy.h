#pragma once
// Where a redirect may send one of our requests. Every hop is checked against the address the
// request was first sent to: the same host, and never from HTTPS down to plain HTTP, so that an
// answer (and the cookies sent along) never comes from or goes to someone else.
#include <string>

namespace net {

enum class RedirectPolicy {
    none,       // a redirect answer is handed back as it is
    same_host,  // followed while the host stays the same and HTTPS is never given up
};

// The absolute address `location` points to from `current` (relative locations resolved);
// empty when it is no http or https address.
std::string resolve_redirect(const std::string& current, const std::string& location);

// True when `policy` lets a request first sent to `origin` continue at `target`: same host
// (letter case ignored), http or https, no step down from https, and the same port unless the
// step is from http up to https on the default ports.
bool redirect_allowed(RedirectPolicy policy, const std::string& origin, const std::string& target);

// An address fit for an error text: no user name, password or query.
std::string redacted_url(const std::string& url);

}  // namespace net
