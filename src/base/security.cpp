#include "base/security.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace base {
namespace {

constexpr auto kUnicodeCi = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Secret-key prefixes of the payment provider: live and test API keys, webhook signing secrets.
const QRegularExpression& bearer_rule()
{
    // "%" too: a token taken from a URL keeps its percent-escapes ("abc%2Fdef").
    static const QRegularExpression re(QStringLiteral("\\bBearer\\s+[A-Za-z0-9._~+/=%-]+"), kUnicodeCi);
    return re;
}

const QRegularExpression& provider_secret_rule()
{
    static const QRegularExpression re(QStringLiteral("\\b(?:sk_live_|sk_test_|whsec_)[A-Za-z0-9]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Header-like keys whose value is one credential as a whole: "Basic <creds>", "Digest ...",
// a cookie string with several pairs. The whole quoted value, or the rest of the line, goes.
const QRegularExpression& whole_value_rule()
{
    static const QRegularExpression re(QStringLiteral("([\"']?(?:authorization|cookie)[\"']?\\s*[:=]\\s*)"
                                                      "(\"[^\"]*\"|'[^']*'|[^\\r\\n]*[^\\s])"),
                                       kUnicodeCi);
    return re;
}

// Key names whose value is a secret. "api[-_]?key" covers api_key, apiKey and x-api-key; crumb is
// the quote service's session token, sent as a query parameter and a header.
const QRegularExpression& key_value_rule()
{
    static const QRegularExpression re(
        QStringLiteral("((?:\\\\?[\"'])?(?:password|passwd|access_token|refresh_token|token|purchase_token|"
                       "api[-_]?key|client_secret|crumb|authorization|cookie|selected_account_label|account_number)"
                       "(?:\\\\?[\"'])?\\s*[:=]\\s*)"
                       "(\\\\\"(?:[^\"\\\\]|\\\\[^\"])*\\\\\"|\"[^\"]*\"|'[^']*'|[^\\s&,;}]+)"),
        kUnicodeCi);
    return re;
}

// The password in a URL's user part: scheme://user:password@host.
const QRegularExpression& url_password_rule()
{
    static const QRegularExpression re(QStringLiteral("(\\b[A-Za-z][A-Za-z0-9+.-]*://[^\\s/:@]*:)[^\\s/@]+(@)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Words without which none of the rules above can match, in lower case: every rule needs one of
// them (a key's name, "bearer", a provider's prefix, a URL's "://"). A line of plain ASCII that
// holds none of them in any case is left as it is without running the rules, whose first use
// costs a compile of about a millisecond. Outside ASCII, case-insensitive matching folds other
// letters to these (the Kelvin sign to "k"), so such a line always runs them.
constexpr std::string_view RULE_WORDS[] = {
    "bearer", "sk_live_", "sk_test_",      "whsec_", "authorization",          "cookie",         "password", "passwd",
    "token",  "api",      "client_secret", "crumb",  "selected_account_label", "account_number", "://",
};

// Whether the rules may find something in `text`, given as `ascii_at(i)` for each of its `size`
// characters (negative outside ASCII).
template <typename AsciiAt>
bool may_hold_secret(qsizetype size, AsciiAt ascii_at)
{
    std::string lowered(static_cast<size_t>(size), '\0');
    for (qsizetype i = 0; i < size; ++i) {
        const int c = ascii_at(i);
        if (c < 0) {
            return true;
        }
        lowered[static_cast<size_t>(i)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return std::any_of(std::begin(RULE_WORDS), std::end(RULE_WORDS),
                       [&lowered](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

bool may_hold_secret(const QString& text)
{
    return may_hold_secret(text.size(), [&text](qsizetype i) {
        const char16_t c = text[i].unicode();
        return c < 0x80 ? static_cast<int>(c) : -1;
    });
}

bool may_hold_secret(std::string_view text)
{
    return may_hold_secret(static_cast<qsizetype>(text.size()), [text](qsizetype i) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        return c < 0x80 ? static_cast<int>(c) : -1;
    });
}

}  // namespace

QString redact_secrets(const QString& text)
{
    if (!may_hold_secret(text)) {
        return text;
    }
    QString out = text;
    out.replace(bearer_rule(), QStringLiteral("Bearer [REDACTED]"));
    out.replace(provider_secret_rule(), QStringLiteral("[REDACTED]"));
    out.replace(whole_value_rule(), QStringLiteral("\\1\"[REDACTED]\""));
    out.replace(key_value_rule(), QStringLiteral("\\1\"[REDACTED]\""));
    out.replace(url_password_rule(), QStringLiteral("\\1[REDACTED]\\2"));
    return out;
}

std::string redact_secrets_utf8(std::string_view text)
{
    if (!may_hold_secret(text)) {
        return std::string(text);
    }
    const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return redact_secrets(in).toStdString();
}

FileResult<> private_write(const QString& path, const QString& content)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return FileResult<>::failure(QStringLiteral("Cannot create folder: ") + info.absolutePath());
    }
    const QByteArray bytes = content.toUtf8();
#if defined(Q_OS_UNIX)
    QByteArray templ = QFile::encodeName(QDir(info.absolutePath()).filePath(QStringLiteral(".private-XXXXXX")));
    const int fd = mkstemp(templ.data());  // exclusive, mode 0600
    if (fd < 0) {
        return FileResult<>::failure(QStringLiteral("Cannot create temporary file: ") +
                                     QString::fromLocal8Bit(std::strerror(errno)));
    }
    std::string error;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && error.empty()) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno != EINTR) {
                error = std::string("Write failed: ") + std::strerror(errno);
            }
            continue;
        }
        data += n;
        left -= n;
    }
    if (error.empty() && ::fsync(fd) != 0) {
        error = std::string("Flush failed: ") + std::strerror(errno);
    }
    if (::close(fd) != 0 && error.empty()) {
        error = std::string("Close failed: ") + std::strerror(errno);
    }
    if (error.empty() && std::rename(templ.constData(), QFile::encodeName(path).constData()) != 0) {
        error = std::string("Rename failed: ") + std::strerror(errno);
    }
    if (!error.empty()) {
        ::unlink(templ.constData());
        return FileResult<>::failure(QString::fromLocal8Bit(error.c_str()));
    }
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit()) {
        return FileResult<>::failure(QStringLiteral("Cannot write file: ") + file.errorString());
    }
#endif
    return {};
}

}  // namespace base
