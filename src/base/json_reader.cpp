#include "base/json_reader.h"

#include "base/json_io.h"

#include <rapidjson/encodings.h>
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

namespace {

// Deeper than any file of ours; a document nested further is refused instead of read.
constexpr size_t kMaxDepth = 1000;
// The reasons the builder stops a reading for.
constexpr const char* kNestingTooDeep = "Nesting too deep";
constexpr const char* kNotAValue = "Expecting value";
// Objects this large look for a repeated key only where the key's mark says one may be.
constexpr size_t kMarksFrom = 16;
// Texts up to this size (a journal of some 9,000 trades) are read from a copy that RapidJSON
// decodes their strings in, which is quicker; a longer one is read where it stands, so that a
// large file is not held twice.
constexpr size_t kReadInPlaceUpTo = 32 * 1024 * 1024;

// For a valid number text out of the range of a double: whether it is too large (not too
// small). Its size is the place of its first significant digit plus its exponent.
bool out_of_range_is_huge(std::string_view text)
{
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
        return false;  // zero
    }
    // Decimal exponent of the first significant digit, from the mantissa alone.
    const long long lead =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (e == std::string_view::npos) {
        return lead > 0;
    }
    std::string_view exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        exponent.remove_prefix(1);
    }
    long long value = 0;
    const auto r = std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
    if (r.ec != std::errc() || value > (1LL << 50)) {
        return !negative;  // an exponent this large outweighs any mantissa
    }
    return (negative ? lead - value : lead + value) > 0;
}

// The length of the number in JSON's grammar that `text` starts with; 0 when none does.
size_t json_number_length(std::string_view text)
{
    size_t p = 0;
    const auto digits = [&] {
        const size_t from = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            ++p;
        }
        return p - from;
    };
    if (p < text.size() && text[p] == '-') {
        ++p;
    }
    if (p < text.size() && text[p] == '0') {
        ++p;
    } else if (digits() == 0) {
        return 0;
    }
    if (p + 1 < text.size() && text[p] == '.' && text[p + 1] >= '0' && text[p + 1] <= '9') {
        ++p;
        digits();
    }
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        const size_t mark = p++;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
            ++p;
        }
        if (digits() == 0) {
            p = mark;
        }
    }
    return p;
}

// RapidJSON refuses a number whose integer part or positive exponent passes the range of a double
// (309 digits, 1e309), where our reading gives infinity. These are the numbers that might be such.
bool beyond_rapidjson(std::string_view number)
{
    constexpr size_t kSafeDigits = 300;
    const size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    if (std::min(mantissa.find('.'), mantissa.size()) > kSafeDigits) {
        return true;
    }
    if (e == std::string_view::npos || number[e + 1] == '-') {
        return false;
    }
    const std::string_view exponent = number.substr(number[e + 1] == '+' ? e + 2 : e + 1);
    const size_t first = exponent.find_first_not_of('0');
    return first != std::string_view::npos && exponent.size() - first >= 3;
}

// Where the reading of a text stopped: RapidJSON's error and place, or the builder's own reason.
struct ReadFailure {
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
    size_t offset = 0;
    const char* builder_reason = nullptr;  // set when the builder stopped the reading
    bool in_container = false;             // whether it stopped inside a list or an object
};

// The text to read, of known length: past its end RapidJSON sees '\0', as at the end of its own
// streams. Copied into the reader's loops (StreamTraits below), so its place is RapidJSON's to
// tell, not the handler's.
struct TextStream {
    using Ch = char;
    explicit TextStream(std::string_view text) : src(text.data()), begin(text.data()), end(text.data() + text.size()) {}
    Ch Peek() const { return src != end ? *src : '\0'; }
    Ch Take() { return src != end ? *src++ : '\0'; }
    size_t Tell() const { return static_cast<size_t>(src - begin); }
    // Reading only.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    const char* src;
    const char* begin;
    const char* end;
};

}  // namespace
}  // namespace base

template <>
struct rapidjson::StreamTraits<base::TextStream> {
    enum { copyOptimization = 1 };
};

