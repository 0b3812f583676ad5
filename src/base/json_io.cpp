/*
 * Turns Json values into text and back, and puts such text on disk. Every dump function ends in
 * the recursive dump_value(), steered by a DumpStyle; the file layout it produces is what the
 * scanner in json_layout.cpp accepts, so the two must change together. JsonListFileText assembles
 * the same layout from list elements that are already written, as views for the multi-part
 * write_file_atomic(). Both writers prepare the folder first, write a temporary file through
 * write_all() and rename it over the target last. Inside, dumping and parsing report errors by
 * exceptions; the file functions turn these into FileResult failures.
 */
#include "base/json_io.h"

#include "base/json_reader.h"
#include "base/text_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace base {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The separators are views, so they must point at text that outlives the dump; here they are
// string literals. With an indent, a line break follows each item separator, so a separator ending
// in a blank would leave that blank at the line's end.
struct DumpStyle {
    int indent = -1;  // negative: one line
    std::string_view item_separator;
    std::string_view key_separator;
    bool sort_keys = false;
};

void append_u_escape(std::string& out, unsigned unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xf];
    out += kHex[(unit >> 8) & 0xf];
    out += kHex[(unit >> 4) & 0xf];
    out += kHex[unit & 0xf];
}

// Decodes one UTF-8 sequence at `pos`; returns the code point and advances `pos`, or returns
// nothing (and advances by one byte) for an invalid sequence.
std::optional<char32_t> decode_utf8(std::string_view s, size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xe0) == 0xc0) {
        extra = 1;
        cp = b0 & 0x1f;
        min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        extra = 2;
        cp = b0 & 0x0f;
        min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // The sequence's last byte sits at pos + extra and must lie inside the text. A lead byte 0xc3
    // as the last byte of a text fails here: with size 1 and pos 0, 0 + 1 >= 1.
    if (pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
        if ((b & 0xc0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    // `min` refuses overlong forms: 0xc0 0x80 decodes to 0, which is below 0x80. Surrogates are no
    // characters of their own in UTF-8, and code points end at 0x10ffff.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        // Stepping one byte, not the whole sequence, makes the following bytes be looked at again.
        // The surrogate 0xed 0xa0 0x80 therefore ends up as three U+FFFD in dump_string(), one per
        // byte.
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

// ASCII-only string literal. Bytes that are not valid UTF-8 are written as U+FFFD so that the
// file always stays readable.
void dump_string(std::string& out, std::string_view s)
{
    out += '"';
    size_t pos = 0;
    while (pos < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            ++pos;
            continue;
        case '\\':
            out += "\\\\";
            ++pos;
            continue;
        case '\n':
            out += "\\n";
            ++pos;
            continue;
        case '\r':
            out += "\\r";
            ++pos;
            continue;
        case '\t':
            out += "\\t";
            ++pos;
            continue;
        case '\b':
            out += "\\b";
            ++pos;
            continue;
        case '\f':
            out += "\\f";
            ++pos;
            continue;
        default:
            break;
        }
        const char32_t cp = decode_utf8(s, pos).value_or(0xfffd);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            append_u_escape(out, 0xd800 + (v >> 10));
            append_u_escape(out, 0xdc00 + (v & 0x3ff));
        } else {
            append_u_escape(out, cp);
        }
    }
    out += '"';
}

// NaN and the infinities have no JSON number form and are sorted out before FloatRepr; the words
// must stay the ones the scanner in json_layout.cpp knows.
void dump_float(std::string& out, double v)
{
    if (std::isnan(v)) {
        out += "NaN";
    } else if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
    } else {
        out += FloatRepr(v).view();
    }
}

// Needs style.indent >= 0, which the callers check: a negative indent would turn into a huge count
// in the cast. Indent 2 at depth 2 gives a line break and four blanks.
void newline_indent(std::string& out, const DumpStyle& style, int depth)
{
    out += '\n';
    out.append(static_cast<size_t>(style.indent) * static_cast<size_t>(depth), ' ');
}

// `depth` is the level of the line the value starts on: its children go on lines one level deeper,
// its closing bracket back on `depth`. Text is appended as the walk goes, so when a nested value
// throws, `out` keeps what was written before it.
void dump_value(std::string& out, const Json& value, const DumpStyle& style, int depth)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    // Kept apart from the signed case, since a number above the int64 maximum would come out
    // negative if read as std::int64_t.
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        dump_float(out, value.get<double>());
        return;
    case Json::value_t::string:
        dump_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::array: {
        // An empty container stays on one line. The scanner expects the closing bracket either
        // right after the opening one or on a line of its own at the container's depth.
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += style.item_separator;
            }
            first = false;
            if (style.indent >= 0) {
                newline_indent(out, style, depth + 1);
            }
            dump_value(out, item, style, depth + 1);
        }
        if (style.indent >= 0) {
            newline_indent(out, style, depth);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        // Pointers to the members, so that sorting reorders these and neither copies the values
        // nor touches the Json itself. They hold because `value` is not changed during the walk.
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            members.emplace_back(&it.key(), &it.value());
        }
        if (style.sort_keys) {
            // Compares the raw UTF-8 bytes of the keys, before any escaping: "Z" (0x5a) comes
            // before "a" (0x61), and both before any non-ASCII key.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out += '{';
        bool first = true;
        for (const auto& [key, item] : members) {
            if (!first) {
                out += style.item_separator;
            }
            first = false;
            if (style.indent >= 0) {
                newline_indent(out, style, depth + 1);
            }
            dump_string(out, *key);
            out += style.key_separator;
            dump_value(out, *item, style, depth + 1);
        }
        if (style.indent >= 0) {
            newline_indent(out, style, depth);
        }
        out += '}';
        return;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    throw JsonWriteError("value cannot be written as JSON");
}

