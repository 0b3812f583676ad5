#pragma once
// A fast check of JSON text written in the file layout of json_io.h, without building values:
// the journal keeps the parts of a file it does not need at once as their text (see
// SharedJson::from_file_text) and still refuses a file whose text anywhere is not JSON.
#include <cstddef>
#include <string_view>

namespace common {

// Whether text[pos...] starts with one value exactly as the file layout writes it `depth` levels
// deep (its inner lines indented for that depth, its first line not indented), every string in
// printable ASCII with valid escapes, every number in JSON's grammar (or NaN, Infinity,
// -Infinity). On success `pos` is moved past the value; on failure it is left anywhere. A value
// that passes is read by parse_json_text without error.
bool skip_json_file_value(std::string_view text, size_t& pos, int depth);

// Whether text[pos...] is a line break followed by exactly `depth` levels of the layout's
// indentation; on success `pos` is moved past them.
bool skip_json_file_line(std::string_view text, size_t& pos, int depth);

// The raw characters of the string that text[pos] opens (between its quotes, escapes as written)
// when it is valid in the file layout; `pos` is moved past the closing quote. False otherwise.
bool scan_json_file_string(std::string_view text, size_t& pos, std::string_view& raw);

}  // namespace common
