#include "base/rtf_to_text.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace base {

namespace {

// Bytes 0x80..0x9F of Windows-1252; 0 marks the undefined ones.
constexpr char32_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

const QSet<QString>& destinations()
{
    static const QSet<QString> words = {
        "aftncn",   "aftnsep",  "aftnsepc",  "annotation", "atnauthor", "atndate", "atnicn",  "buptim",
        "colortbl", "comment",  "datastore", "doccomm",    "fonttbl",   "footer",  "footerf", "footerl",
        "footerr",  "footnote", "ftncn",     "ftnsep",     "ftnsepc",   "header",  "headerf", "headerl",
        "headerr",  "info",     "keycode",   "operator",   "pict",      "private", "revtbl",  "stylesheet",
        "subject",  "tc",       "txe",       "xe",         "xmlnstbl",
    };
    return words;
}

std::optional<char32_t> special_char(const QString& word)
{
    static const std::pair<const char*, char32_t> TABLE[] = {
        {"par", 0x0A},      {"line", 0x0A},     {"tab", 0x09},      {"emdash", 0x2014},    {"endash", 0x2013},
        {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    };
    for (const auto& [name, ch] : TABLE) {
        if (word == QLatin1String(name)) {
            return ch;
        }
    }
    return std::nullopt;
}

int hex_value(char32_t c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

void append_code_point(QString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(static_cast<char16_t>(cp)));  // lone surrogates pair up with the next \u
    } else {
        const char32_t one[1] = {cp};
        out.append(QString::fromUcs4(one, 1));
    }
}

QString collapse_lines(const QString& joined)
{
    QString text = joined;
    text.remove(QChar(u'\r'));
    const QStringList lines = text.split(QChar(u'\n'));
    QStringList kept;
    int blank_run = 0;
    for (QString line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace()) {
            --end;
        }
        line.truncate(end);
        if (!line.isEmpty()) {
            kept << line;
            blank_run = 0;
        } else {
            ++blank_run;
            if (blank_run <= 1) {
                kept << QString();
            }
        }
    }
    return kept.join(QChar(u'\n')).trimmed();
}

}  // namespace

std::optional<char32_t> decode_windows_1252_byte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        const char32_t cp = CP1252_HIGH[byte - 0x80];
        if (cp == 0) {
            return std::nullopt;
        }
        return cp;
    }
    return static_cast<char32_t>(byte);
}

QString decode_windows_1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        if (const auto cp = decode_windows_1252_byte(static_cast<unsigned char>(b))) {
            out.append(QChar(static_cast<char16_t>(*cp)));
        }
    }
    return out;
}

QString rtf_to_plain_text(const QString& rtf)
{
    const std::u32string in = rtf.toStdU32String();
    const std::size_t n = in.size();
    struct Saved {
        bool ignorable;
        long long ucskip;
    };
    std::vector<Saved> stack;
    bool ignorable = false;
    long long ucskip = 1;
    long long curskip = 0;
    QString out;
    std::size_t i = 0;

    while (i < n) {
        const char32_t ch = in[i];
        if (ch == U'{') {
            stack.push_back({ignorable, ucskip});
            ++i;
            continue;
        }
        if (ch == U'}') {
            if (!stack.empty()) {
                ignorable = stack.back().ignorable;
                ucskip = stack.back().ucskip;
                stack.pop_back();
            }
            curskip = 0;
            ++i;
            continue;
        }
        if (ch != U'\\') {
            if (curskip > 0) {
                --curskip;
            } else if (!ignorable) {
                append_code_point(out, ch);
            }
            ++i;
            continue;
        }

        ++i;  // past the backslash
        if (i >= n) {
            break;
        }
        const char32_t sym = in[i];
        if (sym == U'\\' || sym == U'{' || sym == U'}') {
            if (!ignorable && curskip == 0) {
                append_code_point(out, sym);
            } else if (curskip > 0) {
                --curskip;
            }
            ++i;
            continue;
        }
        if (sym == U'*') {
            ignorable = true;
            ++i;
            continue;
        }
        if (sym == U'\'' && i + 2 < n) {
            // \'hh: one byte in Windows-1252, whatever the document declares.
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            std::optional<char32_t> decoded;
            if (hi >= 0 && lo >= 0) {
                decoded = decode_windows_1252_byte(static_cast<unsigned char>(hi * 16 + lo));
            }
            if (curskip > 0) {
                --curskip;
            } else if (!ignorable && decoded) {
                append_code_point(out, *decoded);
            }
            i += 3;
            continue;
        }

        // A control word: letters, an optional sign and digits, one optional space.
        QString word;
        while (i < n && QChar::isLetter(static_cast<char32_t>(in[i]))) {
            append_code_point(word, in[i]);
            ++i;
        }
        bool negative = false;
        if (i < n && in[i] == U'-') {
            negative = true;
            ++i;
        }
        bool has_number = false;
        long long magnitude = 0;
        constexpr long long SATURATE = 1'000'000'000'000LL;
        while (i < n && QChar::isDigit(static_cast<char32_t>(in[i]))) {
            const int d = QChar::digitValue(static_cast<char32_t>(in[i]));
            magnitude = std::min(SATURATE, magnitude * 10 + (d < 0 ? 0 : d));
            has_number = true;
            ++i;
        }
        const long long number = negative ? -magnitude : magnitude;
        if (i < n && in[i] == U' ') {
            ++i;
        }

        if (destinations().contains(word)) {
            ignorable = true;
        } else if (word == QLatin1String("uc") && has_number) {
            ucskip = number < 0 ? 0 : number;
        } else if (word == QLatin1String("u") && has_number) {
            const long long cp = number < 0 ? number + 65536 : number;
            if (cp < 0 || cp > 0x10FFFF) {
                throw RtfConversionError(
                    QStringLiteral("RTF unicode escape \\u%1 is not a valid code point").arg(number).toStdString());
            }
            if (!ignorable) {
                append_code_point(out, static_cast<char32_t>(cp));
            }
            curskip = ucskip;
        } else if (const auto special = special_char(word)) {
            if (!ignorable) {
                append_code_point(out, *special);
            }
        }
    }
    return collapse_lines(out);
}

}  // namespace base
