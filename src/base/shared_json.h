#pragma once
// A JSON value shared by its copies until one of them is changed (copy on write). Records read
// from the journal hand out their snapshots and payloads this way, so copying a record copies
// no JSON nodes and a change to one copy never shows in another. Reads go through the implicit
// const Json& (or the forwarding members below); every non-const member makes the value this
// copy's own first. Like QString, a Json& taken from a non-const member must not be kept past
// the next copy of the holder.
#include "base/json.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace common {

class SharedJson
{
public:
    // An empty object.
    SharedJson() = default;
    SharedJson(Json value) : value_(std::make_shared<const Json>(std::move(value))) {}

    SharedJson& operator=(Json value)
    {
        value_ = std::make_shared<const Json>(std::move(value));
        return *this;
    }

    // x = {{"key", value}, ...} as for a Json.
    SharedJson& operator=(std::initializer_list<nlohmann::detail::json_ref<Json>> init)
    {
        return *this = Json(init);
    }

    const Json& get() const { return value_ ? *value_ : empty_object(); }
    operator const Json&() const { return get(); }
    const Json& operator*() const { return get(); }
    const Json* operator->() const { return &get(); }

    // This copy's own value, to change in place.
    Json& edit()
    {
        if (!value_) {
            value_ = std::make_shared<const Json>(Json::object());
        } else if (value_.use_count() != 1) {
            value_ = std::make_shared<const Json>(*value_);
        } else {
            // The last other holder may have let go on another thread; see its last reads first.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return const_cast<Json&>(*value_);
    }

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
    bool contains(Key&& key) const { return get().contains(std::forward<Key>(key)); }
    template <typename Key>
    Json::const_iterator find(Key&& key) const { return get().find(std::forward<Key>(key)); }
    Json::const_iterator begin() const { return get().begin(); }
    Json::const_iterator end() const { return get().end(); }
    template <typename Key>
    const Json& at(Key&& key) const { return get().at(std::forward<Key>(key)); }
    template <typename Key, typename Default>
    auto value(Key&& key, Default&& fallback) const
    {
        return get().value(std::forward<Key>(key), std::forward<Default>(fallback));
    }
    std::string dump(int indent = -1) const { return get().dump(indent); }
    template <typename T>
    T get() const { return get().template get<T>(); }
    auto items() const { return get().items(); }

    template <typename Key>
    const Json& operator[](Key&& key) const { return get()[std::forward<Key>(key)]; }
    template <typename Key>
    Json& operator[](Key&& key) { return edit()[std::forward<Key>(key)]; }
    template <typename Key>
    Json::size_type erase(Key&& key) { return edit().erase(std::forward<Key>(key)); }

    bool operator==(const SharedJson& other) const { return shares_with(other) || get() == other.get(); }
    bool operator==(const Json& other) const { return get() == other; }

private:
    static const Json& empty_object()
    {
        static const Json empty = Json::object();
        return empty;
    }

    std::shared_ptr<const Json> value_;  // null: an empty object
};

// Builds a Json from a holder as the value it holds (found by nlohmann's lookup; without it the
// holder would pass for a list because it has begin() and end()).
inline void to_json(Json& out, const SharedJson& value)
{
    out = value.get();
}

}  // namespace common
