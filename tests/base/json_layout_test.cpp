/*
 * Checks the scanner that steps over a value in the exact file layout without building it. A
 * position goes in by reference, and after a success it stands just behind the value, so most
 * tests compare it with a known length. Valid texts come from the JSON writer, which ties the two
 * together: what the writer produces must pass, and small departures from it must be refused even
 * where they are legal JSON. The position is set back to zero before each new scan.
 */
#include "base/json_layout.h"

#include "base/json_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using base::skip_json_file_value;

namespace {

// A value with every kind of member, written in the file layout.
std::string layout_text(int depth)
{
    // Each kind of member appears so that the table of changes further down finds a piece of text
    // for each of its entries. Removing or rewording a member here can break that table.
    Json v = Json::object();
    v["text"] = "Caf\xC3\xA9 \"q\" back\\slash\nline\ttab\x7f \xF0\x9F\x9A\x80";
    v["int"] = -12;
    v["real"] = 1e-07;
    v["big"] = 1e16;
    v["whole"] = 100.0;
    v["nan"] = std::numeric_limits<double>::quiet_NaN();
    v["inf"] = std::numeric_limits<double>::infinity();
    v["ninf"] = -std::numeric_limits<double>::infinity();
    v["flags"] = Json::array({true, false, nullptr});
    v["empty_list"] = Json::array();
    v["empty_object"] = Json::object();
    v["nested"] = {{"rows", Json::array({Json{{"a", 1}}, Json::array({2, 3.5})})}};
    return base::dump_json_file_text_at(v, depth);
}

}  // namespace

TEST(JsonLayout, ValuesWrittenInTheFileLayoutPassAtTheirDepth)
{
    for (const int depth : {0, 1, 3, 5}) {
        const std::string text = layout_text(depth);
        size_t pos = 0;
        EXPECT_TRUE(skip_json_file_value(text, pos, depth)) << depth;
        EXPECT_EQ(pos, text.size());
        // At another depth the indentation is not the layout's.
        pos = 0;
        // The depth is part of what is checked. At depth 1 the members stand behind four blanks,
        // and a scan for depth 2 expects six.
        EXPECT_FALSE(skip_json_file_value(text, pos, depth + 1)) << depth;
    }
    // A value ends where the layout's value ends; what follows is the caller's.
    const std::string followed = "[\n  1,\n  2\n],\n  \"next\"";
    size_t pos = 0;
    ASSERT_TRUE(skip_json_file_value(followed, pos, 0));
    // The comma stays unread, because whether one may follow depends on what encloses the value.
    EXPECT_EQ(followed.substr(pos), ",\n  \"next\"");
}

TEST(JsonLayout, AnythingElseIsRefusedAndWhatPassesParses)
{
    const std::string good = layout_text(0);
    // Each pair is a piece of the valid text and its replacement. Several results, such as a blank
    // before the colon or an upper-case hex digit, are still legal JSON and are refused because
    // the writer would not produce them.
    const std::pair<std::string, std::string> changes[] = {
        {"\n  \"int\"", "\n    \"int\""},  // other indentation
        {"\n  \"int\"", "\n \"int\""},
        {"\"int\": -12", "\"int\" : -12"},  // blank before the colon
        {"\"int\": -12", "\"int\":-12"},
        {"-12,", "-12 ,"},
        {"-12,", "-12,,"},
        {"-12,", "-12"},  // missing comma
        {"-12", "-012"},
        {"-12", "-"},
        {"1e-07", "1e-"},
        {"1e-07", "1."},
        {"1e-07", "+1"},
        {"NaN", "nan"},
        {"Infinity", "Inf"},
        {"true", "True"},
        {"null", "nul"},
        {"\\u00e9", "\\u00E9"},  // upper-case escape
        {"\\u00e9", "\\u00g9"},
        {"\\u00e9", "\\x"},
        {"\\u00e9", "\xC3\xA9"},  // raw non-ASCII
        {"Caf", "Ca\tf"},         // raw control character
        {"\"a\": 1", "'a': 1"},
        {"\"a\": 1", "a: 1"},
        {"[]", "[ ]"},
        {"{}", "{\n}"},
    };
    for (const auto& [from, to] : changes) {
        std::string bad = good;
        const size_t at = bad.find(from);
        // Guards the table: if the piece were not in the text, nothing would be changed and the
        // case would test nothing.
        ASSERT_NE(at, std::string::npos) << from;
        bad.replace(at, from.size(), to);
        size_t pos = 0;
        // A scan that stops early also counts as a refusal, since the caller would find text left
        // over.
        EXPECT_FALSE(skip_json_file_value(bad, pos, 0) && pos == bad.size()) << to;
    }
    // Cut anywhere, the text is incomplete.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        size_t pos = 0;
        EXPECT_FALSE(skip_json_file_value(std::string_view(good).substr(0, cut), pos, 0)) << cut;
    }
    const Json parsed = base::parse_json_text(good);
    EXPECT_EQ(base::dump_json_file_text(parsed), good);
}

