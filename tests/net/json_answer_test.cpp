/*
 * Checks how answer text becomes JSON: a nesting measure that works on the raw text, and a parser
 * that returns either a value or nothing plus a short reason. The depth limit is inclusive, and
 * too deep and malformed texts give different reasons.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/json_answer.h"

TEST(JsonAnswer, NestingIsMeasuredOutsideStrings)
{
    struct Case {
        std::string text;
        int limit;
        bool exceeds;
    };
    // The first text nests object, array, object, so it fits a limit of 3 and exceeds 2. An
    // escaped quote must not end a string, or the brackets after it would count.
    const Case cases[] = {
        {R"({"a": [1, {"b": 2}]})", 3, false},
        {R"({"a": [1, {"b": 2}]})", 2, true},
        {R"({"a": "[[[[[[[[[["})", 1, false},
        {R"({"a": "\"[[[[", "b": [[1]]})", 3, false},
        {R"({"a": "\"[[[[", "b": [[1]]})", 2, true},
        {"[[[]],[[]]]", 3, false},  // siblings do not add up
        {"", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text << " / " << c.limit;
    }
}

TEST(JsonAnswer, DeepNestingIsRefusedWithoutCrashing)
{
    for (const char* open : {"[", "{\"a\":"}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i) {
            deep += open;
        }
        std::string error;
        EXPECT_FALSE(net::parse_json_answer(deep, &error).has_value());
        EXPECT_EQ(error, "answer nested too deeply");
    }
    // Exactly the maximum depth is still accepted.
    std::string ok_depth = std::string(net::MAX_ANSWER_DEPTH, '[') + std::string(net::MAX_ANSWER_DEPTH, ']');
    EXPECT_TRUE(net::parse_json_answer(ok_depth).has_value());
}

TEST(JsonAnswer, MalformedTextIsNotJson)
{
    std::string error;
    EXPECT_FALSE(net::parse_json_answer("<html>busy</html>", &error).has_value());
    EXPECT_EQ(error, "not JSON");
    const auto value = net::parse_json_answer(R"({"quoteResponse": {"result": []}})");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE((*value)["quoteResponse"]["result"].is_array());
}
