// A record's table drives every form of the record: a member added to the table, and nothing
// else, is written into the file layout, read back by the tolerant and the quick reader, and kept
// by a reader of the version before it.
#include "trade/record_table.h"

#include "base/json_io.h"
#include "trade/trade_record_tables.h"

#include <gtest/gtest.h>

#include <QList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt = trade::record_table;

namespace {

// A record as one version stores it.
struct Fill {
    QString fill_id;
    QString side = QStringLiteral("buy");
    std::optional<double> price;
    QStringList tags;
    trade::OptionLegList legs;
    Json unknown_fields;

    bool operator==(const Fill&) const = default;
};

// clang-format off
constexpr auto FILL_TABLE = rt::table("fill", "dictionary", &Fill::unknown_fields,
    rt::text("fill_id", &Fill::fill_id, rt::TextRule::FreshId),
    rt::text("side", &Fill::side, rt::TextRule::Choice, u"buy"),
    rt::optional_real("price", &Fill::price),
    rt::texts("tags", &Fill::tags),
    rt::records("legs", &Fill::legs, rt::LEG_TABLE));
// clang-format on

// The next version of the same record: one member more, and one line more in its table.
struct FillWithVenue {
    QString fill_id;
    QString side = QStringLiteral("buy");
    std::optional<double> price;
    QString venue;
    QStringList tags;
    trade::OptionLegList legs;
    Json unknown_fields;

    bool operator==(const FillWithVenue&) const = default;
};

// clang-format off
constexpr auto FILL_WITH_VENUE_TABLE = rt::table("fill", "dictionary", &FillWithVenue::unknown_fields,
    rt::text("fill_id", &FillWithVenue::fill_id, rt::TextRule::FreshId),
    rt::text("side", &FillWithVenue::side, rt::TextRule::Choice, u"buy"),
    rt::optional_real("price", &FillWithVenue::price),
    rt::text("venue", &FillWithVenue::venue, rt::TextRule::Trimmed),
    rt::texts("tags", &FillWithVenue::tags),
    rt::records("legs", &FillWithVenue::legs, rt::LEG_TABLE));
// clang-format on

FillWithVenue sample_fill()
{
    FillWithVenue f;
    f.fill_id = "f1";
    f.side = "sell";
    f.price = 1.25;
    f.venue = "ARCA";
    f.tags = {"open", "caf\u00e9"};
    trade::OptionLegRecord leg;
    leg.strike = 95.5;
    leg.expiration = "2026-01-16";
    leg.entry_price = 2.0;
    f.legs = {leg};
    return f;
}

std::string written(const FillWithVenue& f)
{
    std::string out;
    rt::append_file_text(FILL_WITH_VENUE_TABLE, f, out, 2);
    return out;
}

std::optional<FillWithVenue> read_quickly(const std::string& text)
{
    const std::shared_ptr<const void> owner;
    trade::StrictRecordCursor cursor(text, 0, owner);
    FillWithVenue f;
    if (!rt::read_strict(cursor, 2, FILL_WITH_VENUE_TABLE, f) || !cursor.at_end()) {
        return std::nullopt;
    }
    return f;
}

TEST(RecordTable, AMemberAddedToTheTableIsWrittenAndReadBackEveryWay)
{
    const FillWithVenue f = sample_fill();
    const Json dict = rt::to_dict(FILL_WITH_VENUE_TABLE, f);
    ASSERT_TRUE(dict.contains("venue"));
    EXPECT_EQ(dict["venue"], "ARCA");
    std::vector<std::string> keys;
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"fill_id", "side", "price", "venue", "tags", "legs"}));

    // The writer prints the member in its place, and what the dictionary form prints, byte for byte.
    const std::string text = written(f);
    EXPECT_EQ(text, R"({
      "fill_id": "f1",
      "side": "sell",
      "price": 1.25,
      "venue": "ARCA",
      "tags": [
        "open",
        "caf\u00e9"
      ],
      "legs": [
        {
          "side": "buy",
          "contracts": 1,
          "right": "call",
          "strike": 95.5,
          "expiration": "2026-01-16",
          "entry_price": 2.0,
          "exit_price": null
        }
      ]
    })");
    EXPECT_EQ(text, base::dump_json_file_text_at(dict, 2));

    // Both readers give the record back from that text.
    EXPECT_EQ(rt::from_dict(FILL_WITH_VENUE_TABLE, base::parse_json_text(text)), f);
    const std::optional<FillWithVenue> quick = read_quickly(text);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(*quick, f);
}

// The quick reader takes the new member only in the form its tolerant reader keeps as it is;
// any other text of it is left to the tolerant reader, which tidies it.
TEST(RecordTable, AMemberAddedToTheTableTakesPartInTheQuickReadersExactness)
{
    const std::string text = written(sample_fill());
    struct Case {
        const char* venue;  // as stored
        const char* read;   // as the tolerant reader reads it
        bool quick;         // read by the quick reader too
    };
    const Case cases[] = {
        {R"("ARCA")", "ARCA", true}, {R"("")", "", true},  {R"(" ARCA ")", "ARCA", false},
        {R"(null)", "", false},      {R"(5)", "5", false},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        const std::string from = R"("venue": "ARCA")";
        changed.replace(changed.find(from), from.size(), std::string(R"("venue": )") + c.venue);
        const FillWithVenue whole = rt::from_dict(FILL_WITH_VENUE_TABLE, base::parse_json_text(changed));
        EXPECT_EQ(whole.venue, QString::fromLatin1(c.read)) << c.venue;
        const std::optional<FillWithVenue> quick = read_quickly(changed);
        EXPECT_EQ(quick.has_value(), c.quick) << c.venue;
        if (quick) {
            EXPECT_EQ(*quick, whole) << c.venue;
        }
    }
}

