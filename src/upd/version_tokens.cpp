/*
 * Reduces version texts to their decimal digits and compares or converts them. Dotted versions go
 * through digit_runs, which keeps the runs apart: compare_versions orders them as text of any
 * length, while version_parts turns them into 64-bit numbers for version_to_compact. The token
 * functions use only_digits instead, which pools all digits and ignores what stood between them.
 * Nothing is shared between calls.
 */
#include "upd/version_tokens.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace upd {

namespace {

// The widths must add up to COMPACT_TOKEN_LENGTH. compact_to_version repeats the same split as
// literal positions, so all three change together.
constexpr std::array<int, 3> COMPACT_VERSION_WIDTHS = {2, 2, 3};
constexpr int COMPACT_TOKEN_LENGTH = 7;

bool is_decimal_digit(QChar ch)
{
    return ch.category() == QChar::Number_DecimalDigit && ch.digitValue() >= 0;
}

// Every maximal run of decimal digits (any script's), as ASCII digits without leading zeros
// ("0" for a run of zeros), so that two runs compare by length first and then text.
std::vector<QString> digit_runs(const QString& text)
{
    std::vector<QString> runs;
    QString run;
    bool in_run = false;
    auto close_run = [&] {
        // The last digit always stays: "007" becomes "7" and "000" becomes "0".
        while (run.size() > 1 && run.front() == QLatin1Char('0')) {
            run.remove(0, 1);
        }
        runs.push_back(run);
        run.clear();
        in_run = false;
    };
    for (QChar ch : text) {
        if (is_decimal_digit(ch)) {
            run += QChar(u'0' + ch.digitValue());
            in_run = true;
        } else if (in_run) {
            close_run();
        }
    }
    // A run that reaches the end of the text, like the 58 in "1.1.58", is closed only here.
    if (in_run) {
        close_run();
    }
    return runs;
}

int compare_runs(const QString& a, const QString& b)
{
    // Without leading zeros the longer run is the larger number, so "10" beats "9". At equal
    // length, text order is number order.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

unsigned long long saturating_value(const QString& digits)
{
    constexpr unsigned long long MAX = std::numeric_limits<unsigned long long>::max();
    unsigned long long value = 0;
    for (QChar ch : digits) {
        const auto d = static_cast<unsigned long long>(ch.digitValue());
        // Tested before multiplying, so the product cannot overflow. 1844674407370955161 followed
        // by 5 gives exactly the maximum; followed by 6 it saturates.
        if (value > (MAX - d) / 10) {
            return MAX;
        }
        value = value * 10 + d;
    }
    return value;
}

// The text's digits as ASCII, every other character dropped.
QString only_digits(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        if (is_decimal_digit(ch)) {
            out += QChar(u'0' + ch.digitValue());
        }
    }
    return out;
}

}  // namespace

std::array<unsigned long long, 3> version_parts(const QString& version)
{
    const std::vector<QString> runs = digit_runs(version.trimmed());
    std::array<unsigned long long, 3> out{0, 0, 0};
    for (std::size_t i = 0; i < out.size() && i < runs.size(); ++i) {
        out[i] = saturating_value(runs[i]);
    }
    return out;
}

int compare_versions(const QString& a, const QString& b)
{
    std::vector<QString> ra = digit_runs(a.trimmed());
    std::vector<QString> rb = digit_runs(b.trimmed());
    ra.resize(3, QStringLiteral("0"));
    rb.resize(3, QStringLiteral("0"));
    for (std::size_t i = 0; i < 3; ++i) {
        if (const int c = compare_runs(ra[i], rb[i]); c != 0) {
            return c;
        }
    }
    return 0;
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
        // A larger part would widen the token and shift the split. 1.120.5 becomes "0199005", the
        // same token as 1.99.5, so only compare_versions can order such versions.
        const unsigned long long v = std::min(parts[i], max_value - 1);
        token += QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    }
    return token;
}

QString compact_token_from_numeric(const QString& value)
{
    const QString digits = only_digits(value);
    if (digits.size() >= COMPACT_TOKEN_LENGTH) {
        return digits;
    }
    return QString(COMPACT_TOKEN_LENGTH - digits.size(), QLatin1Char('0')) + digits;
}

unsigned long long compact_token_numeric_value(const QString& token)
{
    return saturating_value(only_digits(token));
}

QString compact_to_version(const QString& compact)
{
    const QString d = only_digits(compact);
    switch (d.size()) {
    case 0:
        return QStringLiteral("0.0.0");
    case 1:
        return d + QStringLiteral(".0.0");
    case 2:
        return QStringLiteral("%1.%2.0").arg(d[0]).arg(d[1]);
    // toInt drops the zero padding: "0101021" splits into 01, 01 and 021 and gives 1.1.21.
    case COMPACT_TOKEN_LENGTH:
        return QStringLiteral("%1.%2.%3").arg(d.mid(0, 2).toInt()).arg(d.mid(2, 2).toInt()).arg(d.mid(4, 3).toInt());
    // Here the first two digits are major and minor, and the rest is copied with its zeros: "1005"
    // gives 1.0.05. A token that lost its leading zero is therefore read differently: "101021"
    // gives 1.0.1021.
    default:
        return QStringLiteral("%1.%2.%3").arg(d[0]).arg(d[1]).arg(d.mid(2));
    }
}

}  // namespace upd
