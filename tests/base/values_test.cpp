/*
 * Pins how loosely typed input, either text or Json, is read as numbers, judged empty or turned
 * back into text. Input that cannot be read as a number gives an empty optional instead of an
 * exception. The float readers share their loose forms, such as blanks around a number and
 * underscores between digits, but safe_float also treats nan as no number. The tests are
 * independent of each other.
 */
#include "base/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace base;

// Magnitudes beyond the range of a double become infinity or zero instead of failing. The digits
// matter as well as the exponent: "0.000001e99999999999" is infinite, while "0e99999999999" stays
// zero. Underscores are allowed in the exponent too, so "1_0e1_0" is 10e10.
TEST(Values, ParseFloatTextAcceptsLooseForms)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
    } ok[] = {
        {"1", 1.0},
        {"  -2.5 ", -2.5},
        {"+3", 3.0},
        {"1_000.5", 1000.5},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {".5", 0.5},
        {"5.", 5.0},
        {"\t7\n", 7.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"INF", inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"1e99999999999", inf},
        {"-1e99999999999", -inf},
        {"1e-99999999999", 0.0},
        {"1e999999999999999999999999", inf},
        {"0.000001e99999999999", inf},
        {"0e99999999999", 0.0},
        {"1_0e1_0", 10e10},
    };
    for (const auto& c : ok) {
        const auto v = parse_float_text(std::string_view(c.text));
        // This has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // A nan is not equal to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(*parse_float_text(std::string_view(" NaN "))));
    // An underscore needs a digit on both sides, which rules out "1__0", "_1", "1_" and "1._5".
    // Thousands commas, currency signs, hexadecimal and a second sign are refused, and so is
    // anything left over after the number, as in "1 2".
    const char* const bad[] = {"",     "  ", "abc", "1,000", "$5",  "1__0", "_1",       "1_", "1._5",
                               "0x10", "1e", "e5",  ".",     "+-1", "1 2",  "infinite", "--1"};
    for (const char* text : bad) {
        EXPECT_FALSE(parse_float_text(std::string_view(text)).has_value()) << text;
    }
}

TEST(Values, ParseIntText)
{
    EXPECT_EQ(parse_int_text(std::string_view(" 42 ")), 42);
    EXPECT_EQ(parse_int_text(std::string_view("-1_000")), -1000);
    EXPECT_FALSE(parse_int_text(std::string_view("1.0")).has_value());
    // A number too large for 64 bits is refused, whereas the float parser turns overflow into
    // infinity.
    EXPECT_FALSE(parse_int_text(std::string_view("99999999999999999999")).has_value());
    EXPECT_FALSE(parse_int_text(std::string_view("")).has_value());
    EXPECT_EQ(parse_int_text("7"), 7);
    EXPECT_EQ(parse_int_text(QStringLiteral(" -3 ")), -3);
    EXPECT_EQ(parse_float_text("2.5"), 2.5);
    EXPECT_EQ(parse_float_text(QStringLiteral("\u00a01e2\u2003")), 100.0);  // Unicode blanks around it
}

TEST(Values, EmptyValues)
{
    // Null, false, zero of any number type, and text or containers of length zero count as empty.
    for (const Json& v : {Json(nullptr), Json(false), Json(0), Json(0.0), Json(-0.0), Json(""), Json::array(),
                          Json::object(), Json(0u)}) {
        EXPECT_TRUE(is_empty_value(v)) << v.dump();
    }
    // Containers and text are judged by length, not content: an array holding 0, an object with a
    // null member, a single blank and the text "0" are all non-empty. A nan is not zero, so it is
    // not empty either.
    for (const Json& v : {Json(true), Json(1), Json(-0.5), Json(" "), Json("0"), Json::array({0}), Json{{"a", nullptr}},
                          Json(std::nan(""))}) {
        EXPECT_FALSE(is_empty_value(v)) << v.dump();
    }
}

// Booleans read as numbers and text goes through the loose number forms. An array is refused even
// when its only element is a number.
TEST(Values, JsonToFloat)
{
    EXPECT_EQ(json_to_float(Json(3)), 3.0);
    EXPECT_EQ(json_to_float(Json(2.5)), 2.5);
    EXPECT_EQ(json_to_float(Json(true)), 1.0);
    EXPECT_EQ(json_to_float(Json(" 1_5 ")), 15.0);
    EXPECT_FALSE(json_to_float(Json(nullptr)).has_value());
    EXPECT_FALSE(json_to_float(Json("x")).has_value());
    EXPECT_FALSE(json_to_float(Json::array({1})).has_value());
}

