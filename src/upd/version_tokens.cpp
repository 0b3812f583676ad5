#include "upd/version_tokens.h"

#include <algorithm>
#include <vector>

namespace upd {

namespace {

constexpr std::array<int, 3> COMPACT_VERSION_WIDTHS = {2, 2, 3};

// Every maximal run of decimal digits (any script's decimal digits count), read saturating.
std::vector<unsigned long long> digit_runs(const QString& text)
{
    std::vector<unsigned long long> runs;
    constexpr unsigned long long LIMIT = 1'000'000'000'000ULL;  // far above any clamp
    bool in_run = false;
    unsigned long long value = 0;
    for (QChar ch : text) {
        const int digit = ch.digitValue();
        if (ch.category() == QChar::Number_DecimalDigit && digit >= 0) {
            value = std::min(LIMIT, value * 10 + static_cast<unsigned long long>(digit));
            in_run = true;
        } else if (in_run) {
            runs.push_back(value);
            value = 0;
            in_run = false;
        }
    }
    if (in_run) {
        runs.push_back(value);
    }
    return runs;
}

}  // namespace

std::array<unsigned long long, 3> version_parts(const QString& version)
{
    const std::vector<unsigned long long> runs = digit_runs(version.trimmed());
    std::array<unsigned long long, 3> out{0, 0, 0};
    for (std::size_t i = 0; i < out.size() && i < runs.size(); ++i) {
        out[i] = runs[i];
    }
    return out;
}

QString version_to_compact(const QString& version)
{
    if (digit_runs(version.trimmed()).empty()) {
        return QStringLiteral("0000000");
    }
    const auto parts = version_parts(version);
    QString token;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int width = COMPACT_VERSION_WIDTHS[i];
        unsigned long long max_value = 1;
        for (int k = 0; k < width; ++k) {
            max_value *= 10;
        }
        const unsigned long long v = std::min(parts[i], max_value - 1);
        token += QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    }
    return token;
}

}  // namespace upd