std::string dump_with(const Json& value, const DumpStyle& style)
{
    std::string out;
    dump_value(out, value, style, 0);
    return out;
}

}  // namespace

JsonParseError::JsonParseError(const std::string& message, size_t offset) : std::runtime_error(message), offset_(offset)
{}

std::string dump_json_file_text(const Json& value)
{
    return dump_with(value, DumpStyle{2, ",", ": ", false});
}

// An object {"a": 1} at depth 2 has its member on a line with six blanks and its closing brace on
// one with four, while the opening brace has none: the caller has already written that line's
// indentation.
std::string dump_json_file_text_at(const Json& value, int depth)
{
    std::string out;
    dump_value(out, value, DumpStyle{2, ",", ": ", false}, depth);
    return out;
}

// Writes straight into `out` without a string in between. If the value cannot be written and this
// throws, `out` is left with the part already appended, so the caller must drop or cut it.
void append_json_file_text(std::string& out, const Json& value, int depth)
{
    dump_value(out, value, DumpStyle{2, ",", ": ", false}, depth);
}

void append_json_file_string(std::string& out, std::string_view text)
{
    dump_string(out, text);
}

// Each element is a single part here, so the part count equals the element count. The vector
// `items` is needed just during construction, but the texts its views name must outlive this
// object.
JsonListFileText::JsonListFileText(const Json& head, std::string_view list_key,
                                   const std::vector<std::string_view>& items, std::string_view tail)
    : JsonListFileText(
          head, list_key, items.size(), items.size(),
          [&items](size_t i, std::vector<std::string_view>& parts) { parts.push_back(items[i]); }, tail)
{}

JsonListFileText::JsonListFileText(const Json& head, std::string_view list_key, size_t items, size_t part_count,
                                   const ItemParts& item_parts, std::string_view tail)
{
    opening_ += '{';
    const DumpStyle style{2, ",", ": ", false};
    // Each member can end in a comma without a look ahead, because the list's key always follows.
    // With an empty head, the key comes right after the opening brace.
    for (auto it = head.begin(); it != head.end(); ++it) {
        opening_ += "\n  ";
        dump_string(opening_, it.key());
        opening_ += ": ";
        dump_value(opening_, it.value(), style, 1);
        opening_ += ',';
    }
    opening_ += "\n  ";
    dump_string(opening_, list_key);
    // An empty list fits wholly in opening_, tail and closing brace included, so there is one part
    // and closing_ stays empty.
    if (items == 0) {
        opening_ += ": []";
        opening_ += tail;
        opening_ += "\n}";
        parts_.emplace_back(opening_);
        return;
    }
    opening_ += ": [";
    // Room for the elements' parts, one separator before each element, and the opening and closing
    // texts: 3 elements in 5 parts make 5 + 3 + 2 = 10. A wrong count costs at most a
    // reallocation, as no view points into parts_ itself.
    parts_.reserve(part_count + items + 2);
    // The view is taken once opening_ is complete; appending to the string afterwards could move
    // its bytes and leave the view dangling. The same holds for closing_ below.
    parts_.emplace_back(opening_);
    for (size_t i = 0; i < items; ++i) {
        // Four blanks are the indentation of depth 2, which is why elements must have been written
        // for that depth. The separators are literals, so their views stay valid.
        parts_.emplace_back(i == 0 ? std::string_view("\n    ") : std::string_view(",\n    "));
        item_parts(i, parts_);
    }
    closing_ += "\n  ]";
    // The tail is copied, so its text need not outlive the constructor, unlike the elements'
    // texts.
    closing_ += tail;
    closing_ += "\n}";
    parts_.emplace_back(closing_);
}

