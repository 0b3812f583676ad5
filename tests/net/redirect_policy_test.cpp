/*
 * Checks the redirect rules on plain strings, without a network. A Location is first resolved
 * against the current address, then the pair is judged by policy, and addresses are shortened
 * before they appear in messages. An unusable Location resolves to an empty string, which the
 * policy refuses.
 */
#include <gtest/gtest.h>

#include "net/redirect_policy.h"

using net::RedirectPolicy;

TEST(RedirectPolicy, SameHostNeverDowngraded)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // Host case is ignored and a missing port equals the default, so :443 matches https. An
    // upgrade from http is allowed between default ports, but not on an explicit 8080 kept for
    // both schemes.
    const Case cases[] = {
        {"https://query2.example.com/a", "https://query2.example.com/b?x=1", true},
        {"https://query2.example.com/a", "https://QUERY2.example.com/b", true},
        {"https://query2.example.com/a", "https://query2.example.com:443/b", true},
        {"http://query2.example.com/a", "https://query2.example.com/b", true},   // upgrade
        {"https://query2.example.com/a", "http://query2.example.com/b", false},  // downgrade
        {"https://query2.example.com/a", "https://evil.example.net/b", false},
        {"https://query2.example.com/a", "https://query1.example.com/b", false},
        {"https://query2.example.com/a", "https://query2.example.com:8443/b", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", false},
        {"http://127.0.0.1:8080/a", "https://127.0.0.1:8080/b", false},
        {"https://query2.example.com/a", "ftp://query2.example.com/b", false},
        {"https://query2.example.com/a", "file:///etc/passwd", false},
        {"https://query2.example.com/a", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::redirect_allowed(RedirectPolicy::same_host, c.from, c.to), c.allowed)
            << c.from << " -> " << c.to;
        // The policy none refuses even the pairs that same_host allows.
        EXPECT_FALSE(net::redirect_allowed(RedirectPolicy::none, c.from, c.to));
    }
}

TEST(RedirectPolicy, ResolvesRelativeLocationsAndHidesQueriesInErrors)
{
    EXPECT_EQ(net::resolve_redirect("https://h.example/a/b?q=1", "c"), "https://h.example/a/c");
    EXPECT_EQ(net::resolve_redirect("https://h.example/a/b", "/x?y=2"), "https://h.example/x?y=2");
    EXPECT_EQ(net::resolve_redirect("https://h.example/a", "//other.example/p"), "https://other.example/p");
    EXPECT_EQ(net::resolve_redirect("https://h.example/a", "javascript:alert(1)"), "");
    // User, password, query and fragment are dropped; scheme, host and path remain.
    EXPECT_EQ(net::redacted_url("https://user:pw@h.example/p?crumb=secret#f"), "https://h.example/p");
}
