#pragma once
// Compact version tokens: seven digits, 2 + 2 + 3 for major, minor and patch (1.1.21 -> 0101021).
#include <QString>

#include <array>

namespace upd {

// The first three digit runs of `version` as numbers (missing ones 0); runs too long for 64 bits
// saturate, which the token's clamp makes harmless.
std::array<unsigned long long, 3> version_parts(const QString& version);

// Seven-digit token of a version: each part clamped (99, 99, 999) and zero-padded; a text without
// digits gives "0000000". Never fails.
QString version_to_compact(const QString& version);

}  // namespace upd
