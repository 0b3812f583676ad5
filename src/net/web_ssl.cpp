/*
 * Prepares the process's TLS trust and caches one context holding the CA bundle path. Building the
 * context first runs the configuration, then locates the bundle and tries it in OpenSSL before
 * recording its path. The cached context and the replaceable locator share one mutex, which is not
 * held during the slow work.
 */
#include "net/web_ssl.h"

#include "platform/trust_store.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QFile>
#include <atomic>
#include <mutex>

namespace net {
namespace {

std::atomic<bool> g_truststore_injected{false};
// Guards g_context and g_locator; the injection flag is atomic because configure_web_ssl reads and
// sets it without this lock.
std::mutex g_mutex;
std::shared_ptr<const WebSslContext> g_context;
std::function<std::optional<QString>()> g_locator;

std::optional<QString> locate_bundle()
{
    try {
        std::function<std::optional<QString>()> locator;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // Copied under the lock and called after its release, so a slow locator holds up no
            // one and one that takes the lock itself cannot deadlock.
            locator = g_locator;
        }
        return locator
                   ? locator()
                   : platform::locate_ca_bundle([] { return QString::fromLocal8Bit(X509_get_default_cert_file()); });
    } catch (...) {
        // A locator that throws counts as having found no bundle.
        return std::nullopt;
    }
}

// Whether OpenSSL accepts the file as a set of trusted authorities.
bool bundle_loads(const QString& path)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) {
        return false;
    }
    const bool ok = SSL_CTX_load_verify_locations(ctx, QFile::encodeName(path).constData(), nullptr) == 1;
    SSL_CTX_free(ctx);
    return ok;
}

}  // namespace

void configure_web_ssl()
{
    // The flag is set only on success, so a false result, like an exception, leaves the injection
    // to be tried again.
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
    // A bundle that is missing or that OpenSSL rejects leaves the path empty, which selects the
    // system's default authorities.
    if (bundle.has_value() && !bundle->isEmpty() && bundle_loads(*bundle)) {
        context->ca_bundle_path = *bundle;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // The lock was released during the build, so another thread may have stored its context
    // meanwhile. The first one stored wins and every caller gets that one.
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
