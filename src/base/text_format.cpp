/*
 * Formats numbers and reshapes text, with no state kept between calls. Non-finite doubles are
 * spelled out first, since the digit code handles finite values alone; the rest goes through
 * std::to_chars, and the thousands variants then put commas into the finished text. The text
 * helpers build their result in a single pass over the input and return a new string.
 */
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

// Precondition: `value` is not finite, because an ordinary number would come out as "inf" or
// "-inf". NaN is tested first since it compares false with 0 and would otherwise read "inf"; its
// sign is dropped.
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

// `put` does no bounds check: it relies on the longest result, 24 characters, fitting `chars_`.
// Each branch below only appends at `out`, and the size is taken from it at the end.
FloatRepr::FloatRepr(double value)
{
    char* out = chars_.data();
    const auto put = [&out](std::string_view text) {
        std::copy(text.begin(), text.end(), out);
        out += text.size();
    };
    if (!std::isfinite(value)) {
        put(nonfinite_text(value));
        size_ = static_cast<size_t>(out - chars_.data());
        return;
    }
    // signbit also sees the sign of -0.0, which `value < 0` would miss; the digits are then taken
    // from the absolute value.
    if (std::signbit(value)) {
        put("-");
    }
    // The shortest round-trip digits from the scientific form "D.DDDe±X": value = 0.DIGITS * 10^decpt.
    std::array<char, 32> sci{};
    const auto [end, ec] =
        std::to_chars(sci.data(), sci.data() + sci.size(), std::fabs(value), std::chars_format::scientific);
    (void)ec;  // 32 characters hold every double's form
    const std::string_view text(sci.data(), static_cast<size_t>(end - sci.data()));
    const size_t e_pos = text.find('e');
    // Shortest round-trip form needs at most 17 significant digits, so 20 places are enough.
    std::array<char, 20> digit_chars{};
    size_t n = 0;
    for (const char c : text.substr(0, e_pos)) {
        if (c != '.') {
            digit_chars[n++] = c;
        }
    }
    const std::string_view d(digit_chars.data(), n);
    std::string_view exp_text = text.substr(e_pos + 1);
    // std::from_chars accepts a minus but no plus; left in, the "+" would make the parse fail and
    // the exponent stay 0.
    if (!exp_text.empty() && exp_text.front() == '+') {
        exp_text.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    const int decpt = exponent + 1;
    const int count = static_cast<int>(n);
    // 1e-05 has exponent -5, so decpt is -4 and it takes the exponent form; 0.0001 has decpt -3
    // and is written "0." + "000" + "1". At the upper end 1e16 has decpt 17, the first power of
    // ten past the limit.
    if (decpt <= -4 || decpt > 16) {
        put(d.substr(0, 1));
        if (count > 1) {
            put(".");
            put(d.substr(1));
        }
        const int power = decpt - 1;
        put(power < 0 ? "e-" : "e+");
        const int mag = std::abs(power);
        // The exponent has at least two digits: 7 gives "07", while 308 is written as it is.
        if (mag < 10) {
            put("0");
        }
        out = std::to_chars(out, chars_.data() + chars_.size(), mag).ptr;
    } else if (decpt <= 0) {
        put("0.");
        out = std::fill_n(out, -decpt, '0');
        put(d);
    } else if (decpt >= count) {
        // The point falls at or after the last digit: 100.0 has the digit "1" and decpt 3, so two
        // zeros are filled in before ".0". Zero has decpt 1 and becomes "0.0".
        put(d);
        out = std::fill_n(out, decpt - count, '0');
        put(".0");
    } else {
        // The point falls inside the digits: 1234.5 has digits "12345" and decpt 4, giving "1234"
        // and "5".
        put(d.substr(0, static_cast<size_t>(decpt)));
        put(".");
        put(d.substr(static_cast<size_t>(decpt)));
    }
    size_ = static_cast<size_t>(out - chars_.data());
}

std::string float_repr(double value)
{
    return std::string(FloatRepr(value).view());
}

std::string format_g(double value, int precision)
{
    if (!std::isfinite(value)) {
        return nonfinite_text(value);
    }
    // A negative precision means the default of 6, as in printf.
    return c_locale_text(value, std::chars_format::general, precision < 0 ? 6 : precision);
}

std::string format_fixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return nonfinite_text(value);
    }
    // Negative `decimals` count as 0 here, not as the default of 6 that format_g takes.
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
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three. For "-1234.50" the count is 4, so it falls at i = 1; `i > 0` keeps "123456" from
        // starting with one.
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
    // "nan" and "inf" pass through unchanged, having no leading digits to group.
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
    // Works on whole code points, so a letter stored as a surrogate pair is classified and
    // converted as one character.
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
        // Any uncased character ends the run, digits and apostrophes included, so the next letter
        // is title-cased: the "r" of "they're" follows "'" and becomes "R".
        previous_cased = cased;
    }
    return out;
}

std::string title_case(std::string_view utf8_text)
{
    return title_case(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size()))).toStdString();
}

// Each input character is looked at once, so the "&" of an inserted entity is not escaped again.
// Text that is already escaped does change: "&amp;" becomes "&amp;amp;". With `quote` false both
// quote marks stay, which suits element text but not attribute values.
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

// Going byte by byte is sound for UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and match none of these cases.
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
    // The cast matters: std::isspace is undefined for a negative char, which bytes above 0x7F can
    // be. Text of spaces alone moves `b` up to `e`, and the result is empty.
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
        // Tabs and line breaks are control characters too, so "a\nb" becomes "ab" with no space
        // put in between.
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            continue;
        }
        out.append(c);
    }
    return out;
}

}  // namespace base
