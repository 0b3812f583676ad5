#pragma once
// Reading a JSON answer from the network. The nesting is measured before anything is built, so a
// body of endless brackets is refused instead of being turned into a tree too deep to copy,
// print or walk.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace net {

// Far deeper than any answer of the services we read (they nest a handful of levels).
inline constexpr int MAX_ANSWER_DEPTH = 64;

// True when arrays and objects in `text` nest deeper than `max_depth` (brackets inside strings do
// not count). One pass, no recursion.
bool json_nesting_exceeds(std::string_view text, int max_depth = MAX_ANSWER_DEPTH);

// The parsed answer, or none with `error` set ("too deeply nested", "not JSON").
std::optional<Json> parse_json_answer(std::string_view text, std::string* error = nullptr,
                                      int max_depth = MAX_ANSWER_DEPTH);

}  // namespace net
