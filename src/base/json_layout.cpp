#include "base/json_layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace base {

namespace {

// Deeper texts are left to the full reader (its own limit is 1000 levels).
constexpr int kMaxDepth = 900;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_lower(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

// One flag bit per byte of `chunk` (its high bit) for each byte that ends a plain run inside a
// string: a quote, a backslash, a control character or anything outside printable ASCII. The
// lowest flag is exact; the borrows of the subtractions can only raise flags above it.
std::uint64_t special_bytes(std::uint64_t chunk)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeros = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below_space = (chunk - ones * 0x20) & ~chunk & highs;
    return (chunk & highs) | below_space | zeros(chunk ^ (ones * '"')) | zeros(chunk ^ (ones * '\\')) |
           zeros(chunk ^ (ones * 0x7f));
}

// The same for digits: a flag for each byte that is not '0'...'9', the lowest one exact (a byte
// at or above 0x8a carries into the next, and is itself flagged).
std::uint64_t non_digit_bytes(std::uint64_t chunk)
{
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x = chunk ^ 0x3030303030303030ULL;
    return ((x + 0x7676767676767676ULL) | x) & highs;
}

// How many bytes of a chunk come before its first flagged byte (`flags` not zero). On a big-endian
// machine a borrow can flag an earlier byte too; the callers look at the byte they stop at, so
// that only costs a step.
size_t first_flagged(std::uint64_t flags)
{
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<size_t>(std::countr_zero(flags)) / 8;
    } else {
        return static_cast<size_t>(std::countl_zero(flags)) / 8;
    }
}

std::uint64_t load8(const char* at)
{
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, at, 8);
    return chunk;
}

class Scanner {
public:
    Scanner(std::string_view text, size_t pos) : s_(text), p_(pos) {}

    size_t pos() const { return p_; }

    bool string(std::string_view* raw = nullptr)
    {
        if (!at('"')) {
            return false;
        }
        ++p_;
        const size_t begin = p_;
        while (true) {
            skip_words(special_bytes);  // straight to the first byte that needs a look
            if (p_ >= s_.size()) {
                return false;
            }
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                if (raw) {
                    *raw = s_.substr(begin, p_ - begin);
                }
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape()) {
                    return false;
                }
                continue;
            }
            if (c < 0x20 || c >= 0x7f) {
                return false;
            }
            ++p_;
        }
    }

    bool value(int depth)
    {
        if (p_ >= s_.size() || depth > kMaxDepth) {
            return false;
        }
        switch (s_[p_]) {
        case '{':
            return container(depth, '}', true);
        case '[':
            return container(depth, ']', false);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        case 'N':
            return word("NaN");
        case 'I':
            return word("Infinity");
        case '-':
            if (s_.substr(p_, 9) == "-Infinity") {
                p_ += 9;
                return true;
            }
            return number();
        default:
            return number();
        }
    }

private:
    bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }

    // Moves past whole words of eight bytes none of which `flagged` marks, then to the first
    // marked byte of the next word; short of a word at the end, the caller steps on byte by byte.
    void skip_words(std::uint64_t (*flagged)(std::uint64_t))
    {
        while (p_ + 8 <= s_.size()) {
            if (const std::uint64_t flags = flagged(load8(s_.data() + p_)); flags != 0) {
                p_ += first_flagged(flags);
                return;
            }
            p_ += 8;
        }
    }

    bool word(std::string_view w)
    {
        if (s_.substr(p_, w.size()) != w) {
            return false;
        }
        p_ += w.size();
        return true;
    }

    bool escape()
    {
        if (p_ + 1 >= s_.size()) {
            return false;
        }
        switch (s_[p_ + 1]) {
        case '"':
        case '\\':
        case 'n':
        case 'r':
        case 't':
        case 'b':
        case 'f':
            p_ += 2;
            return true;
        case 'u':
            if (p_ + 6 > s_.size()) {
                return false;
            }
            for (size_t i = 2; i < 6; ++i) {
                if (!is_hex_lower(s_[p_ + i])) {
                    return false;
                }
            }
            p_ += 6;
            return true;
        default:
            return false;
        }
    }

    size_t digits()
    {
        const size_t from = p_;
        skip_words(non_digit_bytes);
        while (p_ < s_.size() && is_digit(s_[p_])) {
            ++p_;
        }
        return p_ - from;
    }

    bool number()
    {
        if (at('-')) {
            ++p_;
        }
        if (at('0')) {
            ++p_;
        } else if (digits() == 0) {
            return false;
        }
        if (at('.')) {
            ++p_;
            if (digits() == 0) {
                return false;
            }
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('+') || at('-')) {
                ++p_;
            }
            if (digits() == 0) {
                return false;
            }
        }
        return true;
    }

    // A line break followed by exactly `depth` levels of indentation.
    bool line(int depth) { return skip_json_file_line(s_, p_, depth); }

    bool container(int depth, char close, bool members)
    {
        ++p_;  // the opening bracket
        if (at(close)) {
            ++p_;
            return true;
        }
        while (true) {
            if (!line(depth + 1)) {
                return false;
            }
            if (members) {
                if (!string()) {
                    return false;
                }
                if (s_.substr(p_, 2) != ": ") {
                    return false;
                }
                p_ += 2;
            }
            if (!value(depth + 1)) {
                return false;
            }
            if (at(',')) {
                ++p_;
                continue;
            }
            if (!line(depth) || !at(close)) {
                return false;
            }
            ++p_;
            return true;
        }
    }

    std::string_view s_;
    size_t p_;
};

}  // namespace

bool skip_json_file_value(std::string_view text, size_t& pos, int depth)
{
    Scanner scanner(text, pos);
    if (!scanner.value(depth)) {
        return false;
    }
    pos = scanner.pos();
    return true;
}

bool scan_json_file_string(std::string_view text, size_t& pos, std::string_view& raw)
{
    Scanner scanner(text, pos);
    if (!scanner.string(&raw)) {
        return false;
    }
    pos = scanner.pos();
    return true;
}

std::string json_file_key_line(int depth)
{
    std::string line(1, '\n');
    line.append(static_cast<size_t>(2 * std::max(depth, 0)), ' ').push_back('"');
    return line;
}

bool skip_json_file_line(std::string_view text, size_t& pos, int depth)
{
    const size_t width = static_cast<size_t>(2 * depth);
    if (depth < 0 || pos + 1 + width > text.size() || text[pos] != '\n') {
        return false;
    }
    const char* line = text.data() + pos;
    const size_t size = 1 + width;
    // The journal's lines are mostly indentation: a break and up to fifteen blanks are compared as
    // two words at once where the text holds them.
    if constexpr (std::endian::native == std::endian::little) {
        if (size <= 16 && pos + 16 <= text.size()) {
            constexpr std::uint64_t break_and_blanks = 0x202020202020200aULL;
            constexpr std::uint64_t blanks = 0x2020202020202020ULL;
            const auto low_bytes = [](size_t n) {
                return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
            };
            const bool same = ((load8(line) ^ break_and_blanks) & low_bytes(size)) == 0 &&
                              (size <= 8 || ((load8(line + 8) ^ blanks) & low_bytes(size - 8)) == 0);
            if (same) {
                pos += size;
            }
            return same;
        }
    }
    for (size_t done = 1; done < size; ++done) {
        if (line[done] != ' ') {
            return false;
        }
    }
    pos += size;
    return true;
}

}  // namespace base
