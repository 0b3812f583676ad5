/*
 * Measures bracket depth in one flat pass and only then hands the text to the parser, so no tree
 * is built from input nested beyond the limit. Both refusals come back as an empty optional with a
 * short reason.
 */
#include "net/json_answer.h"

namespace net {

bool json_nesting_exceeds(std::string_view text, int max_depth)
{
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            // Whatever follows a backslash is skipped, so an escaped quote does not end the string
            // and expose its brackets to the count.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            // With a limit of 2, "[[1]]" passes and "[[[" stops at its third bracket.
            if (++depth > max_depth) {
                return true;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

std::optional<Json> parse_json_answer(std::string_view text, std::string* error, int max_depth)
{
    auto fail = [error](const char* why) -> std::optional<Json> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (json_nesting_exceeds(text, max_depth)) {
        return fail("answer nested too deeply");
    }
    // The final false makes malformed text yield a discarded value instead of an exception.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        return fail("not JSON");
    }
    return value;
}

}  // namespace net
