/*
 * Reads numbers out of loose text and JSON values, rounds them and turns JSON values back into
 * text. The two text parsers first reduce the input to a trimmed ASCII string, then collect its
 * digits without underscores into a second string, which std::from_chars converts independently of
 * the locale. The JSON readers switch on the stored type and send strings through the same real
 * parser, so a number typed as text follows one set of rules. Unreadable input comes back as an
 * empty optional.
 */
#include "base/values.h"

#include "base/json_io.h"
#include "base/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace base {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Lowers only `a`, so `b` must already be lower case: comparing "inf" with "INF" gives false.
bool equals_ignore_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// Copies a run of digits with single underscores between digits into `out`; returns the
// position after the run, or npos when the run is malformed (empty, or a stray underscore).
size_t take_digit_run(std::string_view text, size_t pos, std::string& out)
{
    // `start` tells an empty run from a finished one. An underscore without a digit on both sides
    // ends the run, so "1__0" stops at position 1 and the callers refuse it for the text left
    // over.
    const size_t start = pos;
    while (pos < text.size()) {
        if (is_digit(text[pos])) {
            out += text[pos++];
        } else if (text[pos] == '_' && pos > start && pos + 1 < text.size() && is_digit(text[pos + 1])) {
            ++pos;
        } else {
            break;
        }
    }
    return pos == start ? std::string_view::npos : pos;
}

std::string trimmed_ascii(const QString& text)
{
    const QString t = text.trimmed();
    for (QChar c : t) {
        if (c.unicode() > 0x7f) {
            // One character beyond ASCII empties the whole text, which the callers treat as
            // unreadable; digits of other scripts are therefore refused too.
            return {};
        }
    }
    return t.toStdString();
}

}  // namespace