namespace base {
namespace {

// The events the builder may stop a reading at, for the place of the value it stopped at.
enum class ValueEvent { Container, Null, True, False, String, Number };

// Builds the value of RapidJSON's events in place, members in the file's order. A repeated key
// keeps its first place and takes the last value. Numbers come as their text (read_json_number);
// those of `replaced` (by place, on a stream that tells its place) are the values given there.
class ValueBuilder {
public:
    // `low_surrogates`: whether the text may escape a lone low surrogate.
    ValueBuilder(Json& root, bool low_surrogates, const std::map<size_t, Json>* replaced)
        : root_(root), low_surrogates_(low_surrogates), replaced_(replaced)
    {}

    // The stream the numbers of `replaced` are found by place on.
    void tell_places_from(const rapidjson::MemoryStream* stream) { placed_ = stream; }

    bool Null() { return scalar(Json(nullptr), ValueEvent::Null); }
    bool Bool(bool b) { return scalar(Json(b), b ? ValueEvent::True : ValueEvent::False); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        if (replaced_ != nullptr) {
            const auto found = replaced_->find(placed_->Tell() - length);
            if (found != replaced_->end()) {
                return scalar(Json(found->second), ValueEvent::Number);
            }
        }
        std::optional<Json> value = read_json_number(std::string_view(str, length));
        if (!value) {
            return stop(kNotAValue, ValueEvent::Number);  // -NaN, Inf, NaNe5: only the exact words
        }
        return scalar(std::move(*value), ValueEvent::Number);
    }
    bool String(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        return scalar(Json(text(str, length)), ValueEvent::String);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        Frame& top = stack_.back();
        auto& members = static_cast<Json::object_t::Container&>(top.node->get_ref<Json::object_t&>());
        std::string key = text(str, length);
        const size_t at = find_member(top, members, key);
        if (at < members.size()) {
            slot_ = &members[at].second;
            return true;
        }
        if (top.marked) {
            mark(top, key);
        }
        members.emplace_back(std::move(key), nullptr);
        slot_ = &members.back().second;
        return true;
    }
    bool StartObject() { return open(Json::object()); }
    bool EndObject(rapidjson::SizeType /*members*/) { return close(); }
    bool StartArray() { return open(Json::array()); }
    bool EndArray(rapidjson::SizeType /*elements*/) { return close(); }

    // The handler concept names these too; numbers come as text only.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

    // Why the builder stopped the reading, if it did, and at which event.
    const char* reason() const { return reason_; }
    ValueEvent stopped_at() const { return stopped_at_; }
    bool in_container() const { return !stack_.empty(); }

private:
    struct Frame {
        Json* node;
        // One bit per key hash (of 256) of an object's members, set once it has kMarksFrom of
        // them: a key whose bit is clear is new, without a walk over the members.
        std::array<std::uint64_t, 4> marks{};
        bool marked = false;
    };

    // The bit of `key` among a frame's marks.
    static std::pair<size_t, std::uint64_t> mark_of(std::string_view key)
    {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char c : key) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        const unsigned bit = (hash ^ (hash >> 16)) & 255u;
        return {bit / 64, std::uint64_t{1} << (bit % 64)};
    }

    static void mark(Frame& top, std::string_view key)
    {
        const auto [word, bit] = mark_of(key);
        top.marks[word] |= bit;
    }

    // A text as read, with the UTF-8 form of a lone low surrogate escape (which RapidJSON passes
    // through, and which no UTF-8 reader accepts) replaced by U+FFFD, as a lone high one is.
    std::string text(const char* str, size_t length) const
    {
        std::string out(str, length);
        if (!low_surrogates_) {
            return out;
        }
        for (size_t at = out.find('\xED'); at != std::string::npos; at = out.find('\xED', at + 1)) {
            if (at + 2 < out.size() && static_cast<unsigned char>(out[at + 1]) >= 0xA0) {
                out.replace(at, 3, "\xEF\xBF\xBD");
            }
        }
        return out;
    }

    // The place of the member named `key`; members.size() when there is none.
    static size_t find_member(Frame& top, const Json::object_t::Container& members, const std::string& key)
    {
        if (members.size() >= kMarksFrom) {
            if (!top.marked) {
                for (const auto& member : members) {
                    mark(top, member.first);
                }
                top.marked = true;
            }
            const auto [word, bit] = mark_of(key);
            if ((top.marks[word] & bit) == 0) {
                return members.size();
            }
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == key) {
                return i;
            }
        }
        return members.size();
    }