size_t JsonListFileText::size() const
{
    size_t size = 0;
    for (const std::string_view part : parts_) {
        size += part.size();
    }
    return size;
}

std::string JsonListFileText::joined() const
{
    std::string out;
    out.reserve(size());
    for (const std::string_view part : parts_) {
        out += part;
    }
    return out;
}

std::string dump_json_file_text_with_list(const Json& head, std::string_view list_key,
                                          const std::vector<std::string_view>& items)
{
    return JsonListFileText(head, list_key, items).joined();
}

// {"b": [1, 2], "a": null} becomes {"a": null, "b": [1, 2]}. Insertion order does not show in the
// result.
std::string dump_json_sorted_compact(const Json& value)
{
    return dump_with(value, DumpStyle{-1, ", ", ": ", true});
}

// The same example gives {"a":null,"b":[1,2]}. Texts compared or signed elsewhere depend on these
// exact bytes, so separators and key order must not change.
std::string dump_json_canonical(const Json& value)
{
    return dump_with(value, DumpStyle{-1, ",", ":", true});
}

Json parse_checked_file_value(std::string_view text)
{
    if (text == "null") {
        return Json(nullptr);
    }
    // Without a backslash the bytes between the quotes are the value itself: "abc" with its quotes
    // has size 5, so substr(1, 3) is taken. The closing quote is not looked at, since the scan has
    // passed the text; the size check keeps size - 2 from wrapping around.
    if (text.size() >= 2 && text.front() == '"' && text.find('\\') == std::string_view::npos) {
        return Json(std::string(text.substr(1, text.size() - 2)));
    }
    if (text == "true" || text == "false") {
        return Json(text == "true");
    }
    if (std::optional<Json> number = read_json_number(text)) {
        return std::move(*number);
    }
    return read_json_text(text, true);
}

Json parse_json_text(std::string_view text)
{
    return read_json_text(text, false);
}

namespace {

// The system's own reason for the last failed call on `file`. Qt reports a short write (a full
// disk, a size limit) without one, as "Unknown error".
QString failure_reason(const QFileDevice& file, int saved_errno)
{
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error")) {
        return file.errorString();
    }
    // An errno of 0 means the system gave no reason, and Qt's text is used however general. That
    // is why write_all() and the commit clear errno before their calls.
    return saved_errno != 0 ? QString::fromLocal8Bit(std::strerror(saved_errno)) : file.errorString();
}

// What every atomic write starts with: a path, and its folder, made when missing. A failure
// when there is no path or the folder cannot be made.
FileResult<> prepare_write_target(const QString& path)
{
    if (path.isEmpty()) {
        return FileResult<>::failure(QStringLiteral("No file path given"));
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return FileResult<>::failure(QStringLiteral("Cannot create folder %1").arg(folder));
    }
    return {};
}

// Writes every byte or tells why not. A write that stops short is continued, so that the next
// call fails with the system's reason.
bool write_all(QFileDevice& file, std::string_view bytes, QString* reason)
{
    const auto size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    // With 100 bytes of which 60 were taken, the next round offers the remaining 40 from offset
    // 60. A count of 0 is treated as a failure too, or the loop could spin for ever. Empty `bytes`
    // succeed without a call.
    while (done < size) {
        errno = 0;
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0) {
            *reason = failure_reason(file, errno);
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

FileResult<> write_file_atomic(const QString& path, const QByteArray& bytes)
{
    // One part that borrows the bytes; `bytes` outlives the call, so nothing is copied here.
    return write_file_atomic(path, {std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))});
}

