/*
 * Reads records straight from their file text by demanding the exact printed layout instead of
 * parsing general JSON. key() matches separator, line layout and name, and a value reader then
 * consumes the value, so members must be requested in file order. The cursor position p_ is shared
 * by these steps and is not rewound when one returns false; a caller cannot simply try another
 * member from there. Texts and numbers must also be in the form the program itself would print or
 * keep.
 */
#include "trade/strict_record_cursor.h"

#include "base/json_io.h"
#include "base/text_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace trade {
namespace {

// Testing for the plain blank is enough because escape-free text from the file is printable ASCII;
// tabs and line breaks cannot occur in it.
bool has_edge_space(std::string_view s)
{
    return !s.empty() && (s.front() == ' ' || s.back() == ' ');
}

bool has_in_range(std::string_view s, char low, char high)
{
    for (const char c : s) {
        if (c >= low && c <= high) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Decides on the raw bytes without building a QString, so it suits only escape-free printable
// ASCII. Trimmed, Symbol and Upper accept an empty text, the other forms refuse it. As Choice,
// "open" passes and "Open" fails; as Symbol, the reverse case rule holds.
bool is_kept_form(std::string_view raw, TextForm form)
{
    switch (form) {
    case TextForm::Id:
    case TextForm::Kept:
        return !raw.empty();
    case TextForm::Trimmed:
        return !has_edge_space(raw);
    case TextForm::Choice:
        return !raw.empty() && !has_edge_space(raw) && !has_in_range(raw, 'A', 'Z');
    case TextForm::Symbol:
    case TextForm::Upper:
        return !has_edge_space(raw) && !has_in_range(raw, 'a', 'z');
    case TextForm::Tag:
        return !raw.empty() && !has_edge_space(raw);
    }
    return false;
}

// The counterpart for decoded text, which may hold any Unicode: it normalises the text and asks
// whether anything changed. Both overloads must agree on plain ASCII, or a value's acceptance
// would depend on whether it contained an escape.
bool is_kept_form(const QString& text, TextForm form)
{
    switch (form) {
    case TextForm::Id:
    case TextForm::Kept:
        return !text.isEmpty();
    case TextForm::Trimmed:
        return text.trimmed() == text;
    case TextForm::Choice:
        return !text.isEmpty() && text.trimmed().toLower() == text;
    case TextForm::Symbol:
        // Trimmed a second time because removing control marks can expose blanks that stood inside
        // them.
        return base::without_control_marks(text.trimmed()).trimmed().toUpper() == text;
    case TextForm::Upper:
        return text.trimmed().toUpper() == text;
    case TextForm::Tag:
        return !text.isEmpty() && text.trimmed() == text;
    }
    return false;
}

std::optional<QString> escaped_text(std::string_view raw, TextForm form)
{
    // The scanned text comes without its quotes, which the parser needs and the comparison below
    // expects.
    std::string quoted;
    quoted.reserve(raw.size() + 2);
    quoted += '"';
    quoted += raw;
    quoted += '"';
    Json value;
    try {
        value = base::parse_json_text(quoted);
    } catch (const base::JsonParseError&) {
        // The layout check passed it, so this should not happen; the whole reader decides.
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    if (!is_kept_form(text, form)) {
        return std::nullopt;
    }
    // Printing the decoded text again must reproduce the input byte for byte. This refuses escapes
    // that decode properly but are spelled differently from what append_json_file_string writes.
    std::string again;
    base::append_json_file_string(again, text.toStdString());
    if (again != quoted) {
        return std::nullopt;
    }
    return text;
}

std::optional<double> printed_real(std::string_view raw)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // The whole token must be consumed and must equal the printed form of its value. Both 1.5 and
    // 1.50 parse to the same double, so at most one of them can pass. An empty token already fails
    // in from_chars.
    if (error != std::errc() || end != raw.data() + raw.size() || base::FloatRepr(value).view() != raw) {
        return std::nullopt;
    }
    return value;
}

QString StrictRecordCursor::ascii_text(std::string_view raw, TextForm)
{
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

bool StrictRecordCursor::key(int depth, std::string_view name)
{
    // A comma is required before each member except the first.
    if (!first_ && !literal(",")) {
        return false;
    }
    first_ = false;
    if (!line(depth)) {
        return false;
    }
    // `"name": ` compared in one go: every member of every record passes here.
    const size_t n = name.size();
    // The 4 stands for two quotes, the colon and the blank: "qty" needs 3 + 4 = 7 characters.
    // Checking the length first keeps the comparisons below inside the text.
    if (p_ + n + 4 > s_.size()) {
        return false;
    }
    const char* at = s_.data() + p_;
    if (at[0] != '"' || std::memcmp(at + 1, name.data(), n) != 0 || at[n + 1] != '"' || at[n + 2] != ':' ||
        at[n + 3] != ' ') {
        return false;
    }
    p_ += n + 4;
    return true;
}

bool StrictRecordCursor::string_value(TextForm form, QString& out)
{
    std::string_view raw;
    if (!base::scan_json_file_string(s_, p_, raw)) {
        return false;
    }
    // A backslash means the text must be decoded; without one the raw bytes are already the value,
    // which saves the JSON parser.
    if (raw.find('\\') != std::string_view::npos) {
        std::optional<QString> text = escaped_text(raw, form);
        if (text) {
            out = std::move(*text);
        }
        return text.has_value();
    }
    // Printable ASCII, as the layout check proves.
    if (!is_kept_form(raw, form)) {
        return false;
    }
    out = ascii_text(raw, form);
    return true;
}

bool StrictRecordCursor::text(int depth, std::string_view name, TextForm form, QString& out)
{
    return key(depth, name) && string_value(form, out);
}

std::string_view StrictRecordCursor::number_token()
{
    const size_t begin = p_;
    // Collects number characters without checking their order. A token such as 1-2 is refused
    // later, when from_chars stops before its end.
    while (p_ < s_.size()) {
        const char c = s_[p_];
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
            break;
        }
        ++p_;
    }
    return s_.substr(begin, p_ - begin);
}

bool StrictRecordCursor::optional_real(int depth, std::string_view name, std::optional<double>& out)
{
    if (!key(depth, name)) {
        return false;
    }
    if (literal("null")) {
        out.reset();
        return true;
    }
    // On an unreadable number out is left without a value, unlike real(), which leaves its out
    // untouched on failure.
    out = printed_real(number_token());
    return out.has_value();
}

bool StrictRecordCursor::real(int depth, std::string_view name, double& out)
{
    if (!key(depth, name)) {
        return false;
    }
    const std::optional<double> value = printed_real(number_token());
    // Negative zero compares equal to 0.0, so the sign bit has to be tested as well.
    // optional_real() makes no such check.
    if (!value || (*value == 0.0 && std::signbit(*value))) {
        return false;
    }
    out = *value;
    return true;
}

bool StrictRecordCursor::whole(int depth, std::string_view name, int least, int& out)
{
    if (!key(depth, name)) {
        return false;
    }
    const std::string_view raw = number_token();
    long long value = 0;
    const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // The order matters: an empty token fails in from_chars, so front() is not reached on it.
    // Signs and leading zeros are refused, so 0 passes but 007 and -5 do not, even if least is
    // negative. The upper limit makes the cast to int below exact.
    if (error != std::errc() || end != raw.data() + raw.size() || raw.front() == '-' || raw.front() == '+' ||
        (raw.front() == '0' && raw.size() > 1) || value < least || value > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool StrictRecordCursor::one_of(int depth, std::string_view name, std::initializer_list<std::string_view> words,
                                QString& out)
{
    std::string_view raw;
    if (!key(depth, name) || !base::scan_json_file_string(s_, p_, raw)) {
        return false;
    }
    for (const std::string_view word : words) {
        // Compared without decoding, so a value spelled with an escape does not match a plain
        // word.
        if (raw == word) {
            out = ascii_text(raw, TextForm::Choice);
            return true;
        }
    }
    return false;
}

bool StrictRecordCursor::texts(int depth, std::string_view name, TextForm form, QStringList& out)
{
    // Taken before the member's name is read, so the text handed to kept_texts starts ahead of the
    // name, not at the first item.
    const size_t begin = p_;
    const bool read = list(depth, name, [&] {
        QString item;
        if (!string_value(form, item)) {
            return false;
        }
        // Items are appended as they are read: out is not cleared first, and a failure further on
        // leaves the earlier ones in it.
        out.append(std::move(item));
        return true;
    });
    if (read) {
        kept_texts(text_from(begin), out);
    }
    return read;
}

bool StrictRecordCursor::dictionary(int depth, std::string_view name, base::SharedJson& out)
{
    return key(depth, name) && dictionary_value(depth, out, name);
}

bool StrictRecordCursor::dictionary_value(int depth, base::SharedJson& out, std::string_view name)
{
    // skip_json_file_value is not told which kind of value to expect, so the brace is checked here
    // to refuse lists, texts and numbers.
    if (!at('{')) {
        return false;
    }
    const size_t begin = p_;
    if (!base::skip_json_file_value(s_, p_, depth)) {
        return false;
    }
    // The dictionary is passed on as its file text together with its depth, without decoding its
    // members here.
    out = kept_dictionary(text_from(begin), depth, name);
    return true;
}

base::SharedJson StrictRecordCursor::kept_dictionary(std::string_view text, int depth, std::string_view /*name*/)
{
    // The owner is looked up for this stretch of text and handed over along with it, as the text
    // is a view and holds no characters of its own.
    return base::SharedJson::from_file_text(owner_.of(text), text, depth);
}

// Does nothing by default; texts() calls it after a complete read, with the list's file text and
// the items.
void StrictRecordCursor::kept_texts(std::string_view, QStringList&) {}

}  // namespace trade
