#include "base/shared_json.h"

#include "base/json_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using base::SharedJson;

namespace {

std::string text(const Json& value)
{
    return base::dump_json_canonical(value);
}

}  // namespace

TEST(SharedJson, DefaultIsAnEmptyObject)
{
    const SharedJson empty;
    EXPECT_TRUE(empty.is_object());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(text(empty), "{}");
}

TEST(SharedJson, CopiesShareUntilOneChanges)
{
    SharedJson a;
    a = {{"spot", 10.5}, {"marks", Json::array({1, 2})}};
    SharedJson b = a;
    EXPECT_TRUE(b.shares_with(a));

    b["spot"] = 11.0;  // a non-const member makes b's value its own first
    EXPECT_FALSE(b.shares_with(a));
    EXPECT_EQ(text(a), R"({"marks":[1,2],"spot":10.5})");
    EXPECT_EQ(text(b), R"({"marks":[1,2],"spot":11.0})");

    SharedJson c = a;
    c.edit()["marks"].push_back(3);
    c.erase("spot");
    EXPECT_EQ(text(a), R"({"marks":[1,2],"spot":10.5})");
    EXPECT_EQ(text(c), R"({"marks":[1,2,3]})");

    // The last holder changes its value in place.
    SharedJson only = Json{{"k", 1}};
    const Json* before = &only.get();
    only["k"] = 2;
    EXPECT_EQ(&only.get(), before);
}

TEST(SharedJson, ReadsNeverCopyOrInsert)
{
    const SharedJson a = Json{{"spot", 10.5}};
    const SharedJson b = a;
    EXPECT_EQ(b["spot"], 10.5);
    EXPECT_TRUE(b.contains("spot"));
    EXPECT_NE(b.find("spot"), b.end());
    EXPECT_EQ(b.find("none"), b.end());
    EXPECT_EQ(b.value("none", 3.0), 3.0);
    EXPECT_EQ(b.at("spot").get<double>(), 10.5);
    EXPECT_TRUE(b.shares_with(a));
    EXPECT_EQ(b.size(), 1u);
}

TEST(SharedJson, BecomesTheJsonItHolds)
{
    // Not a list of its members (it has begin() and end()): a Json built from it is its value.
    const SharedJson held = Json{{"a", 1}, {"b", "x"}};
    const Json copied = held;
    Json by_value(held);
    Json outer = Json::object();
    outer["payload"] = held;
    const auto by_param = [](Json value) { return value; };
    for (const Json& j : {copied, by_value, outer["payload"], by_param(held)}) {
        EXPECT_EQ(text(j), R"({"a":1,"b":"x"})");
    }
    EXPECT_EQ(base::dump_json_file_text(held), base::dump_json_file_text(copied));
}

