#include "base/text_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include <QList>

namespace base {

namespace {

// Decimal digits and decimal-point position of the shortest round-trip form of a finite,
// non-negative value: value = 0.DIGITS * 10^decpt.
struct ShortestDigits {
    std::string digits;
    int decpt = 0;
};

ShortestDigits shortest_digits(double magnitude)
{
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific);
    (void)ec;
    std::string_view text(buf.data(), static_cast<size_t>(end - buf.data()));
    const auto e_pos = text.find('e');
    ShortestDigits out;
    for (char c : text.substr(0, e_pos)) {
        if (c != '.') {
            out.digits.push_back(c);
        }
    }
    int exponent = 0;
    std::string_view exp_text = text.substr(e_pos + 1);
    if (!exp_text.empty() && exp_text.front() == '+') {
        exp_text.remove_prefix(1);
    }
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    out.decpt = exponent + 1;
    return out;
}

std::string nonfinite_text(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

// `value` as printf writes it with `format` and `precision` in the C locale. printf itself takes
// its decimal point from the locale the application set (a comma in many), and costs more.
std::string c_locale_text(double value, std::chars_format format, int precision)
{
    std::array<char, 128> buf{};
    if (const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, format, precision);
        ec == std::errc()) {
        return std::string(buf.data(), end);
    }
    // A huge magnitude in fixed form, or a long precision: at most 309 integer digits, the sign,
    // the point and the decimals.
    std::string out(static_cast<size_t>(precision) + 320, '\0');
    const auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, format, precision);
    out.resize(ec == std::errc() ? static_cast<size_t>(end - out.data()) : 0);
    return out;
}

}  // namespace

std::string float_repr(double value)
{
    if (!std::isfinite(value)) {
        return nonfinite_text(value);
    }
    std::string out = std::signbit(value) ? "-" : "";
    const ShortestDigits sd = shortest_digits(std::fabs(value));
    const std::string& d = sd.digits;
    const int n = static_cast<int>(d.size());
    if (sd.decpt <= -4 || sd.decpt > 16) {
        out += d[0];
        if (n > 1) {
            out += '.';
            out.append(d, 1, std::string::npos);
        }
        const int exponent = sd.decpt - 1;
        out += exponent < 0 ? "e-" : "e+";
        const int mag = std::abs(exponent);
        if (mag < 10) {
            out += '0';
        }
        out += std::to_string(mag);
    } else if (sd.decpt <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-sd.decpt), '0');
        out += d;
    } else if (sd.decpt >= n) {
        out += d;
        out.append(static_cast<size_t>(sd.decpt - n), '0');
        out += ".0";
    } else {
        out.append(d, 0, static_cast<size_t>(sd.decpt));
        out += '.';
        out.append(d, static_cast<size_t>(sd.decpt), std::string::npos);
    }
    return out;
}

std::string format_g(double value, int precision)
{
    if (!std::isfinite(value)) {
        return nonfinite_text(value);
    }
    return c_locale_text(value, std::chars_format::general, precision < 0 ? 6 : precision);
}

std::string format_fixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return nonfinite_text(value);
    }
    return c_locale_text(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

std::string with_thousands(std::string_view number_text)
{
    size_t start = 0;
    if (start < number_text.size() && (number_text[start] == '-' || number_text[start] == '+')) {
        ++start;
    }
    size_t end = start;
    while (end < number_text.size() && number_text[end] >= '0' && number_text[end] <= '9') {
        ++end;
    }
    std::string out(number_text.substr(0, start));
    const size_t count = end - start;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += number_text[start + i];
    }
    out.append(number_text.substr(end));
    return out;
}

std::string format_thousands(double value, int decimals)
{
    return with_thousands(format_fixed(value, decimals));
}

std::string format_thousands(std::int64_t value)
{
    return with_thousands(std::to_string(value));
}

QString title_case(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool previous_cased = false;
    const std::vector<char32_t> ucs4 = [&] {
        const QList<uint> list = text.toUcs4();
        return std::vector<char32_t>(list.begin(), list.end());
    }();
    for (char32_t cp : ucs4) {
        const auto category = QChar::category(cp);
        const bool cased = category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase ||
                           category == QChar::Letter_Titlecase;
        const QString piece = QString::fromUcs4(&cp, 1);
        if (cased) {
            if (previous_cased) {
                out += piece.toLower();
            } else {
                const char32_t titled = QChar::toTitleCase(cp);
                out += QString::fromUcs4(&titled, 1);
            }
        } else {
            out += piece;
        }
        previous_cased = cased;
    }
    return out;
}

std::string title_case(std::string_view utf8_text)
{
    return title_case(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size()))).toStdString();
}

QString html_escape(const QString& text, bool quote)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += quote ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case '\'':
            out += quote ? QStringLiteral("&#x27;") : QStringLiteral("'");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string html_escape(std::string_view text, bool quote)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote ? "&quot;" : "\"";
            break;
        case '\'':
            out += quote ? "&#x27;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string trim_space(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

std::string to_lower_ascii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

QString without_control_marks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            continue;
        }
        out.append(c);
    }
    return out;
}

}  // namespace base
