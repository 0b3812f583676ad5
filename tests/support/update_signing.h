#pragma once
// Throw-away Ed25519 signing for update tests: a key made in the test, envelopes signed with it,
// and the trust that names it, injected in code. Include as "support/update_signing.h".
#include <QByteArray>
#include <QString>

#include "base/json.h"
#include "upd/update_trust.h"

namespace test_support {

class TestSigningKey {
public:
    TestSigningKey();  // a fresh random key
    // From a raw 32-byte secret (RFC 8032 vectors).
    explicit TestSigningKey(const QByteArray& secret);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray public_key() const;  // 32 raw bytes
    QString public_key_base64() const;
    QByteArray sign(const QByteArray& message) const;  // 64 bytes

    // {"key_id", "signature", "payload"} over the canonical payload.
    Json envelope(const Json& payload, const QString& key_id = QStringLiteral("test")) const;

private:
    void* key_ = nullptr;  // EVP_PKEY
};

// The payload that describes `package` as the file `filename` for this platform.
Json package_payload(const QString& package, const QString& filename, const QString& version);

// Writes the envelope beside `package` (metadata_path) and returns its bytes.
QByteArray write_envelope(const QString& package, const Json& envelope);

// Replaces the build's update trust and installed application for the life of the object.
class ScopedUpdateTrust {
public:
    explicit ScopedUpdateTrust(upd::UpdateTrust trust,
                               upd::InstalledApplication app = {QStringLiteral("kestrava"), QStringLiteral("1.1.21")});
    ~ScopedUpdateTrust();
    ScopedUpdateTrust(const ScopedUpdateTrust&) = delete;
    ScopedUpdateTrust& operator=(const ScopedUpdateTrust&) = delete;

private:
    upd::InstalledApplication saved_app_;
};

// Trust in `key` under key id "test" for the given origin.
upd::UpdateTrust trust_for(const TestSigningKey& key, const QString& host = QStringLiteral("updates.example.test"),
                           int port = 443, const QString& ca_bundle = {});

}  // namespace test_support
