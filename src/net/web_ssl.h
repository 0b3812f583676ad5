#pragma once
// TLS trust of the program's HTTPS requests: verification against the operating system's
// certificate store, the CA-bundle variables other HTTP stacks read, and the one bundle the
// program's own requests trust (or the system default).
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace net {

inline constexpr const char* CA_BUNDLE_ENV_NAMES[] = {"SSL_CERT_FILE", "REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE"};

// Prepares the trust; safe to call any number of times. Each CA-bundle variable that does not
// exist at all is set to the bundle's path; a present one (even empty) is never overwritten.
void configure_web_ssl();

struct WebSslContext {
    QString ca_bundle_path;  // empty: the system's default authorities
};

// The shared context, built once per process on the first call.
std::shared_ptr<const WebSslContext> build_web_ssl_context();

namespace detail {
// Tests only: forget the injection and the shared context; replace the bundle locator
// (nullptr restores the platform's).
void reset_web_ssl_for_tests(std::function<std::optional<QString>()> locator = nullptr);
}  // namespace detail

}  // namespace net
