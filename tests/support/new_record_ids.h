#pragma once
// A reader gives a record or entry that has lost its id a new one, which differs from read to
// read: texts of two reads compare once such ids are put out of the way.
#include <regex>
#include <string>

namespace test_support {

// `text` with every quoted new id (32 lower-case hexadecimal digits) written as "<new id>".
inline std::string without_new_ids(const std::string& text)
{
    static const std::regex new_id("\"[0-9a-f]{32}\"");
    return std::regex_replace(text, new_id, "\"<new id>\"");
}

}  // namespace test_support
