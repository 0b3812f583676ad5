/*
 * Brings the shapes a stored field may have to one Json object or array. The view functions return
 * the value itself when it already fits and otherwise convert it into the caller's storage, so the
 * result is valid only while the one it refers to lives unchanged. put_unknown_members adds
 * leftover members to a finished dictionary.
 */
#include "trade/record_forms.h"

#include "base/values.h"
#include "trade/trade_models.h"

#include <QList>
#include <QString>

#include <string>

namespace trade {

namespace {

std::string utf8_char(char32_t code_point)
{
    return QString::fromUcs4(&code_point, 1).toStdString();
}

}  // namespace

Json record_dict_form(const Json& value, const char* what, const char* kind)
{
    if (base::is_empty_value(value)) {
        return Json::object();
    }
    if (value.is_object()) {
        return value;
    }
    if (value.is_array()) {
        Json out = Json::object();
        for (const Json& item : value) {
            if (item.is_array() && item.size() == 2) {
                const Json& key = item[0];
                // A key that isn't text is turned into text, and when a key repeats, the last pair
                // wins.
                out[key.is_string() ? key.get<std::string>() : base::json_to_text(key).toStdString()] = item[1];
                continue;
            }
            if (item.is_string()) {
                // The length is counted in code points, not bytes, so "é1" is a pair although it
                // takes three bytes in UTF-8. "xy" becomes the member "x" with the value "y".
                const QList<uint> chars = QString::fromStdString(item.get<std::string>()).toUcs4();
                if (chars.size() == 2) {
                    out[utf8_char(chars[0])] = utf8_char(chars[1]);
                    continue;
                }
            }
            throw RecordFormatError(std::string(what) + ": list item is not a key/value pair");
        }
        return out;
    }
    throw RecordFormatError(std::string(what) + ": expected a " + kind + ", got " + value.type_name());
}

Json record_list_form(const Json& value, const char* what)
{
    if (base::is_empty_value(value)) {
        return Json::array();
    }
    if (value.is_array()) {
        return value;
    }
    Json out = Json::array();
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            out.push_back(it.key());
        }
        return out;
    }
    if (value.is_string()) {
        // Splitting by code point keeps a multi-byte character in one item; "ab" gives "a" and
        // "b".
        for (uint c : QString::fromStdString(value.get<std::string>()).toUcs4()) {
            out.push_back(utf8_char(c));
        }
        return out;
    }
    throw RecordFormatError(std::string(what) + ": expected a list, got " + value.type_name());
}

const Json& record_dict_view(const Json& value, Json& storage, const char* what, const char* kind)
{
    if (value.is_object()) {
        return value;
    }
    storage = record_dict_form(value, what, kind);
    return storage;
}

const Json& record_list_view(const Json& value, Json& storage, const char* what)
{
    if (value.is_array()) {
        return value;
    }
    storage = record_list_form(value, what);
    return storage;
}

void put_unknown_members(Json& d, const Json& unknown)
{
    // unknown_members returns null when it finds nothing, which ends here and leaves d as it was.
    if (!unknown.is_object()) {
        return;
    }
    for (auto it = unknown.begin(); it != unknown.end(); ++it) {
        if (!d.contains(it.key())) {
            d[it.key()] = *it;
        }
    }
}

}  // namespace trade
