#pragma once
// The tolerant shapes a stored record's dictionary and list fields may take, read into one
// form: old files wrote pairs for dictionaries and texts or dictionaries where lists belong.
#include "base/json.h"

namespace kestrava {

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

}  // namespace kestrava
