#include "net/web_ssl.h"

#include "net/openssl_calls.h"
#include "platform/trust_store.h"

#include <QFile>
#include <atomic>
#include <mutex>

namespace net {
namespace {

std::atomic<bool> g_truststore_injected{false};
std::mutex g_mutex;
std::shared_ptr<const WebSslContext> g_context;
std::function<std::optional<QString>()> g_locator;

std::optional<QString> locate_bundle()
{
    try {
        std::function<std::optional<QString>()> locator;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            locator = g_locator;
        }
        return locator ? locator() : platform::locate_ca_bundle([] {
            const OpenSslCalls* ssl = openssl_calls();
            return ssl != nullptr ? QString::fromLocal8Bit(ssl->default_cert_file()) : QString();
        });
    } catch (...) {
        return std::nullopt;
    }
}

// Whether OpenSSL accepts the file as a set of trusted authorities.
bool bundle_loads(const QString& path)
{
    const OpenSslCalls* ssl = openssl_calls();
    if (ssl == nullptr) {
        return false;
    }
    SSL_CTX* ctx = ssl->ctx_new(ssl->tls_client_method());
    if (ctx == nullptr) {
        return false;
    }
    const bool ok = ssl->ctx_load_verify_locations(ctx, QFile::encodeName(path).constData(), nullptr) == 1;
    ssl->ctx_free(ctx);
    return ok;
}

}  // namespace

void configure_web_ssl()
{
    if (!g_truststore_injected.load()) {
        try {
            if (platform::inject_os_trust_store()) {
                g_truststore_injected = true;
            }
        } catch (...) {
            // Tried again on the next call.
        }
    }
    const std::optional<QString> bundle = locate_bundle();
    if (!bundle.has_value() || bundle->isEmpty()) {
        return;
    }
    for (const char* name : CA_BUNDLE_ENV_NAMES) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, QFile::encodeName(*bundle));
        }
    }
}

std::shared_ptr<const WebSslContext> build_web_ssl_context()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_context) {
            return g_context;
        }
    }
    configure_web_ssl();
    auto context = std::make_shared<WebSslContext>();
    const std::optional<QString> bundle = locate_bundle();
    if (bundle.has_value() && !bundle->isEmpty() && bundle_loads(*bundle)) {
        context->ca_bundle_path = *bundle;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_context) {
        g_context = context;
    }
    return g_context;
}

namespace detail {

void reset_web_ssl_for_tests(std::function<std::optional<QString>()> locator)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_truststore_injected = false;
    g_context.reset();
    g_locator = std::move(locator);
}

}  // namespace detail

}  // namespace net
