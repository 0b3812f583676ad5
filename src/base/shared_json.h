#pragma once
// A JSON value shared by its copies until one of them is changed (copy on write). Records read
// from the journal hand out their snapshots and payloads this way, so copying a record copies
// no JSON nodes and a change to one copy never shows in another. Reads go through the implicit
// const Json& (or the forwarding members below); every non-const member makes the value this
// copy's own first. Like QString, a Json& taken from a non-const member must not be kept past
// the next copy of the holder.
//
// A value may also be held as the text it was read from (from_file_text): it is parsed on its
// first read, once for all its copies (on any thread), and while nobody changes it a writer can
// copy that text instead of writing the value again (file_text). A holder of the memory such texts
// view into may move them elsewhere while others read them (move_text).
#include "base/json.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

class SharedJson {
public:
    // An empty object.
    SharedJson() = default;
    SharedJson(Json value) : value_(std::make_shared<const Node>(std::move(value))) {}

    SharedJson& operator=(Json value)
    {
        value_ = std::make_shared<const Node>(std::move(value));
        return *this;
    }

    // The value written as `text` in the file layout (json_io.h) `depth` levels deep, parsed on
    // first use. The caller has checked that `text` is one complete JSON value in that layout;
    // `owner` keeps the memory of `text` alive.
    static SharedJson from_file_text(std::shared_ptr<const void> owner, std::string_view text, int depth);
    // The value written as `head` followed by `tail`, on the same terms: values that begin alike
    // (the snapshots of one symbol with each trade's own members after) hold one copy of their
    // common head, which `owner` keeps alive; the tail is this value's own.
    static SharedJson from_file_text(std::shared_ptr<const void> owner, std::string_view head, std::string tail,
                                     int depth);

    // The text the value was read from, while no copy changed it and when it was written at
    // `depth`, if it is held whole; else none. The view lasts while nobody moves the text
    // (move_text); file_text_parts() keeps it for longer.
    std::optional<std::string_view> file_text(int depth) const;
    // That text as it is held, whole or in two parts (`tail` empty when whole), with what keeps
    // it alive for as long as the parts are held; on the terms of file_text() otherwise.
    struct FileTextParts {
        std::string_view head;
        std::string_view tail;
        std::shared_ptr<const void> keeper;
    };
    std::optional<FileTextParts> file_text_parts(int depth) const;
    // The value held as `text` from now on, for this holder and all its copies, in memory `owner`
    // keeps alive: `text` is the same bytes as the text it is held as now (whole) in another
    // place, so nothing anyone reads of it changes, and the memory it viewed is let go. For the
    // holder of that memory, which may move the texts its values view into while others read
    // them. A value not held as its text is left as it is.
    void move_text(std::shared_ptr<const void> owner, std::string_view text) const;
    // Whether the value has been built from its text yet (always true for others).
    bool is_parsed() const { return !value_ || value_->ready.load(std::memory_order_acquire); }

    // The member `key` of the value (null when it has none, or is no object). A value still held
    // as its text is not built for this: that member's text alone is read.
    Json member(std::string_view key) const;
    // The members `keys`, each as member() gives it, in the order of `keys`: a value still held as
    // its text is read once for all of them.
    std::vector<Json> members(std::initializer_list<std::string_view> keys) const;

    // x = {{"key", value}, ...} as for a Json.
    SharedJson& operator=(std::initializer_list<nlohmann::detail::json_ref<Json>> init) { return *this = Json(init); }

    const Json& get() const { return value_ ? value_->value() : empty_object(); }
    operator const Json&() const { return get(); }
    const Json& operator*() const { return get(); }
    const Json* operator->() const { return &get(); }

    // This copy's own value, to change in place.
    Json& edit()
    {
        if (!value_) {
            value_ = std::make_shared<const Node>(Json::object());
        } else if (value_.use_count() != 1) {
            value_ = std::make_shared<const Node>(value_->value());
        } else {
            // The last other holder may have let go on another thread; see its last reads first.
            std::atomic_thread_fence(std::memory_order_acquire);
            const_cast<Node&>(*value_).drop_text();
        }
        return const_cast<Node&>(*value_).json;
    }

