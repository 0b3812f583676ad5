#pragma once
// Number and text formatting shared by every window and file writer. Reals are written the way
// the journal's readers expect (shortest round-trip form), fixed decimals go through printf so
// that ties round the same way everywhere.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Shortest text that reads back to the same double, with ".0" on whole values and exponent form
// below 1e-4 or from 1e16 on ("100.0", "0.1", "1e-07", "1e+16", "-0.0"); "nan", "inf", "-inf".
std::string float_repr(double value);

// The same text held in place, for the readers and writers that handle a number at a time.
class FloatRepr {
public:
    explicit FloatRepr(double value);
    std::string_view view() const { return {chars_.data(), size_}; }

private:
    std::array<char, 32> chars_{};  // "-1.2345678901234567e-308" is the longest
    size_t size_ = 0;
};

// printf "%.<precision>g" ("1.23457e+06", "100", "0.5"); "nan"/"inf"/"-inf" for non-finite values.
std::string format_g(double value, int precision = 6);

// printf "%.<decimals>f": correctly rounded from the exact binary value (2.675 -> "2.67",
// 0.125 -> "0.12"); "nan"/"inf"/"-inf" for non-finite values.
std::string format_fixed(double value, int decimals = 2);

// Inserts "," every three digits into the integer part of a formatted number ("-1234.50" ->
// "-1,234.50", "1234567" -> "1,234,567"); texts without leading digits come back unchanged.
std::string with_thousands(std::string_view number_text);

// format_fixed with thousands separators ("1,234.50").
std::string format_thousands(double value, int decimals = 2);
std::string format_thousands(std::int64_t value);

// Title case by the classic rule: a cased letter after a cased letter is lowered, any other cased
// letter is title-cased ("hello wORLD" -> "Hello World", "they're" -> "They'Re", "3rd" -> "3Rd").
QString title_case(const QString& text);
std::string title_case(std::string_view utf8_text);
inline std::string title_case(const char* utf8_text)
{
    return title_case(std::string_view(utf8_text));
}

// Escapes &, <, >, " and ' (as &#x27;) for rich text.
QString html_escape(const QString& text, bool quote = true);
std::string html_escape(std::string_view text, bool quote = true);
inline std::string html_escape(const char* text, bool quote = true)
{
    return html_escape(std::string_view(text), quote);
}

// Byte-wise helpers for protocol text (header names, cookies, keys): white space as std::isspace
// sees it is cut from both ends; letters are lowered with std::tolower.
// `text` without control characters and invisible format characters (bidirectional overrides,
// isolates and marks, zero-width characters): a symbol holding U+202E would show reversed.
QString without_control_marks(const QString& text);

std::string trim_space(std::string_view text);
std::string to_lower_ascii(std::string_view text);

}  // namespace base
