#include "quote/chain_answer.h"

#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "net/json_answer.h"
#include "quote/quote_parsers.h"

namespace quote {

namespace {

// Where a container stands in the answer: the roles on the way to the contract lists, the lists
// and their contracts, the root of a value kept aside, and everything else.
enum class Role : unsigned char {
    Root,
    OptionChain,  // root.optionChain
    ResultList,   // root.optionChain.result
    FirstResult,  // root.optionChain.result[0]
    OptionsList,  // ...result[0].options
    FirstBlock,   // ...result[0].options[0]
    RowList,      // ...options[0].calls or .puts: read into rows, not into the tree
    Row,          // an object of a row list
    Cell,         // a list or object as a row's cell: built aside, then read into the row
    Skipped,      // a list inside a row list: no contract, dropped
    Other,
};

struct Frame {
    Json* node;  // the container in the tree (or aside); none for row lists and rows
    Role role;
    std::size_t count = 0;  // elements so far, in a list
};

// Builds the tree as nlohmann's own parser does (its sax_dom_parser: objects take a key's slot
// with operator[], so a repeated key keeps its place and takes the later value), except for the
// contract lists. Any reading that parser might make otherwise is handed back to it: numbers come
// as their text and are read here only where the reading is certain.
class ChainAnswerBuilder {
public:
    ChainAnswer take() { return ChainAnswer{std::move(root_), std::move(row_lists_)}; }