TEST(SharedJson, EqualityComparesValuesAndSharedOnesWithoutLooking)
{
    const SharedJson a = Json{{"spot", 1.0}};
    EXPECT_EQ(a, SharedJson(Json{{"spot", 1.0}}));
    EXPECT_NE(a, SharedJson(Json{{"spot", 2.0}}));
    EXPECT_EQ(a, (Json{{"spot", 1.0}}));
    EXPECT_EQ(SharedJson(), SharedJson(Json::object()));
    // NaN equals nothing, but a shared value is the same value.
    const SharedJson nan = Json{{"ratio", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_NE(nan, SharedJson(nan.get()));
    const SharedJson same = nan;
    EXPECT_EQ(same, nan);
}

TEST(SharedJson, FileTextIsParsedOnFirstReadAndCopiedUntilChanged)
{
    const Json value = {
        {"spot", 10.5}, {"ratio", std::numeric_limits<double>::quiet_NaN()}, {"marks", Json::array({1, 2})}};
    auto owner = std::make_shared<const std::string>(base::dump_json_file_text_at(value, 3));
    const SharedJson held = SharedJson::from_file_text(owner, *owner, 3);
    EXPECT_FALSE(held.is_parsed());
    EXPECT_EQ(held.file_text(3), std::string_view(*owner));
    EXPECT_FALSE(held.file_text(2).has_value());  // written at another depth: not reusable

    SharedJson copy = held;
    EXPECT_EQ(copy, held);
    EXPECT_FALSE(held.is_parsed());  // equal texts are equal without parsing
    EXPECT_EQ(held["spot"], 10.5);
    EXPECT_TRUE(held.is_parsed());
    EXPECT_TRUE(copy.is_parsed());  // one parse serves every copy
    EXPECT_TRUE(std::isnan(held["ratio"].get<double>()));
    EXPECT_EQ(held.file_text(3), std::string_view(*owner));  // read, not changed

    copy["spot"] = 11.0;
    EXPECT_FALSE(copy.file_text(3).has_value());
    EXPECT_EQ(held.file_text(3), std::string_view(*owner));
    EXPECT_EQ(held["spot"], 10.5);
    EXPECT_NE(copy, held);

    // The last holder changing its value in place lets go of the text too.
    SharedJson only = SharedJson::from_file_text(owner, *owner, 3);
    only.erase("ratio");
    EXPECT_FALSE(only.file_text(3).has_value());
    EXPECT_EQ(text(only), R"({"marks":[1,2],"spot":10.5})");
}

// A holder with its own parse reads the same value and leaves the holders it came from as their
// text; a value already parsed, or never held as text, is simply shared.
TEST(SharedJson, AHolderWithItsOwnParseLeavesTheOriginalAsItsText)
{
    const Json value = {{"spot", 10.5}, {"marks", Json::array({1, 2})}};
    auto owner = std::make_shared<const std::string>(base::dump_json_file_text_at(value, 3));
    const SharedJson held = SharedJson::from_file_text(owner, *owner, 3);
    const SharedJson own = held.with_own_parse();
    EXPECT_EQ(own["spot"], 10.5);
    EXPECT_TRUE(own.is_parsed());
    EXPECT_FALSE(held.is_parsed());
    EXPECT_EQ(own.file_text(3), std::string_view(*owner));
    EXPECT_EQ(own, held);

    EXPECT_EQ(held["spot"], 10.5);
    EXPECT_TRUE(held.with_own_parse().shares_with(held));  // parsed already: nothing to keep apart
    const SharedJson plain(value);
    EXPECT_TRUE(plain.with_own_parse().shares_with(plain));
}

namespace {

struct MemberCase {
    const char* name;
    std::string text;  // as held, written two levels deep
    const char* key;
};

// The member as a read of the whole value finds it.
Json member_of_parsed(const std::string& text, const char* key)
{
    const Json whole = base::parse_json_text(text);
    return whole.is_object() && whole.contains(key) ? whole.at(key) : Json(nullptr);
}

}  // namespace

TEST(SharedJson, AMemberOfAHeldTextIsReadAloneAsTheWholeValueWouldGiveIt)
{
    const Json snapshot = {{"symbol", "AAPL"},
                           {"spot_price", 187.25},
                           {"ratio", std::numeric_limits<double>::quiet_NaN()},
                           {"option_marks", Json::array({1.5, nullptr, 2})},
                           {"option_leg_marks", Json::array({{{"key", "buy|call|190|2026-01-16"}, {"mark", 1.5}}})},
                           {"nested", {{"spot_price", 1.0}, {"deeper", {{"x", Json::array()}}}}},
                           {"empty", Json::object()},
                           {"last", "end"}};
    const std::string written = base::dump_json_file_text_at(snapshot, 2);
    const MemberCase cases[] = {
        {"a number", written, "spot_price"},
        {"a string", written, "symbol"},
        {"NaN", written, "ratio"},
        {"a list with a null", written, "option_marks"},
        {"a list of objects", written, "option_leg_marks"},
        {"an object holding a member of the same name", written, "nested"},
        {"an empty object", written, "empty"},
        {"the last member", written, "last"},
        {"a name found only deeper", written, "deeper"},
        {"no such member", written, "missing"},
        {"an empty value", "{}", "spot_price"},
        {"a list, not an object", "[\n      1,\n      2\n    ]", "spot_price"},
        {"a name twice: the last one counts", "{\n      \"spot_price\": 1,\n      \"spot_price\": 2\n    }",
         "spot_price"},
        {"a name with an escape", "{\n      \"spot\\u005fprice\": 3\n    }", "spot_price"},
        {"a text in another layout", "{\"spot_price\": 4, \"symbol\": \"X\"}", "spot_price"},
    };
    for (const MemberCase& c : cases) {
        auto owner = std::make_shared<const std::string>(c.text);
        const SharedJson held = SharedJson::from_file_text(owner, *owner, 2);
        const Json expected = member_of_parsed(c.text, c.key);
        const Json alone = held.member(c.key);
        EXPECT_EQ(text(alone), text(expected)) << c.name;
        if (c.text == written) {
            EXPECT_FALSE(held.is_parsed()) << c.name;  // the value itself was not built
        }
        // A value already built answers the same.
        (void)held.get();
        EXPECT_EQ(text(held.member(c.key)), text(expected)) << c.name << ", parsed";
    }
    const SharedJson built = snapshot;
    EXPECT_EQ(text(built.member("option_marks")), text(snapshot["option_marks"]));
    EXPECT_TRUE(SharedJson().member("spot_price").is_null());
}

TEST(SharedJson, SeveralMembersReadInOnePassAreEachWhatAReadOfItAloneGives)
{
    const Json snapshot = {{"option_marks", Json::array({1.5, nullptr})},
                           {"spot_price", 187.25},
                           {"option_leg_marks", Json::array({{{"key", "buy|call|190|2026-01-16"}, {"mark", 1.5}}})}};
    const std::string written = base::dump_json_file_text_at(snapshot, 2);
    const char* const held_texts[] = {
        written.c_str(),
        "{}",
        "{\n      \"spot\\u005fprice\": 3\n    }",
        "{\"spot_price\": 4}",
        "[\n      1\n    ]",
        "{\n      \"option_marks\": 1,\n      \"spot_price\": 5,\n      \"option_marks\": 2\n    }"};
    for (const char* raw : held_texts) {
        auto owner = std::make_shared<const std::string>(raw);
        const SharedJson held = SharedJson::from_file_text(owner, *owner, 2);
        const std::vector<Json> read = held.members({"option_leg_marks", "missing", "option_marks", "spot_price"});
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(text(read[0]), text(member_of_parsed(raw, "option_leg_marks"))) << raw;
        EXPECT_TRUE(read[1].is_null()) << raw;
        EXPECT_EQ(text(read[2]), text(member_of_parsed(raw, "option_marks"))) << raw;
        EXPECT_EQ(text(read[3]), text(member_of_parsed(raw, "spot_price"))) << raw;
        (void)held.get();
        EXPECT_EQ(text(held.members({"spot_price"}).front()), text(read[3])) << raw << ", parsed";
    }
    auto owner = std::make_shared<const std::string>(written);
    const SharedJson held = SharedJson::from_file_text(owner, *owner, 2);
    (void)held.members({"option_marks", "option_leg_marks"});
    EXPECT_FALSE(held.is_parsed());  // the value itself was not built
}

// A value held in two parts, its head shared with others, reads, compares and hands its text to a
// writer as the same value held whole would, at every cut; a change makes it its holder's own.
TEST(SharedJson, AValueHeldInTwoPartsIsTheValueOfBothJoined)
{
    const Json snapshot = {{"symbol", "AAPL"},
                           {"spot_price", 187.25},
                           {"option_marks", Json::array({1.5, nullptr})},
                           {"option_leg_marks", Json::array({{{"mark", 1.5}}})}};
    const std::string written = base::dump_json_file_text_at(snapshot, 3);
    auto whole_owner = std::make_shared<const std::string>(written);
    const SharedJson whole = SharedJson::from_file_text(whole_owner, *whole_owner, 3);
    for (const size_t cut : {size_t{1}, written.find("\"option_marks\"") - 1, written.size() - 1}) {
        SCOPED_TRACE(cut);
        auto head = std::make_shared<const std::string>(written.substr(0, cut));
        const SharedJson held = SharedJson::from_file_text(head, *head, written.substr(cut), 3);
        const SharedJson other = SharedJson::from_file_text(head, *head, written.substr(cut), 3);

        EXPECT_FALSE(held.file_text(3).has_value());  // no single text to copy
        const auto parts = held.file_text_parts(3);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->head.data(), head->data());  // the head is not copied
        EXPECT_EQ(std::string(parts->head) + std::string(parts->tail), written);
        EXPECT_FALSE(held.file_text_parts(2).has_value());

        EXPECT_EQ(text(held.member("option_marks")), text(snapshot["option_marks"]));
        EXPECT_EQ(held, whole);  // equal texts, neither built
        EXPECT_EQ(held, other);
        EXPECT_FALSE(held.is_parsed());
        EXPECT_FALSE(whole.is_parsed());
        EXPECT_EQ(held.with_own_parse().get(), snapshot);
        EXPECT_FALSE(held.is_parsed());
        EXPECT_EQ(held.get(), snapshot);

        SharedJson changed = held;
        changed["spot_price"] = 190.0;
        EXPECT_FALSE(changed.file_text_parts(3).has_value());
        EXPECT_NE(changed, held);
        EXPECT_EQ(held["spot_price"], 187.25);
    }
    const auto parts = whole.file_text_parts(3);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->head, written);
    EXPECT_TRUE(parts->tail.empty());
    Json moved = snapshot;
    moved["spot_price"] = 188.0;
    const std::string moved_text = base::dump_json_file_text_at(moved, 3);
    const size_t cut = moved_text.find("\"option_marks\"") - 1;
    auto moved_head = std::make_shared<const std::string>(moved_text.substr(0, cut));
    EXPECT_NE(SharedJson::from_file_text(moved_head, *moved_head, moved_text.substr(cut), 3), whole);
}

