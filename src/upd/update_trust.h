#pragma once
// Which addresses may serve updates and which packages may be staged or installed. Trust is fixed
// when the program is built (allowed origins and signing keys); nothing at run time adds to it.
// Every check reports a refusal by throwing UpdateError.
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "base/json.h"

namespace upd {

struct UpdateOrigin {
    QString host;  // lower case, matched exactly
    int port = 443;
};

struct UpdateTrust {
    std::vector<UpdateOrigin> origins;
    std::map<QString, QString> keys;  // key id -> base64 of a raw 32-byte Ed25519 public key
    QString ca_bundle;                // PEM authorities for the update connections; empty: the system's

    // The build's facts: its update hosts on port 443 and its signing keys.
    static UpdateTrust from_build();
};

// The trust in force: the build's, or what a test put in its place.
UpdateTrust current_update_trust();

// Tests only: replace the build's trust in code (std::nullopt restores it).
void set_update_trust_override(std::optional<UpdateTrust> trust);

// The application whose packages the release-install check accepts and whose version a package
// named with its prefix must be newer than.
struct InstalledApplication {
    QString package_prefix;  // empty: "kestrava" when the executable's name holds it, else "vt"
    QString version;         // empty: the updater's own version
};
InstalledApplication installed_application();
void set_installed_application(const InstalledApplication& app);

// Refuses an address that is not https on an allowed host and port, under /updates/, without
// user information, query or fragment.
void require_update_url(const QString& url, const UpdateTrust& trust = current_update_trust());

// The envelope's path: the package's full name followed by ".sig.json", in the same folder.
QString metadata_path(const QString& package);

// The bytes the signature covers: the payload as canonical JSON (sorted keys, no blanks, ASCII).
QByteArray canonical_payload(const Json& payload);

// Checks key, signature, file name, platform, version, size and digest in that order and returns
// the payload. The platform is the running build's unless `platform_key` is given.
Json verify_package(const QString& package, const Json& envelope,
                    const std::optional<QString>& expected_name = std::nullopt,
                    const UpdateTrust& trust = current_update_trust());

// Re-reads the envelope stored beside a staged package and verifies both, in every build; the
// package must be a regular file whose own name is the signed name and must belong to the
// installed application. Returns the payload.
Json verify_release_install(const QString& package, const UpdateTrust& trust = current_update_trust());

}  // namespace upd
