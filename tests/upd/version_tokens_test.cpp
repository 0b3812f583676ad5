#include "upd/version_tokens.h"

#include <gtest/gtest.h>

TEST(VersionTokens, VersionToCompactTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.1.58", "0101058"},   {"1.1.21", "0101021"},  {"1.2", "0102000"},
        {"1.2.3.4", "0102003"},  {"123.4.5", "9904005"}, {"1.1.1234", "0101999"},
        {"2024.10.7", "9910007"}, {"", "0000000"},       {"beta", "0000000"},
        {"  v1.1.58-beta 2 ", "0101058"}, {"007.08.009", "0708009"},
        {"1.00000000000000000000001", "0101000"},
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
