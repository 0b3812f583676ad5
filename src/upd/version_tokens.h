#pragma once
// Dotted versions and compact version tokens: seven digits, 2 + 2 + 3 for major, minor and patch
// (1.1.21 -> 0101021). Pure functions of their text arguments; none fails on any text.
#include <QString>

#include <array>

namespace upd {

// The updater's own version: assumed wherever a caller names none.
inline constexpr char UPDATER_APP_VERSION[] = "1.1.58";

// The first three digit runs of `version` as numbers (missing ones 0); runs too long for 64 bits
// saturate, which the token's clamp makes harmless.
std::array<unsigned long long, 3> version_parts(const QString& version);

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`. Only the first three digit runs
// count, each by its exact value whatever its length.
int compare_versions(const QString& a, const QString& b);

// Seven-digit token of a version: each part clamped (99, 99, 999) and zero-padded; a text without
// digits gives "0000000".
QString version_to_compact(const QString& version);

// The digits of `value` (every other character dropped) filled with zeros on the left to seven;
// longer digit strings stay whole. "1.1.58" gives "0001158": the digits are never read as a version.
QString compact_token_from_numeric(const QString& value);

// The integer a token's digits spell (saturating); 0 when it holds none.
unsigned long long compact_token_numeric_value(const QString& token);

// Dotted version of a token. Seven digits split 2 + 2 + 3 and read as numbers; other lengths copy
// digits (5 -> 5.0.0, 12 -> 1.2.0, 1158 -> 1.1.58, 101058 -> 1.0.1058); no digits -> 0.0.0.
QString compact_to_version(const QString& compact);

}  // namespace upd