    // Where the next value goes: the document, the list's new last element, or the slot of the
    // member whose key came last.
    Json* next_slot()
    {
        if (stack_.empty()) {
            return &root_;
        }
        Json& top = *stack_.back().node;
        if (top.is_array()) {
            auto& elements = top.get_ref<Json::array_t&>();
            elements.emplace_back();
            return &elements.back();
        }
        return slot_;
    }

    bool stop(const char* reason, ValueEvent event)
    {
        reason_ = reason;
        stopped_at_ = event;
        return false;
    }

    bool scalar(Json&& value, ValueEvent event)
    {
        if (stack_.size() > kMaxDepth) {
            return stop(kNestingTooDeep, event);
        }
        *next_slot() = std::move(value);
        return true;
    }

    bool open(Json&& empty)
    {
        if (stack_.size() > kMaxDepth) {
            return stop(kNestingTooDeep, ValueEvent::Container);
        }
        Json* node = next_slot();
        *node = std::move(empty);
        stack_.push_back(Frame{node});
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    bool low_surrogates_;
    const std::map<size_t, Json>* replaced_;
    const rapidjson::MemoryStream* placed_ = nullptr;
    std::vector<Frame> stack_;
    Json* slot_ = nullptr;
    const char* reason_ = nullptr;
    ValueEvent stopped_at_ = ValueEvent::Container;
};

// Whether `text` holds an escape of a low surrogate (U+DC00 to U+DFFF), which RapidJSON lets
// through alone, as the UTF-8 form of a surrogate.
bool escapes_low_surrogate(std::string_view text)
{
    for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 2)) {
        if (at + 3 >= text.size()) {
            break;
        }
        const char third = static_cast<char>(text[at + 3] | 0x20);
        if (text[at + 1] == 'u' && (text[at + 2] | 0x20) == 'd' && third >= 'c' && third <= 'f') {
            return true;
        }
    }
    return false;
}

bool is_json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the value began that RapidJSON stopped after at `offset`, its place as RapidJSON tells a
// handler's stop: after the opening bracket, after the word or the closing quote, or at the
// number's start.
size_t stopped_value_start(std::string_view text, ValueEvent event, size_t offset)
{
    switch (event) {
    case ValueEvent::Container:
        return offset - 1;
    case ValueEvent::Null:
    case ValueEvent::True:
        return offset - 4;
    case ValueEvent::False:
        return offset - 5;
    case ValueEvent::Number:
        return offset;
    case ValueEvent::String:
        break;
    }
    // The opening quote: the last quote before the closing one that no backslash escapes.
    size_t p = offset - 1;
    while (p > 0) {
        --p;
        if (text[p] != '"') {
            continue;
        }
        size_t backslashes = 0;
        while (backslashes < p && text[p - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return p;
        }
    }
    return 0;
}

// RapidJSON's reading of `text` (known to be UTF-8) into `root`: nothing when it read one value
// with only white space after it, else where and why it stopped. With `replaced` (the numbers
// readable_for_rapidjson took out, by place) the text is read on a stream the builder can ask for
// its place.
std::optional<ReadFailure> read_value(std::string_view text, Json& root, const std::map<size_t, Json>* replaced)
{
    constexpr unsigned kFlags =
        rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag;
    rapidjson::Reader reader;
    ValueBuilder builder(root, escapes_low_surrogate(text), replaced);
    rapidjson::ParseResult result;
    size_t end = 0;
    const auto read = [&](auto& stream, auto flags) {
        result = reader.Parse<kFlags | decltype(flags)::value>(stream, builder);
        end = stream.Tell();
    };
    if (replaced != nullptr) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        builder.tell_places_from(&stream);
        read(stream, std::integral_constant<unsigned, 0>());
    } else if (text.size() <= kReadInPlaceUpTo) {
        std::string copy(text);
        rapidjson::InsituStringStream stream(copy.data());
        read(stream, std::integral_constant<unsigned, rapidjson::kParseInsituFlag>());
    } else {
        TextStream stream(text);
        read(stream, std::integral_constant<unsigned, 0>());
    }
    if (result.IsError()) {
        ReadFailure failure{result.Code(), result.Offset()};
        if (result.Code() == rapidjson::kParseErrorTermination && builder.reason() != nullptr) {
            failure.builder_reason = builder.reason();
            failure.offset = stopped_value_start(text, builder.stopped_at(), result.Offset());
        }
        failure.in_container = builder.in_container();
        return failure;
    }
    while (end < text.size() && is_json_space(text[end])) {
        ++end;
    }
    if (end != text.size()) {
        return ReadFailure{rapidjson::kParseErrorDocumentRootNotSingular, end};
    }
    return std::nullopt;
}

