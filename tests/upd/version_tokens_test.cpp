#include "upd/version_tokens.h"

#include <gtest/gtest.h>

TEST(VersionTokens, VersionToCompactTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.1.58", "0101058"},     {"1.1.21", "0101021"},
        {"1.2", "0102000"},        {"1.2.3.4", "0102003"},
        {"123.4.5", "9904005"},    {"1.1.1234", "0101999"},
        {"2024.10.7", "9910007"},  {"", "0000000"},
        {"beta", "0000000"},       {"  v1.1.58-beta 2 ", "0101058"},
        {"007.08.009", "0708009"}, {"1.00000000000000000000001", "0101000"},
    };
    for (const auto& [version, token] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(upd::version_to_compact(QString::fromLatin1(version)), QString::fromLatin1(token));
    }
}

TEST(VersionTokens, OtherScriptDigitsCount)
{
    // Arabic-Indic digits one and two.
    EXPECT_EQ(upd::version_to_compact(QString::fromUtf8("\xD9\xA1.\xD9\xA2")), "0102000");
}

TEST(VersionTokens, CompareVersionsByNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.1", "1.1.0", 0},
        {"1.2.3.4", "1.2.3.9", 0},
        {"1.1.58-beta 2", "1.1.58", 0},
        {"", "0.0.0", 0},
        {"", "0.0.1", -1},
        {"1.1.21", "1.1.58", -1},
        {"1.00000000000000000000001", "1.1.0", 0},
        {"1.100000000000000000000000000000", "1.99999999999999999999999999999", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(upd::compare_versions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected);
        EXPECT_EQ(upd::compare_versions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
    }
}

TEST(VersionTokens, TokenRoundTripsAndNumericForms)
{
    EXPECT_EQ(upd::compact_to_version(upd::version_to_compact("123.4.5")), "99.4.5");
    EXPECT_EQ(upd::compact_to_version(upd::version_to_compact("1.1.58")), "1.1.58");
    EXPECT_EQ(upd::compact_token_from_numeric("101058"), "0101058");
    EXPECT_EQ(upd::compact_token_from_numeric("12345678"), "12345678");
    EXPECT_EQ(upd::compact_token_from_numeric(""), "0000000");
    EXPECT_EQ(upd::compact_token_from_numeric("1.1.58"), "0001158");
    EXPECT_EQ(upd::compact_token_numeric_value("0101058"), 101058u);
    EXPECT_EQ(upd::compact_token_numeric_value("none"), 0u);

    const std::pair<const char*, const char*> to_version[] = {
        {"0101058", "1.1.58"}, {"101058", "1.0.1058"}, {"1158", "1.1.58"}, {"01010580", "0.1.010580"},
        {"5", "5.0.0"},        {"12", "1.2.0"},        {"1005", "1.0.05"}, {"no digits", "0.0.0"},
    };
    for (const auto& [token, version] : to_version) {
        SCOPED_TRACE(token);
        EXPECT_EQ(upd::compact_to_version(QString::fromLatin1(token)), QString::fromLatin1(version));
    }
}