// A holder of the memory a value's text views into moves the text elsewhere: every copy of the
// value reads the same from the new place, still unparsed, and lets go of the old memory; a value
// held in two parts is held whole there. Readers on other threads meanwhile read it whole, before
// or after each move.
TEST(SharedJson, AMovedTextIsTheSameValueForEveryCopyAndLetsGoOfTheOldMemory)
{
    const Json value = {{"symbol", "AAPL"}, {"spot_price", 187.25}, {"option_marks", Json::array({1.5, 2.5})}};
    const std::string written = base::dump_json_file_text_at(value, 3);
    const auto moved_copy = [&written](const std::string& pad) {
        return std::make_shared<const std::string>(pad + written);
    };
    auto first = moved_copy("");
    const size_t cut = written.find("\"option_marks\"") - 1;
    const SharedJson whole = SharedJson::from_file_text(first, *first, 3);
    const SharedJson split =
        SharedJson::from_file_text(first, std::string_view(*first).substr(0, cut), written.substr(cut), 3);
    const SharedJson whole_copy = whole;
    const SharedJson split_copy = split;
    const std::weak_ptr<const void> old = first;
    first.reset();
    for (const SharedJson* held : {&whole, &split}) {
        const auto next = moved_copy("xy");
        held->move_text(next, std::string_view(*next).substr(2));
    }
    EXPECT_TRUE(old.expired());
    for (const SharedJson* copy : {&whole_copy, &split_copy}) {
        const auto parts = copy->file_text_parts(3);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->head, written);
        EXPECT_TRUE(parts->tail.empty());
        EXPECT_FALSE(copy->is_parsed());
        EXPECT_EQ(copy->member("spot_price"), 187.25);
        EXPECT_EQ(*copy, whole);
        EXPECT_EQ(copy->get(), value);
    }

    auto start = moved_copy("");
    const SharedJson read = SharedJson::from_file_text(start, *start, 3);
    const SharedJson compared = SharedJson::from_file_text(start, *start, 3);
    start.reset();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const SharedJson own = read.with_own_parse();
                const auto parts = read.file_text_parts(3);
                if (read.member("spot_price") != 187.25 || !parts || parts->head != written || !(read == compared)) {
                    ++wrong;
                }
                if (own.get() != value) {
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        const auto next = moved_copy(std::string(static_cast<size_t>(i % 7), ' '));
        read.move_text(next, std::string_view(*next).substr(static_cast<size_t>(i % 7)));
    }
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(read.is_parsed());
}