TEST(JsonLayout, StringsAndNumbersEndAtTheirOwnByteWhereverItFallsInAWord)
{
    // The scanner reads eight bytes at a time: every length and every place of the first byte
    // that ends a run must be found exactly, also next to the end of the text.
    for (size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'a');
        const std::string text = "\"" + plain + "\"";
        const std::string followed_text = text + ",";
        size_t pos = 0;
        std::string_view raw;
        ASSERT_TRUE(base::scan_json_file_string(followed_text, pos, raw)) << length;
        // The raw view leaves out the quotes, while the position moves past the closing one.
        EXPECT_EQ(raw, plain);
        EXPECT_EQ(pos, text.size());
        for (size_t at = 0; at < length; ++at) {
            // Control, DEL, non-ASCII and backslash bytes each end a plain run. A backslash before
            // an a is no valid escape, and in the last place it escapes the closing quote, so the
            // string never ends.
            for (const char bad : {'\t', '\x7f', '\x80', '\xC3', '\\'}) {
                std::string changed = text;
                changed[1 + at] = bad;
                pos = 0;
                EXPECT_FALSE(skip_json_file_value(changed, pos, 0) && pos == changed.size()) << length << " " << at;
            }
            std::string early = text;
            early[1 + at] = '"';  // the string ends there
            pos = 0;
            ASSERT_TRUE(base::scan_json_file_string(early, pos, raw));
            // One for the opening quote, the letters before the change, and one for the new
            // closing quote: at = 3 gives 5.
            EXPECT_EQ(pos, at + 2);
        }

        const std::string digits = std::string("1").append(length, '7');
        for (const std::string& tail : {std::string(), std::string(".25"), std::string("e+05"), std::string(".5e-3")}) {
            const std::string number = digits + tail;
            // The slash and the colon are the direct neighbours of 0 and 9 in ASCII, so a digit
            // test that is off by one at either end takes one of them into the number.
            for (const char after : {',', '\n', ']', '/', ':', 'x'}) {
                // The eight blanks leave a full word to read behind the number. The scan at the
                // end of the loop has nothing behind it.
                const std::string followed = number + after + "        ";
                pos = 0;
                ASSERT_TRUE(skip_json_file_value(followed, pos, 0)) << followed;
                EXPECT_EQ(pos, number.size()) << followed;
            }
            pos = 0;
            EXPECT_TRUE(skip_json_file_value(number, pos, 0) && pos == number.size()) << number;
        }
        // A point needs at least one digit after it.
        const std::string cut = digits + ".";
        pos = 0;
        EXPECT_FALSE(skip_json_file_value(cut + "        ", pos, 0)) << cut;
    }
}

TEST(JsonLayout, AnIndentedLineIsExactlyABreakAndItsBlanks)
{
    for (int depth = 0; depth <= 12; ++depth) {
        // Two blanks a level, so depth 3 is a line break and six blanks.
        const std::string line = std::string("\n").append(static_cast<size_t>(2 * depth), ' ');
        for (const std::string& after : {std::string("\"k\": 1, and more text"), std::string()}) {
            size_t pos = 0;
            EXPECT_TRUE(base::skip_json_file_line(line + after, pos, depth)) << depth;
            EXPECT_EQ(pos, line.size());
            pos = 0;
            EXPECT_FALSE(base::skip_json_file_line(line + after, pos, depth + 1)) << depth;
            for (size_t at = 0; at < line.size(); ++at) {
                std::string changed = line + after;
                // Each byte in turn is replaced by another blank character, which a scanner that
                // skips any whitespace would accept.
                changed[at] = at == 0 ? ' ' : '\t';
                pos = 0;
                EXPECT_FALSE(base::skip_json_file_line(changed, pos, depth)) << depth << " " << at;
                // A refused line must leave the position where it was, so the caller can try
                // something else from there.
                EXPECT_EQ(pos, 0u);
            }
        }
    }
}