// A tie is judged on the stored binary value: 2.675 lies just below the tie and gives 2.67, while
// 0.125 is exact and goes to the even 0.12. Negative digits round to the left of the point: with
// -2, 1250 lies midway between 1200 and 1300 and takes 1200, whose hundreds digit is even.
TEST(Values, RoundHalfEven)
{
    const struct {
        double value;
        int digits;
        double out;
    } cases[] = {
        {2.5, 0, 2.0},        {3.5, 0, 4.0},        {-2.5, 0, -2.0},  {0.5, 0, 0.0},   {1234.4, 0, 1234.0},
        {2.675, 2, 2.67},     {0.125, 2, 0.12},     {0.375, 2, 0.38}, {1.005, 2, 1.0}, {150.0, 2, 150.0},
        {1250.0, -2, 1200.0}, {1350.0, -2, 1400.0}, {-0.4, 0, -0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.value, c.digits), c.out) << c.value << " " << c.digits;
    }
    EXPECT_TRUE(std::isnan(round_half_even(std::nan(""), 2)));
}

// Text comes back unchanged, without the quotes that dump() would add and without trimming. A
// float keeps its ".0", so 5.0 stays distinguishable from the integer 5. Null and booleans use
// capitalised words instead of JSON's own.
TEST(Values, JsonToText)
{
    EXPECT_EQ(json_to_text(Json(" abc ")), " abc ");
    EXPECT_EQ(json_to_text(Json(nullptr)), "None");
    EXPECT_EQ(json_to_text(Json(-5)), "-5");
    EXPECT_EQ(json_to_text(Json(5.0)), "5.0");
    EXPECT_EQ(json_to_text(Json(1.5e-05)), "1.5e-05");
    EXPECT_EQ(json_to_text(Json(true)), "True");
    EXPECT_EQ(json_to_text(Json(false)), "False");
}

// A missing key, a stored null and a value that is not an object all read as null, so callers need
// no checks first but cannot tell these cases apart. Since the result can refer into the object
// passed in, it must not outlive that object.
TEST(Values, JsonMemberIsNullWhenMissingOrNotAnObject)
{
    const Json object = {{"a", 1}, {"b", nullptr}};
    EXPECT_EQ(base::json_member(object, "a"), Json(1));
    EXPECT_TRUE(base::json_member(object, "b").is_null());
    EXPECT_TRUE(base::json_member(object, "c").is_null());
    EXPECT_TRUE(base::json_member(Json::array({1, 2}), "a").is_null());
    EXPECT_TRUE(base::json_member(Json("a"), "a").is_null());
    EXPECT_EQ(&base::json_member(object, "a"), &object.at("a"));  // the member itself, not a copy
}

// Prices, P/L figures, gauge inputs and report cells all read numbers by this one rule.
TEST(Values, SafeFloatReadsEveryJsonKind)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity counts as a number, both as a value and as text. The largest unsigned 64-bit
    // integer has no exact double, so it and the expected literal both round to 2^64. Reading it
    // through a signed integer would give -1 and fail the row.
    const struct {
        Json value;
        double expected;
    } numbers[] = {
        {Json(true), 1.0},
        {Json(false), 0.0},
        {Json(7), 7.0},
        {Json(std::int64_t{-7}), -7.0},
        {Json(std::uint64_t{18446744073709551615ULL}), 18446744073709551615.0},
        {Json(-0.5), -0.5},
        {Json(-inf), -inf},
        {Json("12.5"), 12.5},
        {Json(" -1e2 "), -100.0},
        {Json(" 1_000.5 "), 1000.5},
        {Json("1e3"), 1000.0},
        {Json("Infinity"), inf},
        {Json("-inf"), -inf},
        {Json(0), 0.0},
    };
    for (const auto& c : numbers) {
        const auto v = safe_float(c.value);
        ASSERT_TRUE(v.has_value()) << c.value.dump();
        EXPECT_EQ(*v, c.expected) << c.value.dump();
    }
    // A nan gives no number whether it arrives as text or as a float, so callers need not test for
    // it.
    const Json none[] = {Json(),        Json(""),         Json("abc"),   Json("n/a"),
                         Json("nan"),   Json("1,000"),    Json("1__0"),  Json(std::nan("")),
                         Json::array(), Json::array({1}), Json::object()};
    for (const Json& value : none) {
        EXPECT_FALSE(safe_float(value).has_value()) << value.dump();
    }
}
