/*
 * Makes an Ed25519 key pair, signs update metadata with it and builds the trust settings that name
 * its public half. A test describes a package with package_payload, wraps that in a signed
 * envelope, and write_envelope stores the result at the package's metadata path. trust_for turns
 * the same key into an UpdateTrust, which ScopedUpdateTrust puts in force process-wide until it is
 * destroyed. Failures to make a key, sign, read the package or write the envelope are thrown as
 * std::runtime_error.
 */
#include "support/update_signing.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <stdexcept>

#include "upd/package_names.h"
#include "upd/update_crypto.h"

namespace test_support {

namespace {

EVP_PKEY* as_key(void* key)
{
    return static_cast<EVP_PKEY*>(key);
}

}  // namespace

TestSigningKey::TestSigningKey()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    // The context may be null here; EVP_PKEY_CTX_free accepts that, so one branch covers all three
    // failures.
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("Ed25519 key generation failed");
    }
    EVP_PKEY_CTX_free(ctx);
    key_ = key;
}

TestSigningKey::TestSigningKey(const QByteArray& secret)
{
    // OpenSSL copies the bytes, so the secret need not outlive this call. A length other than 32
    // gives null.
    key_ = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(secret.constData()),
                                        static_cast<size_t>(secret.size()));
    if (!key_) {
        throw std::runtime_error("bad Ed25519 secret");
    }
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(as_key(key_));
}

QByteArray TestSigningKey::public_key() const
{
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(as_key(key_), raw, &size);
    return QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(size));
}

QString TestSigningKey::public_key_base64() const
{
    return QString::fromLatin1(public_key().toBase64());
}

QByteArray TestSigningKey::sign(const QByteArray& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t size = sizeof sig;
    // Ed25519 hashes internally, so the digest argument must stay null and the whole message goes
    // through one EVP_DigestSign call; the streaming update calls do not work with it.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, as_key(key_)) == 1 &&
                    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                                   static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        throw std::runtime_error("Ed25519 signing failed");
    }
    return QByteArray(reinterpret_cast<const char*>(sig), static_cast<int>(size));
}

Json TestSigningKey::envelope(const Json& payload, const QString& key_id) const
{
    Json out = Json::object();
    out["key_id"] = key_id.toStdString();
    // The signature covers the canonical bytes of the payload alone, so key_id and the envelope's
    // own indentation are outside it. A payload changed afterwards needs a new envelope.
    out["signature"] = sign(upd::canonical_payload(payload)).toBase64().toStdString();
    out["payload"] = payload;
    return out;
}

Json package_payload(const QString& package, const QString& filename, const QString& version)
{
    QFile file(package);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read test package");
    }
    const QByteArray bytes = file.readAll();
    Json payload = Json::object();
    payload["filename"] = filename.toStdString();
    payload["platform"] = upd::current_platform_key().toStdString();
    payload["version"] = version.toStdString();
    // Size and hash come from the same read, so they describe the same content.
    payload["size"] = static_cast<std::int64_t>(bytes.size());
    payload["sha256"] = upd::sha256_hex(bytes).toStdString();
    return payload;
}

QByteArray write_envelope(const QString& package, const Json& envelope)
{
    const QByteArray bytes = QByteArray::fromStdString(envelope.dump(2));
    QFile file(upd::metadata_path(package));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write envelope");
    }
    return bytes;
}

ScopedUpdateTrust::ScopedUpdateTrust(upd::UpdateTrust trust, upd::InstalledApplication app)
    : saved_app_(upd::installed_application())
{
    upd::set_update_trust_override(std::move(trust));
    upd::set_installed_application(app);
}

ScopedUpdateTrust::~ScopedUpdateTrust()
{
    // Clears the override rather than bringing back an earlier one, so keep only one of these
    // objects alive at a time.
    upd::set_update_trust_override(std::nullopt);
    upd::set_installed_application(saved_app_);
}

upd::UpdateTrust trust_for(const TestSigningKey& key, const QString& host, int port, const QString& ca_bundle)
{
    upd::UpdateTrust trust;
    trust.origins.push_back({host, port});
    // Matches the default key_id of envelope(); an envelope made with another id names a key this
    // trust does not list.
    trust.keys[QStringLiteral("test")] = key.public_key_base64();
    trust.ca_bundle = ca_bundle;
    return trust;
}

}  // namespace test_support
