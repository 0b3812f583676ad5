#pragma once
// The reading behind json_io's parse_json_text and parse_checked_file_value: RapidJSON's streaming
// reader with one handler that builds Json in place, under the rules json_io.h states, and its
// errors worded and placed as Python's json module words and places them. Used by json_io only.
#include "base/json.h"

#include <optional>
#include <string_view>

namespace base {

// The value of a whole text, or JsonParseError. `known_ascii`: the text was checked to hold
// printable ASCII only (skip_json_file_value), so it is not checked for UTF-8 again.
Json read_json_text(std::string_view text, bool known_ascii);

// A number as JSON writes it, or the word NaN, Infinity or -Infinity: an integer when it has
// neither fraction nor exponent and fits 64 bits, a real otherwise; a real beyond the range of a
// double reads as infinity or zero by its size. Nothing for any other text.
std::optional<Json> read_json_number(std::string_view text);

}  // namespace base
