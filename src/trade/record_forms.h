#pragma once
// The tolerant shapes a stored record's dictionary and list fields may take, read into one
// form: old files wrote pairs for dictionaries and texts or dictionaries where lists belong.
#include "base/json.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace trade {

// Empty values give {}, a dictionary is copied, a list of pairs (two-element lists or
// two-character texts) becomes one member per pair. Anything else throws RecordFormatError
// "<what>: list item is not a key/value pair" or "<what>: expected a <kind>, got <type>".
Json record_dict_form(const Json& value, const char* what, const char* kind = "dictionary");

// Empty values give [], a list its items, a dictionary its keys, a text its characters; a
// number or true throws RecordFormatError "<what>: expected a list, got <type>".
Json record_list_form(const Json& value, const char* what);

// The same forms read without a copy: `value` itself when it already has the form, else its
// converted form, kept in `storage`. Throws as above.
const Json& record_dict_view(const Json& value, Json& storage, const char* what, const char* kind = "dictionary");
const Json& record_list_view(const Json& value, Json& storage, const char* what);

// The members of `d` whose keys are not among `fields`, in stored order; null when none. Files we
// write hold the fields in field order, so each key is first compared with the field expected next.
template <size_t N>
Json unknown_members(const Json& d, const std::array<std::string_view, N>& fields)
{
    Json out;
    size_t next = 0;
    for (auto it = d.begin(); it != d.end(); ++it) {
        const std::string& key = it.key();
        if (next < N && key == fields[next]) {
            ++next;
            continue;
        }
        const auto known = std::find(fields.begin(), fields.end(), key);
        if (known == fields.end()) {
            out[key] = *it;
        } else {
            next = static_cast<size_t>(known - fields.begin()) + 1;
        }
    }
    return out;
}

// Writes the members kept by unknown_members back into `d`, after its own and never over one.
void put_unknown_members(Json& d, const Json& unknown);

}  // namespace trade
