#pragma once
// The one reader and writer of our JSON files (journal, settings, scenarios, backups, pending
// updates) and of the compact JSON texts used in exports and signatures.
//
// File layout: two-blank indentation, members in insertion order, everything outside printable
// ASCII as lower-case \uXXXX escapes (surrogate pairs above U+FFFF), reals in their shortest
// round-trip form with ".0" on whole values, NaN/Infinity/-Infinity as bare words, no final
// line break. The reader (RapidJSON's streaming reader, into Json) accepts any JSON text plus
// those three words; a byte-order mark, invalid UTF-8 or trailing data make the text unreadable.
// Its errors are worded and placed as Python's json module words and places them.
#include "base/file_result.h"
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class JsonParseError : public std::runtime_error {
public:
    JsonParseError(const std::string& message, size_t offset);
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

// Thrown by the writers for values JSON cannot hold (binary, discarded).
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file layout (indent 2, insertion order, ", "-free item separators at line ends).
std::string dump_json_file_text(const Json& value);

// `value` in the file layout as it stands `depth` levels deep inside a document (its inner lines
// indented for that depth, its first line not indented).
std::string dump_json_file_text_at(const Json& value, int depth);

// Appends `value` in the file layout `depth` levels deep to `out` (as dump_json_file_text_at).
void append_json_file_text(std::string& out, const Json& value, int depth);
// Appends `text` as a JSON string in the file layout (quoted, escaped, ASCII only).
void append_json_file_string(std::string& out, std::string_view text);

// The file layout of an object holding `head`'s members and then `list_key` with a list whose
// elements are already written by dump_json_file_text_at(element, 2). Equal to
// dump_json_file_text of the whole object, without building it.
std::string dump_json_file_text_with_list(const Json& head, std::string_view list_key,
                                          const std::vector<std::string_view>& items);

// dump_json_file_text_with_list as consecutive parts, without copying the elements' texts: a
// large journal is written from them instead of being put together first. The parts point into
// `items`' texts and into this object. `tail` holds members that follow the list, already in the
// layout one level deep, each with its separator in front (",\n  \"key\": value"); it is
// written as it is.
class JsonListFileText {
public:
    JsonListFileText(const Json& head, std::string_view list_key, const std::vector<std::string_view>& items,
                     std::string_view tail = {});
    // The same for `items` elements, each in consecutive parts, `part_count` parts in all: element
    // i's parts are appended to `parts` by item_parts(i, parts). They are put in their place once,
    // with no list of them beside.
    using ItemParts = std::function<void(size_t item, std::vector<std::string_view>& parts)>;
    JsonListFileText(const Json& head, std::string_view list_key, size_t items, size_t part_count,
                     const ItemParts& item_parts, std::string_view tail = {});
    JsonListFileText(const JsonListFileText&) = delete;
    JsonListFileText& operator=(const JsonListFileText&) = delete;

    const std::vector<std::string_view>& parts() const { return parts_; }
    size_t size() const;
    std::string joined() const;

private:
    std::string opening_;  // "{", head's members and the list's key
    std::string closing_;  // the list's end, the tail and "}"
    std::vector<std::string_view> parts_;
};

// One line, keys sorted at every depth, ", " between items and ": " after keys.
std::string dump_json_sorted_compact(const Json& value);

// One line, keys sorted at every depth, no white space at all ("," and ":").
std::string dump_json_canonical(const Json& value);

// Parses a JSON text (see the reader rules above). Throws JsonParseError.
Json parse_json_text(std::string_view text);

// A value that skip_json_file_value (json_layout.h) has passed: null and texts without escapes
// are taken as they stand, anything else is parsed as parse_json_text does, without checking its
// bytes for UTF-8 again (the scan let only printable ASCII through).
Json parse_checked_file_value(std::string_view text);

// Writes `value` in the file layout atomically: the previous file stays intact until the new
// text is completely on disk. Missing parent folders are created.
FileResult<> write_json_file_atomic(const QString& path, const Json& value);

// Writes raw bytes atomically, creating missing parent folders. A link at `path` is written
// through (the file it names is replaced). A failure names the system's reason.
FileResult<> write_file_atomic(const QString& path, const QByteArray& bytes);
// The same for the text made of `parts` one after another.
FileResult<> write_file_atomic(const QString& path, const std::vector<std::string_view>& parts);

// Like write_file_atomic, but whatever stands at `path` (a link included) is itself replaced by
// the new file: nothing is written through a link. For files written to a folder others may
// place things in (exports).
FileResult<> write_file_replacing(const QString& path, const QByteArray& bytes);

// Reads and parses a JSON file. A file that is not there is missing() ("File not found: <path>");
// one that cannot be read or does not parse fails with the reason.
FileResult<Json> read_json_file(const QString& path);

}  // namespace base