    bool Null() { return scalar(Json(nullptr)); }
    bool Bool(bool b) { return scalar(Json(b)); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        const char* end = str + length;
        if (std::memchr(str, '.', length) == nullptr && std::memchr(str, 'e', length) == nullptr &&
            std::memchr(str, 'E', length) == nullptr) {
            if (str[0] == '-') {
                std::int64_t value = 0;
                if (std::from_chars(str, end, value).ec == std::errc()) {
                    return scalar(Json(value));
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(str, end, value).ec == std::errc()) {
                    return scalar(Json(value));
                }
            }
            // Out of the integer range: a real, as the generic parser reads it.
        }
        double value = 0.0;
        if (std::from_chars(str, end, value).ec != std::errc()) {
            return false;  // overflow or underflow: the generic parser decides
        }
        return scalar(Json(value));
    }
    bool String(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        if (has_surrogate(str, length)) {
            return false;
        }
        return scalar(Json(std::string(str, length)));
    }
    bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/)
    {
        if (has_surrogate(str, length)) {
            return false;
        }
        Frame& top = stack_.back();
        if (top.role == Role::Row) {
            cell_key_.assign(str, length);
            return true;
        }
        key_.assign(str, length);
        slot_ = &(*top.node)[key_];
        return true;
    }
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType /*members*/) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType /*elements*/) { return close(); }

    // The handler concept names these too; numbers come as text only.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    // A surrogate code point (U+D800..U+DFFF) in UTF-8: the reader lets a lone \uDC00 escape
    // through as one, which the generic parser refuses.
    static bool has_surrogate(const char* str, std::size_t length)
    {
        const void* at = std::memchr(str, '\xED', length);
        while (at != nullptr) {
            const auto* p = static_cast<const char*>(at);
            const auto offset = static_cast<std::size_t>(p - str);
            if (offset + 1 < length && static_cast<unsigned char>(p[1]) >= 0xA0) {
                return true;
            }
            at = std::memchr(p + 1, '\xED', length - offset - 1);
        }
        return false;
    }

    std::vector<OptionRow>& rows() { return row_lists_.back(); }

    Role child_role(const Frame& parent, bool is_object) const
    {
        switch (parent.role) {
        case Role::Root:
            return is_object && key_ == "optionChain" ? Role::OptionChain : Role::Other;
        case Role::OptionChain:
            return !is_object && key_ == "result" ? Role::ResultList : Role::Other;
        case Role::ResultList:
            return is_object && parent.count == 0 ? Role::FirstResult : Role::Other;
        case Role::FirstResult:
            return !is_object && key_ == "options" ? Role::OptionsList : Role::Other;
        case Role::OptionsList:
            return is_object && parent.count == 0 ? Role::FirstBlock : Role::Other;
        case Role::FirstBlock:
            return !is_object && (key_ == "calls" || key_ == "puts") ? Role::RowList : Role::Other;
        default:
            return Role::Other;
        }
    }

    // Puts `value` where the next value of the innermost container goes.
    Json* place(Frame& top, Json&& value)
    {
        if (top.node->is_array()) {
            ++top.count;
            top.node->push_back(std::move(value));
            return &top.node->back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool scalar(Json&& value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        switch (top.role) {
        case Role::RowList:
            return true;  // not a contract
        case Role::Row:
            parse::set_row_cell(rows().back(), cell_key_, value);
            return true;
        default:
            place(top, std::move(value));
            return true;
        }
    }

    bool open(bool is_object)
    {
        // Deeper than the generic reader takes: it refuses the answer and says why. Counted here
        // rather than by a scan of the text before, which cost a sixth of the reading.
        if (stack_.size() >= static_cast<std::size_t>(net::MAX_ANSWER_DEPTH)) {
            return false;
        }
        Json fresh = is_object ? Json::object() : Json::array();
        if (stack_.empty()) {
            root_ = std::move(fresh);
            stack_.push_back(Frame{&root_, is_object ? Role::Root : Role::Other});
            return true;
        }
        Frame& top = stack_.back();
        if (top.role == Role::RowList) {
            if (is_object) {
                rows().emplace_back();
                stack_.push_back(Frame{nullptr, Role::Row});
            } else {
                aside_ = std::move(fresh);
                stack_.push_back(Frame{&aside_, Role::Skipped});
            }
            return true;
        }
        if (top.role == Role::Row) {
            aside_ = std::move(fresh);
            stack_.push_back(Frame{&aside_, Role::Cell});
            return true;
        }
        const Role role = child_role(top, is_object);
        if (role == Role::RowList) {
            *slot_ = Json::binary({}, row_lists_.size());
            row_lists_.emplace_back();
            stack_.push_back(Frame{nullptr, Role::RowList});
            return true;
        }
        Json* node = place(top, std::move(fresh));
        stack_.push_back(Frame{node, role});
        return true;
    }

    bool close()
    {
        const Role role = stack_.back().role;
        stack_.pop_back();
        if (role == Role::Cell) {
            parse::set_row_cell(rows().back(), cell_key_, aside_);
        }
        return true;
    }

    Json root_;
    std::vector<std::vector<OptionRow>> row_lists_;
    std::vector<Frame> stack_;
    Json* slot_ = nullptr;  // the slot of the current key of the innermost object
    std::string key_;       // that key
    std::string cell_key_;  // the key of the current cell of a row
    Json aside_;            // a row's list or object cell, or a dropped list
};

// Whether every byte is ASCII and none is NUL. Such a text is valid UTF-8 as it stands, so the
// reader need not check each character of every string, which was a sixth of its time.
bool plain_ascii(std::string_view text)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof(word));
        if ((word & kHigh) != 0 || ((word - kOnes) & ~word & kHigh) != 0) {
            return false;
        }
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0 || c >= 0x80) {
            return false;
        }
    }
    return true;
}

template <unsigned Flags>
std::optional<ChainAnswer> read_with(std::string_view text)
{
    ChainAnswerBuilder builder;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text.data(), text.size());
    if (reader.Parse<Flags>(stream, builder).IsError()) {
        return std::nullopt;
    }
    return builder.take();
}

}  // namespace

std::optional<ChainAnswer> read_chain_answer(std::string_view text, std::string* error)
{
    // A body nested too deeply, with a NUL byte (which the reader takes for the end of the text)
    // or that the reader otherwise refuses is left to the generic parser: the answer and its
    // reason are then exactly what it says.
    if (!text.empty()) {
        std::optional<ChainAnswer> answer;
        if (plain_ascii(text)) {
            answer = read_with<rapidjson::kParseNumbersAsStringsFlag>(text);
        } else if (std::memchr(text.data(), '\0', text.size()) == nullptr) {
            answer = read_with<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag>(text);
        }
        if (answer) {
            return answer;
        }
    }
    std::optional<Json> tree = net::parse_json_answer(text, error);
    if (!tree) {
        return std::nullopt;
    }
    return ChainAnswer{std::move(*tree), {}};
}

std::optional<std::size_t> row_list_index(const Json& value)
{
    if (!value.is_binary() || !value.get_binary().has_subtype()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value.get_binary().subtype());
}

}  // namespace quote
