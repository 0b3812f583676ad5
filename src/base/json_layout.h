#pragma once
// A fast check of JSON text written in the file layout of json_io.h, without building values:
// the journal keeps the parts of a file it does not need at once as their text (see
// SharedJson::from_file_text) and still refuses a file whose text anywhere is not JSON.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Whether text[pos...] starts with one value exactly as the file layout writes it `depth` levels
// deep (its inner lines indented for that depth, its first line not indented), every string in
// printable ASCII with valid escapes, every number in JSON's grammar (or NaN, Infinity,
// -Infinity). On success `pos` is moved past the value; on failure it is left anywhere. A value
// that passes is read by parse_json_text without error.
bool skip_json_file_value(std::string_view text, size_t& pos, int depth);

// Whether text[pos...] is a line break followed by exactly `depth` levels of the layout's
// indentation; on success `pos` is moved past them.
bool skip_json_file_line(std::string_view text, size_t& pos, int depth);

// A line break, `depth` levels of the layout's indentation and a key's opening quote: how each
// member of an object written `depth - 1` levels deep begins. Strings hold no line break and
// deeper lines are indented further, so a search for it followed by a key finds only that
// object's own member.
std::string json_file_key_line(int depth);

// The raw characters of the string that text[pos] opens (between its quotes, escapes as written)
// when it is valid in the file layout; `pos` is moved past the closing quote. False otherwise.
bool scan_json_file_string(std::string_view text, size_t& pos, std::string_view& raw);

// The steps every reader of a file in this layout takes, over one text: a scanner of a
// particular file derives from it and adds the members it expects.
class JsonFileCursor {
public:
    explicit JsonFileCursor(std::string_view text, size_t pos = 0) : s_(text), p_(pos) {}

    size_t pos() const { return p_; }
    void set_pos(size_t pos) { p_ = pos; }
    bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }
    bool at_end() const { return p_ == s_.size(); }
    std::string_view text_from(size_t begin) const { return s_.substr(begin, p_ - begin); }

    // Whether `word` stands at the cursor; the cursor moves past it if so.
    bool literal(std::string_view word)
    {
        if (s_.substr(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    // A line break and the indentation of `depth` levels.
    bool line(int depth) { return skip_json_file_line(s_, p_, depth); }

    // The checked value at the cursor, as its text.
    bool value_text(int depth, std::string_view& text)
    {
        const size_t begin = p_;
        if (!skip_json_file_value(s_, p_, depth)) {
            return false;
        }
        text = text_from(begin);
        return true;
    }

protected:
    std::string_view s_;
    size_t p_ = 0;
};

}  // namespace base