// The file a commit replaces, held open across the rename and let go on a thread of its own: the
// system frees a file's blocks when its last name and handle go, which a rename over a large file
// otherwise does on the writing thread (about 12 ms for 18 MB here). Opened without following a
// link and without waiting (a pipe standing at the path opens at once).
class ReplacedFileHold {
public:
    explicit ReplacedFileHold(const QString& path)
    {
#if defined(Q_OS_UNIX)
        // Fails with -1 when nothing stands at the path yet or a link does; the destructor then
        // has nothing to let go. O_CLOEXEC keeps a started program from inheriting the handle,
        // which would hold the blocks longer.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
#else
        Q_UNUSED(path);
#endif
    }
    // A copy would close the same descriptor twice.
    ReplacedFileHold(const ReplacedFileHold&) = delete;
    ReplacedFileHold& operator=(const ReplacedFileHold&) = delete;
    ~ReplacedFileHold()
    {
#if defined(Q_OS_UNIX)
        if (fd_ < 0) {
            return;
        }
        // The thread gets the descriptor by value because this object is gone by the time it runs.
        // Starting a thread can throw, and an exception leaving a destructor ends the program, so
        // in that case the file is closed right here.
        try {
            std::thread([fd = fd_] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(fd_);
        }
#endif
    }

private:
    int fd_ = -1;
};

FileResult<> write_file_atomic(const QString& path, const std::vector<std::string_view>& parts)
{
    if (FileResult<> target = prepare_write_target(path); !target) {
        return target;
    }
    QSaveFile file(path);
    // Unbuffered, so a short write (disk full, size limit) shows in write()'s count: a buffered
    // QSaveFile in Qt 6.4 loses it in the final flush and commits a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return FileResult<>::failure(QStringLiteral("Cannot write %1: %2").arg(path, failure_reason(file, errno)));
    }
    // Small parts go out gathered in blocks (small enough to come from the heap, not the system);
    // large ones as they are.
    constexpr size_t kBlock = 128 * 1024;
    std::string block;
    QString reason;
    bool written = true;
    for (const std::string_view part : parts) {
        if (!written) {
            break;
        }
        // Sending the block out before a part that no longer fits keeps the parts in order, also
        // ahead of a large part. With 100 KiB gathered and a part of 40 KiB, the block goes out
        // and the part starts the next one.
        if (block.size() + part.size() > kBlock && !block.empty()) {
            written = write_all(file, block, &reason);
            block.clear();
        }
        if (part.size() >= kBlock) {
            written = written && write_all(file, part, &reason);
        } else {
            // Reserved at the first small part, so a text of large parts alone needs no block.
            if (block.capacity() < kBlock) {
                block.reserve(kBlock);
            }
            block += part;
        }
    }
    // The rest that never filled a block. An empty `parts` reaches the commit with nothing written
    // and yields an empty file.
    written = written && (block.empty() || write_all(file, block, &reason));
    if (!written) {
        file.cancelWriting();
        return FileResult<>::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    // Must be opened before the commit, while the path still names the old file, and must live
    // until after it; opened later it would hold the new file.
    const ReplacedFileHold replaced(path);
    errno = 0;
    if (!file.commit()) {
        return FileResult<>::failure(QStringLiteral("Cannot write %1: %2").arg(path, failure_reason(file, errno)));
    }
    return {};
}

FileResult<> write_file_replacing(const QString& path, const QByteArray& bytes)
{
    if (FileResult<> target = prepare_write_target(path); !target) {
        return target;
    }
    const QFileInfo info(path);
    // A temporary file beside the target, renamed over the name itself: a link standing there is
    // replaced, never written through.
    QTemporaryFile temp(QDir(info.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    // Until the rename has succeeded, each early return below leaves the removal of the temporary
    // file to its destructor.
    temp.setAutoRemove(true);
    if (!temp.open()) {
        return FileResult<>::failure(QStringLiteral("Cannot write %1: %2").arg(path, failure_reason(temp, errno)));
    }
    QString reason;
    if (!write_all(temp, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &reason) ||
        !temp.flush()) {
        // write_all() sets the reason itself; an empty one means that the flush failed.
        if (reason.isEmpty()) {
            reason = failure_reason(temp, errno);
        }
        return FileResult<>::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    // QTemporaryFile creates its file for the owner alone. The rights are widened before the
    // rename, so the file already has them when it appears under its final name.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    temp.close();
    // Both names lie in the same folder, hence on one file system, where a Unix rename swaps the
    // file in as a single step.
    if (std::rename(from.constData(), to.constData()) != 0) {
        return FileResult<>::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The temporary name no longer belongs to this object once the file has moved, so the
    // destructor must not remove anything under it.
    temp.setAutoRemove(false);
    return {};
}

FileResult<> write_json_file_atomic(const QString& path, const Json& value)
{
    // The whole text is made before the disk is touched, so a value that cannot be written leaves
    // the existing file as it was.
    std::string text;
    try {
        text = dump_json_file_text(value);
    } catch (const std::exception& ex) {
        return FileResult<>::failure(QString::fromUtf8(ex.what()));
    }
    return write_file_atomic(path, QByteArray::fromStdString(text));
}

FileResult<Json> read_json_file(const QString& path)
{
    // Kept apart from the failures below, so that a caller can treat an absent file, or an empty
    // path, differently from an unreadable one.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return FileResult<Json>::not_found(QStringLiteral("File not found: %1").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return FileResult<Json>::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no error result of its own and returns what it got, so the error state is
    // asked before a possibly cut text is parsed.
    if (file.error() != QFileDevice::NoError) {
        return FileResult<Json>::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    try {
        return parse_json_text(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const std::exception& ex) {
        return FileResult<Json>::failure(
            QStringLiteral("Invalid JSON in %1: %2").arg(path, QString::fromUtf8(ex.what())));
    }
}

}  // namespace base