// `text` with what RapidJSON refuses and our reading accepts made readable for it, at the same
// places: a number beyond its range becomes "0" and blanks (its value goes into `replaced`, by
// place), a lone surrogate escape becomes \ufffd. One pass, strings followed as the reader would.
std::string readable_for_rapidjson(std::string_view text, std::map<size_t, Json>& replaced)
{
    std::string out(text);
    const auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto surrogate_at = [&](size_t p, unsigned low, unsigned high) {
        if (p + 6 > text.size() || text[p] != '\\' || text[p + 1] != 'u' ||
            !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(p + 2),
                         text.begin() + static_cast<std::ptrdiff_t>(p + 6), is_hex)) {
            return false;
        }
        unsigned unit = 0;
        std::from_chars(text.data() + p + 2, text.data() + p + 6, unit, 16);
        return unit >= low && unit <= high;
    };
    size_t p = 0;
    while (p < text.size()) {
        const char c = text[p];
        if (c == '"') {
            for (++p; p < text.size() && text[p] != '"'; ++p) {
                if (text[p] != '\\') {
                    continue;
                }
                if (surrogate_at(p, 0xD800, 0xDBFF) && surrogate_at(p + 6, 0xDC00, 0xDFFF)) {
                    p += 11;
                } else if (surrogate_at(p, 0xD800, 0xDFFF)) {
                    out.replace(p + 2, 4, "fffd");
                    p += 5;
                } else {
                    ++p;  // the escaped character
                }
            }
            ++p;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Only a number that stands alone: one joined to what stands before it is refused as
            // it is, and its replacement must not join it either.
            const bool alone =
                p == 0 || is_json_space(text[p - 1]) || text[p - 1] == ',' || text[p - 1] == ':' || text[p - 1] == '[';
            const size_t length = std::max<size_t>(1, json_number_length(text.substr(p)));
            const std::string_view number = text.substr(p, length);
            if (alone && length > 1 && beyond_rapidjson(number)) {
                if (std::optional<Json> value = read_json_number(number)) {
                    replaced.emplace(p, std::move(*value));
                    out.replace(p, length, length, ' ');
                    out[p] = '0';
                }
            }
            p += length;
        } else {
            ++p;
        }
    }
    return out;
}

// The place of the first byte of `text` that is not UTF-8 (RapidJSON's check of a sequence), if
// any. Runs of ASCII, the whole of a file in our layout, go eight bytes at a time.
std::optional<size_t> invalid_utf8_at(std::string_view text)
{
    struct Discard {
        void Put(char) {}
    } discard;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    size_t p = 0;
    while (p < text.size()) {
        if (p + sizeof(std::uint64_t) <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + p, sizeof word);
            if ((word & kHighBits) == 0) {
                p += sizeof word;
                continue;
            }
        }
        rapidjson::MemoryStream sequence(text.data() + p, text.size() - p);
        if (!rapidjson::UTF8<>::Validate(sequence, discard)) {
            return p;
        }
        p += sequence.Tell();
    }
    return std::nullopt;
}

[[noreturn]] void fail_at(std::string_view text, const std::string& what, size_t pos)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw JsonParseError(what + ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
                             std::to_string(pos) + ")",
                         pos);
}

// Throws for a value that is none at `at`, a place inside it: the word or number it starts with
// is read as the former reader read one (a number as far as JSON's grammar goes, only the exact
// words NaN, Infinity, -Infinity), and what follows it is what the list, the object or the
// document did not expect.
[[noreturn]] void fail_in_value(std::string_view text, size_t at, bool in_container)
{
    size_t start = std::min(at, text.size());
    while (start > 0) {
        const auto c = static_cast<unsigned char>(text[start - 1]);
        if (!std::isalnum(c) && c != '-' && c != '+' && c != '.') {
            break;
        }
        --start;
    }
    const std::string_view rest = text.substr(start);
    size_t length = json_number_length(rest);
    for (const std::string_view word : {"NaN", "Infinity", "-Infinity"}) {
        if (rest.substr(0, word.size()) == word) {
            length = word.size();
        }
    }
    if (length == 0) {
        fail_at(text, "Expecting value", start);
    }
    fail_at(text, in_container ? "Expecting ',' delimiter" : "Extra data", start + length);
}