std::optional<double> parse_float_text(const QString& text)
{
    const std::string s = trimmed_ascii(text);
    if (s.empty()) {
        return std::nullopt;
    }
    std::string_view v(s);
    bool negative = false;
    if (v.front() == '+' || v.front() == '-') {
        // The sign is kept apart and applied at the very end, because std::from_chars takes no
        // leading plus; this also makes "-0" come out as -0.0.
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (equals_ignore_case(v, "inf") || equals_ignore_case(v, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignore_case(v, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::string clean;
    size_t pos = 0;
    bool int_digits = false;
    bool frac_digits = false;
    if (pos < v.size() && is_digit(v[pos])) {
        pos = take_digit_run(v, pos, clean);
        if (pos == std::string_view::npos) {
            return std::nullopt;
        }
        int_digits = true;
    }
    if (pos < v.size() && v[pos] == '.') {
        clean += '.';
        ++pos;
        if (pos < v.size() && is_digit(v[pos])) {
            pos = take_digit_run(v, pos, clean);
            if (pos == std::string_view::npos) {
                return std::nullopt;
            }
            frac_digits = true;
        }
    }
    // A lone point or sign ends here, while "5." and ".5" pass, since digits on one side are
    // enough.
    if (!int_digits && !frac_digits) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (pos < v.size() && (v[pos] == 'e' || v[pos] == 'E')) {
        clean += 'e';
        ++pos;
        if (pos < v.size() && (v[pos] == '+' || v[pos] == '-')) {
            clean += v[pos++];
        }
        // The exponent digits go into their own string so they can be read as an integer as well;
        // that integer matters only when the conversion below runs out of range.
        std::string exp_digits;
        pos = take_digit_run(v, pos, exp_digits);
        if (pos == std::string_view::npos) {
            return std::nullopt;
        }
        clean += exp_digits;
        // An exponent too long for any integer still tells the direction: saturate it.
        if (std::from_chars(exp_digits.data(), exp_digits.data() + exp_digits.size(), exponent).ec != std::errc()) {
            exponent = std::numeric_limits<int>::max();
        }
        // The character just before the exponent digits is '-', '+' or 'e', so this look back
        // finds the sign: in "1e-5" it is the one at index 2.
        if (clean[clean.size() - exp_digits.size() - 1] == '-') {
            exponent = -exponent;
        }
    }
    // Leftover text, such as the comma in "1,000", makes the whole input unreadable instead of
    // giving its readable front.
    if (pos != v.size()) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Decide overflow or underflow from the position of the first significant digit.
        const size_t point = clean.find('.');
        const size_t mantissa_end = clean.find('e');
        const std::string mantissa = clean.substr(0, mantissa_end);
        const size_t int_len = point == std::string::npos ? mantissa.size() : point;
        const size_t first = mantissa.find_first_of("123456789");
        // `magnitude` is the power of ten of the first significant digit: 2 for "123", -3 for
        // "0.001". Adding the exponent gives the size of the whole number, so "0.001e400" has -3 +
        // 400 = 397 and becomes infinity, while "1e-400" has -400 and becomes zero.
        long long magnitude = 0;
        if (first != std::string::npos) {
            magnitude = first < int_len ? static_cast<long long>(int_len - first) - 1
                                        : -static_cast<long long>(first - int_len);
        }
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != clean.data() + clean.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> parse_float_text(std::string_view text)
{
    // Going through QString gives both overloads the same trimming; bytes that are not valid UTF-8
    // turn into a replacement character, which the ASCII check refuses.
    return parse_float_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<std::int64_t> parse_int_text(const QString& text)
{
    const std::string s = trimmed_ascii(text);
    if (s.empty()) {
        return std::nullopt;
    }
    std::string_view v(s);
    std::string clean;
    if (v.front() == '+' || v.front() == '-') {
        // The minus goes into the converted text instead of being applied afterwards, so that
        // -9223372036854775808 is read although its positive counterpart does not fit.
        if (v.front() == '-') {
            clean += '-';
        }
        v.remove_prefix(1);
    }
    const size_t pos = take_digit_run(v, 0, clean);
    // One test covers both failures: npos, for no digits at all, differs from the length, and a
    // smaller position means text was left over, as in "12.5".
    if (pos != v.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ec != std::errc() || ptr != clean.data() + clean.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parse_int_text(std::string_view text)
{
    return parse_int_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The result refers into `object` or to one shared null, so nothing is copied, and the caller must
// keep `object` alive and unchanged while using it.
const Json& json_member(const Json& object, const char* key)
{
    static const Json null_value;
    if (!object.is_object()) {
        return null_value;
    }
    // The object's own find compares every key whole with the C string; a record reads a few
    // dozen members from objects of as many, so keys of another length are passed over first.
    const std::string_view wanted(key);
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        if (name.size() == wanted.size() && std::char_traits<char>::compare(name.data(), key, wanted.size()) == 0) {
            return value;
        }
    }
    return null_value;
}

bool is_empty_value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return true;
    case Json::value_t::boolean:
        return !value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<std::int64_t>() == 0;
    case Json::value_t::number_unsigned:
        return value.get<std::uint64_t>() == 0;
    case Json::value_t::number_float:
        // -0.0 compares equal to 0.0 and so counts as empty too.
        return value.get<double>() == 0.0;
    case Json::value_t::string:
        return value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return value.empty();
    case Json::value_t::binary:
        return value.get_binary().empty();
    case Json::value_t::discarded:
        return true;
    }
    return true;
}

std::optional<double> json_to_float(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::number_integer:
        // A double holds 53 significant bits, so larger integers may lose their last digits:
        // 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return parse_float_text(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

std::optional<double> safe_float(const Json& value)
{
    const std::optional<double> out = json_to_float(value);
    if (out && std::isnan(*out)) {
        return std::nullopt;
    }
    return out;
}

double round_half_even(double value, int ndigits)
{
    if (!std::isfinite(value)) {
        return value;
    }
    if (ndigits >= 0) {
        if (ndigits > 330) {
            return value;
        }
        // printf rounds the exact binary value correctly, ties to even.
        const std::string text = format_fixed(value, ndigits);
        double out = 0.0;
        // The digits are read without the minus, which is put back afterwards, so a negative value
        // that rounds to zero stays -0.0.
        std::from_chars(text.data() + (text[0] == '-' ? 1 : 0), text.data() + text.size(), out);
        return text[0] == '-' ? -out : out;
    }
    // 10^309 is past the range of a double, and no finite double reaches half of it, so such a
    // rounding gives zero with the sign of `value`.
    if (ndigits < -308) {
        return std::copysign(0.0, value);
    }
    const double scale = std::pow(10.0, -ndigits);
    const double scaled = value / scale;
    double rounded = std::nearbyint(scaled);
    // At an exact half, halving first leaves a fraction of .25 or .75, which has a single nearest
    // integer; doubling that gives the even neighbour. 250 at -2 scales to 2.5, halves to 1.25 and
    // gives 2, so 200; 350 scales to 3.5, halves to 1.75 and gives 4, so 400.
    if (std::fabs(scaled - rounded) == 0.5) {
        rounded = 2.0 * std::nearbyint(scaled / 2.0);
    }
    return rounded * scale;
}

QString json_to_text(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("None");
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return QString::fromStdString(float_repr(value.get<double>()));
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    default:
        return QString::fromStdString(dump_json_sorted_compact(value));
    }
}

}  // namespace base
