#include "base/shared_json.h"

#include "base/json_io.h"
#include "base/json_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace base {

namespace {

// What a value held in two parts keeps alive: its tail, and what keeps its head.
struct SplitText {
    std::shared_ptr<const void> head_owner;
    std::string tail;
};

// Whether the texts a1 a2 and b1 b2, each joined, are equal.
bool joined_equal(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2)
{
    if (a1.size() + a2.size() != b1.size() + b2.size()) {
        return false;
    }
    if (a1.size() > b1.size()) {
        std::swap(a1, b1);
        std::swap(a2, b2);
    }
    // a1 is the shorter head: it begins b1, and a2 is the rest of b1 followed by b2.
    const size_t rest = b1.size() - a1.size();
    return b1.substr(0, a1.size()) == a1 && a2.substr(0, rest) == b1.substr(a1.size()) && a2.substr(rest) == b2;
}

// A few locks shared by all held texts, picked by the node's address: values read on several
// threads at once (a large journal's rows are built in slices) parse side by side instead of
// one after another, and a node always meets the same lock.
std::mutex& parse_mutex(const void* node)
{
    static std::array<std::mutex, 64> mutexes;
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    return mutexes[(address >> 6) % mutexes.size()];
}

// The same for a node's text and what keeps it alive, held only while they are read or changed
// (a parse holds the one above throughout).
std::mutex& text_mutex(const void* node)
{
    static std::array<std::mutex, 64> mutexes;
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    return mutexes[(address >> 6) % mutexes.size()];
}

// The texts of the members `keys` of the object written as `text` `depth` levels deep, in the
// order of `keys`: of each name the last member, as a parse keeps it, and an empty text for a name
// it has not (a value is never an empty text). False when the text is not an object in that layout
// or a name holds an escape (it would need decoding to compare).
bool scan_members(std::string_view text, int depth, const std::string_view* keys, size_t count,
                  std::string_view* values)
{
    std::fill(values, values + count, std::string_view());
    JsonFileCursor cursor(text);
    if (!cursor.literal("{")) {
        return false;
    }
    if (cursor.literal("}")) {
        return cursor.at_end();
    }
    while (true) {
        size_t pos = cursor.pos();
        std::string_view name;
        if (!skip_json_file_line(text, pos, depth + 1) || !scan_json_file_string(text, pos, name) ||
            name.find('\\') != std::string_view::npos) {
            return false;
        }
        cursor.set_pos(pos);
        std::string_view member_text;
        if (!cursor.literal(": ") || !cursor.value_text(depth + 1, member_text)) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (name == keys[i]) {
                values[i] = member_text;
            }
        }
        if (cursor.literal(",")) {
            continue;
        }
        return cursor.line(depth) && cursor.literal("}") && cursor.at_end();
    }
}

}  // namespace

Json SharedJson::member(std::string_view key) const
{
    Json out;
    read_members(&key, 1, &out);
    return out;
}

std::vector<Json> SharedJson::members(std::initializer_list<std::string_view> keys) const
{
    std::vector<Json> out(keys.size());
    read_members(keys.begin(), keys.size(), out.data());
    return out;
}