// Throws the error of a reading that stopped, in the words and at the places of the former
// reader (Python's json module's words).
[[noreturn]] void fail_reading(std::string_view text, const ReadFailure& failure)
{
    const size_t at = std::min(failure.offset, text.size());
    const auto is_hex = [&](size_t p) {
        return p < text.size() && std::isxdigit(static_cast<unsigned char>(text[p])) != 0;
    };
    switch (failure.code) {
    case rapidjson::kParseErrorDocumentRootNotSingular:
        fail_at(text, "Extra data", at);
    case rapidjson::kParseErrorObjectMissName:
        fail_at(text, "Expecting property name enclosed in double quotes", at);
    case rapidjson::kParseErrorObjectMissColon:
        fail_at(text, "Expecting ':' delimiter", at);
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        fail_at(text, "Expecting ',' delimiter", at);
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: {
        // RapidJSON names the escape's backslash, also when the second of a pair is broken; the
        // place is that of the digits that are not four.
        const bool first_complete = is_hex(at + 2) && is_hex(at + 3) && is_hex(at + 4) && is_hex(at + 5);
        fail_at(text, "Invalid \\uXXXX escape", first_complete ? at + 8 : at + 2);
    }
    case rapidjson::kParseErrorStringEscapeInvalid:
        if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x20) {
            fail_at(text, "Invalid control character at", at);
        }
        if (at + 1 >= text.size()) {
            fail_at(text, "Unterminated string starting at", text.size());
        }
        fail_at(text, "Invalid \\escape", at + 1);  // the character after the backslash
    case rapidjson::kParseErrorStringMissQuotationMark:
        fail_at(text, at < text.size() ? "Invalid control character at" : "Unterminated string starting at", at);
    case rapidjson::kParseErrorStringInvalidEncoding:
        fail_at(text, "Invalid UTF-8", at);
    case rapidjson::kParseErrorTermination:
        if (failure.builder_reason == kNestingTooDeep) {
            fail_at(text, kNestingTooDeep, at);
        }
        break;
    default:
        break;
    }
    fail_in_value(text, at, failure.in_container);
}

}  // namespace

std::optional<Json> read_json_number(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    if (text == "NaN") {
        return Json(std::numeric_limits<double>::quiet_NaN());
    }
    if (text == "Infinity" || text == "-Infinity") {
        return Json(text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::infinity());
    }
    if (!std::isdigit(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;  // -NaN, Inf and the like: only the exact words
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t i = 0;
        auto r = std::from_chars(begin, end, i);
        if (r.ec == std::errc() && r.ptr == end) {
            return Json(i);
        }
        std::uint64_t u = 0;
        r = std::from_chars(begin, end, u);
        if (r.ec == std::errc() && r.ptr == end) {
            return Json(u);
        }
    }
    double d = 0.0;
    const auto r = std::from_chars(begin, end, d);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large in magnitude reads as infinity, too small as zero.
        d = out_of_range_is_huge(text) ? std::numeric_limits<double>::infinity() : 0.0;
        return Json(text.front() == '-' ? -d : d);
    }
    if (r.ec != std::errc() || r.ptr != end) {
        return std::nullopt;
    }
    return Json(d);
}

Json read_json_text(std::string_view text, bool known_ascii)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        fail_at(text, "Unexpected UTF-8 BOM", 0);
    }
    // A text that is not UTF-8 is refused as that, wherever else it breaks the grammar.
    if (const std::optional<size_t> invalid = known_ascii ? std::nullopt : invalid_utf8_at(text)) {
        fail_at(text, "Invalid UTF-8", *invalid);
    }
    Json root;
    std::optional<ReadFailure> failure = read_value(text, root, nullptr);
    if (!failure) {
        return root;
    }
    if (failure->code == rapidjson::kParseErrorNumberTooBig ||
        failure->code == rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
        std::map<size_t, Json> replaced;
        const std::string readable = readable_for_rapidjson(text, replaced);
        root = Json();
        failure = read_value(readable, root, &replaced);
        if (!failure) {
            return root;
        }
    }
    fail_reading(text, *failure);
}

}  // namespace base
