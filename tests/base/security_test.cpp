#include "base/security.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RedactCase {
    const char* input;
    const char* expected;
};

TEST(RedactSecrets, Cases)
{
    const RedactCase cases[] = {
        // Bearer tokens
        {"sent BEARER    abc.def-123 next", "sent Bearer [REDACTED] next"},
        {"subbearer abc", "subbearer abc"},
        {"h=\"Bearer abc\" tail", "h=\"Bearer [REDACTED]\" tail"},
        // Provider secrets
        {"key sk_live_ABC123xyz end", "key [REDACTED] end"},
        {"k=sk_test_abc_def", "k=[REDACTED]_def"},
        {"whsec_abc-def", "[REDACTED]-def"},
        {"xsk_live_abc SK_LIVE_abc", "xsk_live_abc SK_LIVE_abc"},
        // Sensitive keys
        {R"({"password": "my secret pw", "user": "bob"})", R"({"password": "[REDACTED]", "user": "bob"})"},
        {"token='abc' x", "token=\"[REDACTED]\" x"},
        {"\"api_key\": \"\"", "\"api_key\": \"[REDACTED]\""},
        {"https://h/p?token=abc123&page=2", "https://h/p?token=\"[REDACTED]\"&page=2"},
        {"password=", "password="},
        {"password= ;", "password= ;"},
        {"csrftoken=abc", "csrftoken=\"[REDACTED]\""},
        {"tokenizer=abc", "tokenizer=abc"},
        {"(passwd=abc)", "(passwd=\"[REDACTED]\""},
        {"password=\"abc def", "password=\"[REDACTED]\" def"},
        {"Access_Token:\n  \"abc\"", "Access_Token:\n  \"[REDACTED]\""},
        {"Account_Number = 12345678, ok", "Account_Number = \"[REDACTED]\", ok"},
        // Authorization and cookies: the whole value
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization: \"[REDACTED]\""},
        {"Authorization: Bearer abc.def", "Authorization: \"[REDACTED]\""},
        {"Cookie: A3=d=AQAB; GUC=AQEB; B=xyz\nnext line", "Cookie: \"[REDACTED]\"\nnext line"},
        {"{'Cookie': 'A=1; B=2', 'X': 'y'}", "{'Cookie': \"[REDACTED]\", 'X': 'y'}"},
        {"Set-Cookie: id=a3fWa; Secure", "Set-Cookie: \"[REDACTED]\""},
        {"nothing secret here", "nothing secret here"},
    };
    for (const RedactCase& c : cases) {
        EXPECT_EQ(base::redact_secrets(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
            << "input: " << c.input;
    }
}

TEST(RedactSecrets, SessionTokensUrlPasswordsEscapedJsonAndApiKeys)
{
    const RedactCase cases[] = {
        {"GET https://q.example/v7/quote?symbols=AAPL&crumb=Ab1.xYz&lang=en",
         "GET https://q.example/v7/quote?symbols=AAPL&crumb=\"[REDACTED]\"&lang=en"},
        {"crumb: Ab1.xYz\nnext", "crumb: \"[REDACTED]\"\nnext"},
        {"proxy https://bob:hunter2@proxy.example:8080/x", "proxy https://bob:[REDACTED]@proxy.example:8080/x"},
        {"ftp://:s3cret@host/", "ftp://:[REDACTED]@host/"},
        {"https://host/path:with:colons@not-a-password", "https://host/path:with:colons@not-a-password"},
        {R"(body="{\"password\": \"hunter 2\", \"user\": \"bob\"}")",
         R"(body="{\"password\": "[REDACTED]", \"user\": \"bob\"}")"},
        {"Authorization header Bearer abc%2Fdef%3D tail", "Authorization header Bearer [REDACTED] tail"},
        {"x-api-key: k-123456", "x-api-key: \"[REDACTED]\""},
        {"{\"apiKey\": \"k123\"}", "{\"apiKey\": \"[REDACTED]\"}"},
        {"client_secret=abc&grant=x", "client_secret=\"[REDACTED]\"&grant=x"},
    };
    for (const RedactCase& c : cases) {
        EXPECT_EQ(base::redact_secrets(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
            << "input: " << c.input;
    }
}

TEST(RedactSecrets, UnicodeWordBoundary)
{
    // A letter of another script in front of the word blocks the match like an ASCII letter.
    EXPECT_EQ(base::redact_secrets(QString::fromUtf8("éBearer abc")), QString::fromUtf8("éBearer abc"));
    EXPECT_EQ(base::redact_secrets(QString::fromUtf8("→Bearer abc")), QString::fromUtf8("→Bearer [REDACTED]"));
}

// Log lines take the UTF-8 way; a line of plain ASCII that names no secret is left unread by the
// rules, so a case-folded letter from outside ASCII must still reach them.
TEST(RedactSecrets, Utf8LinesAndLettersFoldedFromOutsideAscii)
{
    const RedactCase cases[] = {
        {"GET https://q.example/v7/quote?symbols=AAPL&crumb=Ab1.xYz&lang=en",
         "GET https://q.example/v7/quote?symbols=AAPL&crumb=\"[REDACTED]\"&lang=en"},
        {"load_options_chain_year start: symbol=QQQ days_ahead=82",
         "load_options_chain_year start: symbol=QQQ days_ahead=82"},
        {"Coo\u212Aie: A=1; B=2", "Coo\u212Aie: \"[REDACTED]\""},
        {"pa\u017F\u017Fword=hunter2 ok", "pa\u017F\u017Fword=\"[REDACTED]\" ok"},
        {"caf\u00e9 token=abc", "caf\u00e9 token=\"[REDACTED]\""},
        {"", ""},
    };
    for (const RedactCase& c : cases) {
        EXPECT_EQ(base::redact_secrets_utf8(c.input), std::string(c.expected)) << "input: " << c.input;
        EXPECT_EQ(base::redact_secrets(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
            << "input: " << c.input;
    }
}

TEST(PrivateWrite, ReplacesAtomicallyWithOwnerOnlyPermissions)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("sub/secret.txt");
    ASSERT_TRUE(base::private_write(path, "one"));
    const base::FileResult<> second = base::private_write(path, QString::fromUtf8("two ü"));
    ASSERT_TRUE(second) << second.error().toStdString();
    EXPECT_EQ(read_text_file(path), QString::fromUtf8("two ü").toUtf8());
    const auto perms = QFileInfo(path).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_TRUE(QDir(tmp.filePath("sub")).entryList({".private-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(PrivateWrite, FailureLeavesOldFileAndNoTemporary)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("dir_in_the_way");
    QDir().mkpath(target + "/child");  // rename onto a non-empty folder fails
    const base::FileResult<> written = base::private_write(target, "x");
    EXPECT_FALSE(written);
    EXPECT_TRUE(written.error().startsWith(QStringLiteral("Rename failed: "))) << written.error().toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QDir(tmp.path()).entryList({".private-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
