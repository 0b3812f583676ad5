#include "base/shared_json.h"

#include "base/json_io.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace base {

namespace {

// A few locks shared by all held texts, picked by the node's address: values read on several
// threads at once (a large journal's rows are built in slices) parse side by side instead of
// one after another, and a node always meets the same lock.
std::mutex& parse_mutex(const void* node)
{
    static std::array<std::mutex, 64> mutexes;
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    return mutexes[(address >> 6) % mutexes.size()];
}

}  // namespace

SharedJson SharedJson::from_file_text(std::shared_ptr<const void> owner, std::string_view text, int depth)
{
    SharedJson held;
    held.value_ = std::make_shared<const Node>(std::move(owner), text, depth);
    return held;
}

std::optional<std::string_view> SharedJson::file_text(int depth) const
{
    if (!value_ || value_->text.empty() || value_->depth != depth) {
        return std::nullopt;
    }
    return value_->text;
}

bool SharedJson::same_text(const SharedJson& other) const
{
    return value_ && other.value_ && !value_->text.empty() && value_->depth == other.value_->depth &&
           value_->text == other.value_->text;
}

void SharedJson::Node::parse() const
{
    const std::lock_guard<std::mutex> lock(parse_mutex(this));
    if (ready.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        json = parse_json_text(text);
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
    text = {};
    owner.reset();
}

}  // namespace base
