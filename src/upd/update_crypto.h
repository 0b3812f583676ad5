#pragma once
// The primitives the package checks stand on: strict base64, SHA-256 and Ed25519 (OpenSSL).
#include <QByteArray>
#include <QString>

#include <optional>

namespace upd {

// Standard alphabet, length a multiple of four, "=" only as the last one or two characters,
// nothing after it, no white space. Nothing when the text breaks any of these rules.
std::optional<QByteArray> strict_base64_decode(const QByteArray& text);

// 64 lower-case hexadecimal digits.
QString sha256_hex(const QByteArray& bytes);

// Digest of a file read in pieces; nothing when it cannot be opened or read.
std::optional<QString> sha256_hex_file(const QString& path);

// Pure Ed25519 (no pre-hash, no context). False for a key that is not 32 bytes, a signature that
// is not 64 bytes, or one that does not verify.
bool ed25519_verify(const QByteArray& public_key, const QByteArray& signature, const QByteArray& message);

}  // namespace upd