    // The same value in a holder whose first read parses it for this holder and its copies alone:
    // a value still held as its text stays that text in the holders it came from. For work on a
    // copy of a record that reads its dictionaries once and must not leave them parsed beside
    // their text in the records it was copied from.
    SharedJson with_own_parse() const;

    // Whether both share one value (equal without comparing).
    bool shares_with(const SharedJson& other) const { return value_ == other.value_; }

    bool is_object() const { return get().is_object(); }
    bool is_array() const { return get().is_array(); }
    bool is_string() const { return get().is_string(); }
    bool is_number() const { return get().is_number(); }
    bool is_null() const { return get().is_null(); }
    bool empty() const { return get().empty(); }
    Json::size_type size() const { return get().size(); }
    Json::value_t type() const { return get().type(); }
    template <typename Key>
    bool contains(Key&& key) const
    {
        return get().contains(std::forward<Key>(key));
    }
    template <typename Key>
    Json::const_iterator find(Key&& key) const
    {
        return get().find(std::forward<Key>(key));
    }
    Json::const_iterator begin() const { return get().begin(); }
    Json::const_iterator end() const { return get().end(); }
    template <typename Key>
    const Json& at(Key&& key) const
    {
        return get().at(std::forward<Key>(key));
    }
    template <typename Key, typename Default>
    auto value(Key&& key, Default&& fallback) const
    {
        return get().value(std::forward<Key>(key), std::forward<Default>(fallback));
    }
    std::string dump(int indent = -1) const { return get().dump(indent); }
    template <typename T>
    T get() const
    {
        return get().template get<T>();
    }
    auto items() const { return get().items(); }

    template <typename Key>
    const Json& operator[](Key&& key) const
    {
        return get()[std::forward<Key>(key)];
    }
    template <typename Key>
    Json& operator[](Key&& key)
    {
        return edit()[std::forward<Key>(key)];
    }
    template <typename Key>
    Json::size_type erase(Key&& key)
    {
        return edit().erase(std::forward<Key>(key));
    }

    // Values still held as equal texts are equal without being parsed.
    bool operator==(const SharedJson& other) const
    {
        return shares_with(other) || same_text(other) || get() == other.get();
    }
    bool operator==(const Json& other) const { return get() == other; }

private:
    // The value, or its text until first read.
    struct Node {
        explicit Node(Json value) : json(std::move(value)), ready(true) {}
        Node(std::shared_ptr<const void> owner, std::string_view text, int depth, bool split = false)
            : owner(std::move(owner)), text(text), depth(depth), ready(false), split(split)
        {}

        const Json& value() const
        {
            if (!ready.load(std::memory_order_acquire)) {
                parse();
            }
            return json;
        }
        void parse() const;  // builds `json` from `text` (once, under a lock)
        void drop_text();    // the value is about to change: its text no longer is it
        // The text as held now, with what keeps it alive (`head` empty: none).
        FileTextParts parts() const;
        // The text whole: `parts`' head itself, or both parts joined in `joined`.
        static std::string_view whole_text(const FileTextParts& parts, std::string& joined);

        mutable Json json;
        // `owner`, `text` and `split` are read and changed under the node's text lock: a holder of
        // the memory the text views into may move it (move_text).
        mutable std::shared_ptr<const void> owner;  // keeps `text` alive (a SplitText when `split`)
        mutable std::string_view text;              // empty: none; the head when `split`
        int depth = 0;
        mutable std::atomic<bool> ready;
        mutable bool split = false;  // `text` is followed by the tail that `owner` holds
    };

    static const Json& empty_object()
    {
        static const Json empty = Json::object();
        return empty;
    }
    bool same_text(const SharedJson& other) const;
    // The members `keys` (`count` of them) into `out`, as members() reads them.
    void read_members(const std::string_view* keys, size_t count, Json* out) const;
    Json member_of_whole(std::string_view key) const;  // member() of the value built

    std::shared_ptr<const Node> value_;  // null: an empty object
};

// Builds a Json from a holder as the value it holds (found by nlohmann's lookup; without it the
// holder would pass for a list because it has begin() and end()).
inline void to_json(Json& out, const SharedJson& value)
{
    out = value.get();
}

}  // namespace base
