/*
 * Pins the exact text that the base helpers produce for numbers, titles, HTML and protocol tokens.
 * Tables pair an input with its expected text, and one test instead compares against snprintf over
 * fixed and random values. The generator's seed is fixed, so a mismatch shows up again on the next
 * run. The tests share no state and can run in any order.
 */
#include "base/text_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace base;

// The text must carry just enough digits to read back as the same double: 0.30000000000000004
// needs all 17, because "0.3" is a different value. Positional form covers 0.0001 up to just below
// 1e16 and keeps at least one decimal. Outside that range the exponent form takes over, with a
// sign and at least two exponent digits, as in "1e-07".
TEST(TextFormat, FloatReprIsShortestRoundTrip)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {100.0, "100.0"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {1e-07, "1e-07"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e100, "1e+100"},
        {0.30000000000000004, "0.30000000000000004"},
        {30.2921085161493, "30.2921085161493"},
        {123456.789, "123456.789"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.2345678901234568e-300, "-1.2345678901234568e-300"},  // the longest text
        {-0.00012345678901234567, "-0.00012345678901234567"},
        {-1234567890123456.8, "-1234567890123456.8"},
        {-5e-324, "-5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        // Comparing text keeps -0.0 apart from 0.0 and lets the nan row match, which comparing
        // doubles would not.
        EXPECT_EQ(float_repr(c.value), c.text);
    }
}

TEST(TextFormat, PrintfStyleNumbers)
{
    // Six significant digits are the default. The exponent of 1234567 is 6, which is not below the
    // precision, so the exponent form is used and the digits round to 1.23457. Trailing zeros are
    // dropped, so 100.0 gives "100".
    EXPECT_EQ(format_g(1234567.0), "1.23457e+06");
    EXPECT_EQ(format_g(100.0), "100");
    EXPECT_EQ(format_g(0.5), "0.5");
    EXPECT_EQ(format_g(0.0001), "0.0001");
    EXPECT_EQ(format_g(0.00001), "1e-05");
    EXPECT_EQ(format_g(150.0), "150");
    // The second argument counts significant digits, not decimals.
    EXPECT_EQ(format_g(2.0 / 3.0, 3), "0.667");
    // The sign of a nan is dropped here, where glibc's printf would write "-nan".
    EXPECT_EQ(format_g(-std::nan("")), "nan");

    EXPECT_EQ(format_fixed(2.675), "2.67");  // 2.675 is stored just below the tie
    EXPECT_EQ(format_fixed(0.125), "0.12");  // an exact tie goes to even
    EXPECT_EQ(format_fixed(0.375), "0.38");
    // A negative value that rounds to zero keeps its minus sign, as printf does.
    EXPECT_EQ(format_fixed(-0.001), "-0.00");
    EXPECT_EQ(format_fixed(150.0, 6), "150.000000");
    EXPECT_EQ(format_fixed(2.5, 0), "2");
    EXPECT_EQ(format_fixed(std::numeric_limits<double>::infinity()), "inf");
}

// Fixed decimals agree with C's printf in the C locale digit for digit, over prices, cents at
// the rounding tie, tiny and huge magnitudes and negative values.
TEST(TextFormat, FixedAndGeneralFormsAgreeWithPrintf)
{
    std::mt19937_64 rng(7);
    std::vector<double> values = {0.0,  -0.0,  0.005, 0.015,  1.005, -2.675, 1e-300, 123456789.125,
                                  1e15, -1e21, 1e300, -1e308, 4.35,  0.045,  99.995, 1.0 / 3.0};
    std::uniform_real_distribution<double> price(-5000.0, 5000.0);
    std::uniform_int_distribution<int> exponent(-30, 40);
    for (int i = 0; i < 2000; ++i) {
        // The first value of each pair is a plain price. The second is scaled by a power of ten
        // from -30 to 40, which reaches magnitudes near 5e43 and values that round to zero.
        values.push_back(price(rng));
        values.push_back(price(rng) * std::pow(10.0, exponent(rng)));
    }
    for (const double value : values) {
        for (const int decimals : {0, 2, 6}) {
            // The longest text is -1e308 with six decimals: a sign, 309 digits, a point and 6
            // digits make 317 characters, so nothing is cut off.
            std::array<char, 512> expected{};
            std::snprintf(expected.data(), expected.size(), "%.*f", decimals, value);
            // ASSERT stops at the first mismatch, which spares the log thousands of similar lines.
            ASSERT_EQ(format_fixed(value, decimals), std::string(expected.data())) << value << " " << decimals;
        }
        for (const int precision : {1, 6, 10, 17}) {
            std::array<char, 64> expected{};
            std::snprintf(expected.data(), expected.size(), "%.*g", precision, value);
            ASSERT_EQ(format_g(value, precision), std::string(expected.data())) << value << " " << precision;
        }
    }
}

