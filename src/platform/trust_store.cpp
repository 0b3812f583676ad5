#include "platform/trust_store.h"

#include <QFileInfo>
#include <openssl/x509.h>

namespace platform {

bool inject_os_trust_store()
{
    return true;
}

std::optional<QString> locate_ca_bundle()
{
    const QString candidates[] = {
        QString::fromLocal8Bit(X509_get_default_cert_file()),
        QStringLiteral("/etc/ssl/certs/ca-certificates.crt"),
        QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),
        QStringLiteral("/etc/ssl/cert.pem"),
    };
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isFile() && info.isReadable() && info.size() > 0) {
            return info.canonicalFilePath();
        }
    }
    return std::nullopt;
}

}  // namespace platform
