/*
 * Decodes base64 text into bytes, computes SHA-256 digests as hexadecimal text and checks Ed25519
 * signatures, with OpenSSL's EVP calls doing the cryptography. The functions share no state, and
 * OpenSSL contexts and keys are held in unique_ptr, so an early return frees them. Failure comes
 * back as an empty value or false.
 */
#include "upd/update_crypto.h"

#include <openssl/evp.h>

#include <QFile>

#include <memory>

namespace upd {

namespace {

int base64_value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext new_digest_context()
{
    return DigestContext(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
}

QString to_hex(const unsigned char* data, unsigned int size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)).toHex());
}

}  // namespace

std::optional<QByteArray> strict_base64_decode(const QByteArray& text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // Counts at most two trailing "=" characters; a third stays in the decoded range, where
    // base64_value refuses it. Empty text passes the length test and decodes to an empty array,
    // not to nullopt.
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    unsigned int buffer = 0;
    int bits = 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const int v = base64_value(text[i]);
        if (v < 0) {
            return std::nullopt;  // white space, "=" in the middle, anything outside the alphabet
        }
        // Only the low `bits` bits are still pending; older ones may shift out of the unsigned
        // value. "TWE=" gives 19, 22 and 4: after 22 the 12 pending bits yield 77 ("M"), after 4
        // the 10 pending bits yield 97 ("a"), and the last 2 bits are dropped.
        buffer = (buffer << 6) | static_cast<unsigned int>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

QString sha256_hex(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &size, EVP_sha256(), nullptr) != 1) {
        return QString();  // matches no digest
    }
    return to_hex(digest, size);
}

std::optional<QString> sha256_hex_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    DigestContext ctx = new_digest_context();
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    // One 64 KiB buffer serves the whole file, so memory use does not grow with its size. An empty
    // file skips the update and gets the digest of no bytes.
    QByteArray chunk(65536, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        if (EVP_DigestUpdate(ctx.get(), chunk.constData(), static_cast<size_t>(n)) != 1) {
            return std::nullopt;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        return std::nullopt;
    }
    return to_hex(digest, size);
}

bool ed25519_verify(const QByteArray& public_key, const QByteArray& signature, const QByteArray& message)
{
    // Checked first because the calls below pass 32 and 64 as fixed lengths; a shorter array would
    // be read past its end.
    if (public_key.size() != 32 || signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(public_key.constData()), 32),
        &EVP_PKEY_free);
    if (!key) {
        return false;
    }
    DigestContext ctx = new_digest_context();
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Only 1 means verified; zero and negative results both become false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

}  // namespace upd