// Grouping works on finished text. Commas go only into the whole part, a leading sign is not
// counted as a digit, and decimals stay as they are, so "-1234.50" becomes "-1,234.50". Text
// without digits, such as "nan" or an empty string, passes through.
TEST(TextFormat, ThousandsSeparators)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.00", "0.00"},         {"999.99", "999.99"},    {"1234.50", "1,234.50"}, {"-1234.50", "-1,234.50"},
        {"1234567", "1,234,567"}, {"+100000", "+100,000"}, {"nan", "nan"},          {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_thousands(c.in), c.out);
    }
    EXPECT_EQ(format_thousands(1234.5), "1,234.50");
    EXPECT_EQ(format_thousands(-1234567.891, 2), "-1,234,567.89");
    // The integer form adds no decimals, whereas the double form above writes two by default.
    EXPECT_EQ(format_thousands(std::int64_t{-1234}), "-1,234");
}

// A letter that follows anything but a letter is raised and all others are lowered. Apostrophes,
// digits and underscores therefore start a new word, which gives "They'Re" and "3Rd". The accented
// row shows that whole UTF-8 characters are mapped: the first é becomes É and the second stays
// small.
TEST(TextFormat, TitleCaseLikeClassicRule)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"sell", "Sell"},
        {"CALL", "Call"},
        {"hello wORLD", "Hello World"},
        {"they're bill's", "They'Re Bill'S"},
        {"3rd street", "3Rd Street"},
        {"covered_call", "Covered_Call"},
        {"\xC3\xA9t\xC3\xA9 FIN", "\xC3\x89t\xC3\xA9 Fin"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(title_case(std::string_view(c.in)), c.out) << c.in;
    }
}

TEST(TextFormat, HtmlEscapeIncludesApostrophe)
{
    EXPECT_EQ(html_escape(std::string_view("<b>A&B \"x\" 'y'</b>")),
              "&lt;b&gt;A&amp;B &quot;x&quot; &#x27;y&#x27;&lt;/b&gt;");
    EXPECT_EQ(html_escape(QStringLiteral("O'Neil & <Co>")), QStringLiteral("O&#x27;Neil &amp; &lt;Co&gt;"));
    // Passing false leaves both kinds of quotes alone, for text that does not end up inside an
    // attribute.
    EXPECT_EQ(html_escape(std::string_view("'\""), false), "'\"");
    // A bare literal converts to both std::string_view and QString, so these two calls also check
    // that the overloads leave no ambiguity.
    EXPECT_EQ(html_escape("a<b"), "a&lt;b");
    EXPECT_EQ(title_case("put"), "Put");
}

// Trimming strips spaces, tabs, CR and LF from the ends only, and a text of blanks becomes empty.
// Lowering changes A to Z alone, so unlike title_case it leaves an É as it is.
TEST(TextFormat, ProtocolTextTrimAndLower)
{
    EXPECT_EQ(base::trim_space(" \t Set-Cookie \r\n"), "Set-Cookie");
    EXPECT_EQ(base::trim_space(" \n\t "), "");
    EXPECT_EQ(base::trim_space("a b"), "a b");
    EXPECT_EQ(base::to_lower_ascii("Content-TYPE: X1"), "content-type: x1");
    EXPECT_EQ(base::to_lower_ascii("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // bytes above ASCII kept
}