void SharedJson::read_members(const std::string_view* keys, size_t count, Json* out) const
{
    if (value_ && !is_parsed()) {
        // One member, the common read, needs no list of texts.
        std::string_view one;
        std::vector<std::string_view> several(count > 1 ? count : 0);
        std::string_view* texts = count > 1 ? several.data() : &one;
        std::string joined;
        const FileTextParts held = value_->parts();  // kept alive while it is read
        if (scan_members(Node::whole_text(held, joined), value_->depth, keys, count, texts)) {
            try {
                for (size_t i = 0; i < count; ++i) {
                    out[i] = texts[i].empty() ? Json(nullptr) : parse_json_text(texts[i]);
                }
                return;
            } catch (const JsonParseError&) {
                // the whole value decides, as a read of it would
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        out[i] = member_of_whole(keys[i]);
    }
}

Json SharedJson::member_of_whole(std::string_view key) const
{
    const Json& whole = get();
    if (!whole.is_object()) {
        return nullptr;
    }
    const auto it = whole.find(key);
    return it != whole.end() ? *it : Json(nullptr);
}

SharedJson SharedJson::from_file_text(std::shared_ptr<const void> owner, std::string_view text, int depth)
{
    SharedJson held;
    held.value_ = std::make_shared<const Node>(std::move(owner), text, depth);
    return held;
}

SharedJson SharedJson::from_file_text(std::shared_ptr<const void> owner, std::string_view head, std::string tail,
                                      int depth)
{
    if (tail.empty()) {
        return from_file_text(std::move(owner), head, depth);
    }
    auto split = std::make_shared<SplitText>(SplitText{std::move(owner), std::move(tail)});
    SharedJson held;
    held.value_ = std::make_shared<const Node>(std::move(split), head, depth, true);
    return held;
}

SharedJson SharedJson::with_own_parse() const
{
    if (!value_ || value_->ready.load(std::memory_order_acquire)) {
        return *this;
    }
    std::shared_ptr<const void> owner;
    std::string_view text;
    bool split = false;
    {
        const std::lock_guard<std::mutex> lock(text_mutex(value_.get()));
        if (value_->text.empty()) {
            return *this;
        }
        owner = value_->owner;
        text = value_->text;
        split = value_->split;
    }
    SharedJson own;
    own.value_ = std::make_shared<const Node>(std::move(owner), text, value_->depth, split);
    return own;
}

std::optional<std::string_view> SharedJson::file_text(int depth) const
{
    if (!value_ || value_->depth != depth) {
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> lock(text_mutex(value_.get()));
    if (value_->text.empty() || value_->split) {
        return std::nullopt;
    }
    return value_->text;
}

std::optional<SharedJson::FileTextParts> SharedJson::file_text_parts(int depth) const
{
    if (!value_ || value_->depth != depth) {
        return std::nullopt;
    }
    FileTextParts parts = value_->parts();
    if (parts.head.empty()) {
        return std::nullopt;
    }
    return parts;
}

void SharedJson::move_text(std::shared_ptr<const void> owner, std::string_view text) const
{
    if (!value_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(text_mutex(value_.get()));
        if (value_->text.empty()) {
            return;
        }
        // What the text was kept by goes after the lock, with `owner`.
        std::swap(value_->owner, owner);
        value_->text = text;
        value_->split = false;
    }
}

bool SharedJson::same_text(const SharedJson& other) const
{
    if (!value_ || !other.value_ || value_->depth != other.value_->depth) {
        return false;
    }
    const FileTextParts a = value_->parts();
    const FileTextParts b = other.value_->parts();
    if (a.head.empty() || b.head.empty()) {
        return false;
    }
    return joined_equal(a.head, a.tail, b.head, b.tail);
}

SharedJson::FileTextParts SharedJson::Node::parts() const
{
    const std::lock_guard<std::mutex> lock(text_mutex(this));
    if (!split) {
        return {text, {}, owner};
    }
    return {text, static_cast<const SplitText*>(owner.get())->tail, owner};
}

std::string_view SharedJson::Node::whole_text(const FileTextParts& parts, std::string& joined)
{
    if (parts.tail.empty()) {
        return parts.head;
    }
    joined.reserve(parts.head.size() + parts.tail.size());
    joined.assign(parts.head).append(parts.tail);
    return joined;
}

void SharedJson::Node::parse() const
{
    const std::lock_guard<std::mutex> lock(parse_mutex(this));
    if (ready.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        std::string joined;
        const FileTextParts held = parts();
        json = parse_json_text(whole_text(held, joined));
    } catch (const JsonParseError&) {
        // The holder checked the text before; should it still not read, the value is empty
        // rather than a crash in a reader that cannot fail. Its text stays for the writers.
        json = Json::object();
    }
    ready.store(true, std::memory_order_release);
}

void SharedJson::Node::drop_text()
{
    value();
    std::shared_ptr<const void> kept;  // goes after the lock
    const std::lock_guard<std::mutex> lock(text_mutex(this));
    text = {};
    kept = std::move(owner);
    split = false;
}

}  // namespace base
