/*
 * Finds a certificate bundle by trying fixed paths in order, then the library's default, with
 * bundle_at as the shared check.
 */
#include "platform/trust_store.h"

#include <QFileInfo>

namespace platform {

bool inject_os_trust_store()
{
    return true;
}

namespace {

std::optional<QString> bundle_at(const QString& path)
{
    const QFileInfo info(path);
    // An empty or unreadable file is passed over like a missing one, so the search goes on to the
    // next place; links are resolved in the result.
    if (!path.isEmpty() && info.isFile() && info.isReadable() && info.size() > 0) {
        return info.canonicalFilePath();
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> locate_ca_bundle(const std::function<QString()>& library_default)
{
    // Debian and Ubuntu; Fedora and RHEL; Alpine, Arch and the BSDs.
    static const char* const usual[] = {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                        "/etc/ssl/cert.pem"};
    for (const char* path : usual) {
        if (std::optional<QString> bundle = bundle_at(QString::fromLatin1(path))) {
            return bundle;
        }
    }
    return library_default ? bundle_at(library_default()) : std::nullopt;
}

}  // namespace platform