// A file written by the version with the new member, read and written again by the version before
// it, still holds the member: that reader keeps it as a key it does not know.
TEST(RecordTable, AReaderOfTheVersionBeforeKeepsTheAddedMember)
{
    const FillWithVenue f = sample_fill();
    const Fill old = rt::from_dict(FILL_TABLE, base::parse_json_text(written(f)));
    EXPECT_EQ(old.unknown_fields, (Json{{"venue", "ARCA"}}));
    EXPECT_EQ(old.tags, f.tags);
    std::string again;
    rt::append_file_text(FILL_TABLE, old, again, 2);
    EXPECT_EQ(rt::from_dict(FILL_WITH_VENUE_TABLE, base::parse_json_text(again)), f);
}

// Records that hold a list of fills, as an option leg is held in its trade: the fill's new member
// goes through its parent's writer and readers and is kept by the parent of the version before.
struct Order {
    QString order_id;
    QList<Fill> fills;
    Json unknown_fields;
};
struct OrderWithVenues {
    QString order_id;
    QList<FillWithVenue> fills;
    Json unknown_fields;

    bool operator==(const OrderWithVenues&) const = default;
};

// clang-format off
constexpr auto ORDER_TABLE = rt::table("order", "dictionary", &Order::unknown_fields,
    rt::text("order_id", &Order::order_id, rt::TextRule::FreshId),
    rt::records("fills", &Order::fills, FILL_TABLE));
constexpr auto ORDER_WITH_VENUES_TABLE = rt::table("order", "dictionary", &OrderWithVenues::unknown_fields,
    rt::text("order_id", &OrderWithVenues::order_id, rt::TextRule::FreshId),
    rt::records("fills", &OrderWithVenues::fills, FILL_WITH_VENUE_TABLE));
// clang-format on

TEST(RecordTable, AMemberAddedToANestedRecordsTableGoesRoundInsideItsParent)
{
    OrderWithVenues order;
    order.order_id = "o1";
    order.fills = {sample_fill(), sample_fill()};
    order.fills[1].venue = "";
    std::string text;
    rt::append_file_text(ORDER_WITH_VENUES_TABLE, order, text, 2);
    EXPECT_EQ(text, base::dump_json_file_text_at(rt::to_dict(ORDER_WITH_VENUES_TABLE, order), 2));
    EXPECT_NE(text.find("\"price\": 1.25,\n          \"venue\": \"ARCA\",\n"), std::string::npos) << text;

    EXPECT_EQ(rt::from_dict(ORDER_WITH_VENUES_TABLE, base::parse_json_text(text)), order);
    const std::shared_ptr<const void> owner;
    trade::StrictRecordCursor cursor(text, 0, owner);
    OrderWithVenues quick;
    ASSERT_TRUE(rt::read_strict(cursor, 2, ORDER_WITH_VENUES_TABLE, quick) && cursor.at_end());
    EXPECT_EQ(quick, order);

    const Order old = rt::from_dict(ORDER_TABLE, base::parse_json_text(text));
    ASSERT_EQ(old.fills.size(), 2);
    EXPECT_EQ(old.fills[0].unknown_fields, (Json{{"venue", "ARCA"}}));
    std::string again;
    rt::append_file_text(ORDER_TABLE, old, again, 2);
    EXPECT_EQ(rt::from_dict(ORDER_WITH_VENUES_TABLE, base::parse_json_text(again)), order);
}

// A reader given an object its caller gives up takes the object's dictionaries over without a
// copy, and leaves the object as it was when the record cannot be read.
TEST(RecordTable, AReaderThatTakesTheStoredObjectLeavesItWholeWhenTheRecordCannotBeRead)
{
    const Json stored = {{"trade_id", "t1"},
                         {"thesis_payload", {{"timeframe", "swing"}}},
                         {"entry_snapshot", {{"spot_price", 101.5}}},
                         {"live_snapshot", Json::object()},
                         {"journal_entries", Json::array({{{"entry_id", "e1"}, {"payload", {{"mark", 1.5}}}}})}};
    Json given = stored;
    const trade::TradeRecord taken = rt::from_dict_taking(rt::TRADE_TABLE, given);
    EXPECT_EQ(taken, rt::from_dict(rt::TRADE_TABLE, stored));
    EXPECT_EQ(taken.entry_snapshot["spot_price"], 101.5);
    EXPECT_TRUE(given["entry_snapshot"].is_null());  // moved into the record

    for (const Json& bad : {Json{{"option_legs", 5}}, Json{{"thesis_tags", 7}}, Json{{"journal_entries", true}}}) {
        Json unreadable = stored;
        unreadable.update(bad);
        Json given_bad = unreadable;
        EXPECT_THROW(rt::from_dict_taking(rt::TRADE_TABLE, given_bad), trade::RecordFormatError) << bad.dump();
        EXPECT_EQ(given_bad, unreadable) << bad.dump();
    }
}

// The tables' guard counts a record's members, of every type records hold: a member of any of
// them left out of a table fails to compile.
struct EveryMemberType {
    QString text;
    QStringList texts;
    std::optional<double> optional_number;
    double number = 0.0;
    int whole = 0;
    bool flag = false;
    Json json;
    base::SharedJson dictionary;
    std::vector<base::SharedJson> dictionaries;
    trade::OptionLegRecord leg;
    trade::OptionLegList legs;
    trade::JournalEntryList entries;
    std::vector<std::pair<size_t, Json>> kept;
};
static_assert(rt::detail::aggregate_members<EveryMemberType>() == 13);

}  // namespace
