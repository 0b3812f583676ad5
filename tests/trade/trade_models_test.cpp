/*
 * Checks how stored trades are read, normalised and written back. Json goes through from_dict into
 * records for the trade, its legs and its journal entries, and to_dict turns them back, with
 * unknown keys carried along. Lenient cases fall back to defaults, while values of the wrong kind
 * throw unless the caller collects skipped journal entries. Fixture tests share a fixed UTC clock,
 * so default timestamps can be compared exactly. Other tests cover copy independence, status
 * words, labels and symbol cleaning.
 */
#include "trade/trade_models.h"

#include "base/json_io.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using trade::OptionLegRecord;
using trade::TradeRecord;

namespace {

// The clock is set through a free function and outlives the fixture object, so TearDown must clear
// it or later tests would run in frozen time.
class TradeModelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 870 ms are there so that dropping the fraction (14:05:09) can be told from rounding
        // it (14:05:10).
        trade::set_utc_clock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9, 870), Qt::UTC); });
    }
    void TearDown() override { trade::set_utc_clock({}); }
};

// An id is 32 lower-case hex digits without hyphens: 12 + 1 + 3 + 1 + 15.
bool is_record_id(const QString& id)
{
    // Version 4, variant 1: the 13th digit is 4 and the 17th one of 8, 9, a, b.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
    return re.match(id).hasMatch();
}

}  // namespace

TEST_F(TradeModelsTest, TimestampDropsTheFraction)
{
    EXPECT_EQ(trade::utc_now_iso(), "2024-03-07T14:05:09Z");
    // Without a set clock the value cannot be predicted, so only the shape is checked from here.
    trade::set_utc_clock({});
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    EXPECT_TRUE(re.match(trade::utc_now_iso()).hasMatch()) << trade::utc_now_iso().toStdString();
    // A time given in another zone is written in UTC.
    EXPECT_EQ(trade::iso_timestamp(QDateTime(QDate(2025, 1, 17), QTime(16, 30), QTimeZone("America/New_York"))),
              "2025-01-17T21:30:00Z");
}

TEST_F(TradeModelsTest, EmptyPayloadGivesFreshDefaults)
{
    // Empty values of four kinds all count as "no data". Non-empty text or a number is refused
    // instead, as the wrong-kinds test shows.
    for (const Json& payload : {Json(nullptr), Json::object(), Json::array(), Json("")}) {
        const TradeRecord t = TradeRecord::from_dict(payload);
        EXPECT_TRUE(is_record_id(t.trade_id));
        EXPECT_EQ(t.created_at, "2024-03-07T14:05:09Z");
        EXPECT_EQ(t.updated_at, "2024-03-07T14:05:09Z");
        EXPECT_EQ(t.opened_at, "2024-03-07T14:05:09Z");
        EXPECT_EQ(t.asset_type, "stock");
        EXPECT_EQ(t.status, "active");
        EXPECT_EQ(t.stock_position_side, "long");
        EXPECT_EQ(t.fees, 0.0);
        EXPECT_FALSE(t.stock_quantity.has_value());
        EXPECT_TRUE(t.option_legs.empty());
        EXPECT_EQ(t.thesis_payload, Json::object());
    }
    // Each default-constructed record draws its own id, so two fresh trades do not collide.
    EXPECT_NE(TradeRecord{}.trade_id, TradeRecord{}.trade_id);
}

TEST_F(TradeModelsTest, LegReadingRules)
{
    // A count that cannot be read, or is below 1, becomes 1. Numbers are cut towards zero (2.9
    // gives 2), but text must be a whole number, so "2.5" falls back to 1. Surrounding spaces and
    // a digit-separating underscore are allowed, so " 1_0 " gives 10.
    const struct {
        Json value;
        int contracts;
    } counts[] = {
        {"3", 3}, {2.9, 2}, {"2.5", 1}, {"abc", 1}, {0, 1}, {-4, 1}, {nullptr, 1}, {true, 1}, {" 1_0 ", 10},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(OptionLegRecord::from_dict(Json{{"contracts", c.value}}).contracts, c.contracts) << c.value.dump();
    }
    EXPECT_EQ(OptionLegRecord::from_dict(Json::object()).contracts, 1);

    const struct {
        Json value;
        double strike;
    } strikes[] = {
        {"12.5", 12.5}, {"1e3", 1000.0}, {nullptr, 0.0}, {"", 0.0}, {"abc", 0.0}, {-0.0, 0.0}, {150, 150.0},
    };
    for (const auto& c : strikes) {
        const double s = OptionLegRecord::from_dict(Json{{"strike", c.value}}).strike;
        EXPECT_EQ(s, c.strike) << c.value.dump();
        // -0.0 compares equal to 0.0, so the line above cannot notice a negative zero; the sign
        // bit has to be looked at separately.
        EXPECT_FALSE(std::signbit(s));
    }
    // The text "nan" is read as a number and not as a failed read, which would give 0.0. NaN is
    // unequal to itself, so it needs its own check outside the table.
    EXPECT_TRUE(std::isnan(OptionLegRecord::from_dict(Json{{"strike", "nan"}}).strike));

    for (const Json& v : {Json(nullptr), Json(""), Json("   ")}) {
        EXPECT_FALSE(OptionLegRecord::from_dict(Json{{"entry_price", v}}).entry_price.has_value()) << v.dump();
    }
    // Zero and false are real prices of 0.0, unlike null and blank text, which mean no price.
    // Mixing the two up would turn a worthless exit into a leg that is still open.
    EXPECT_EQ(OptionLegRecord::from_dict(Json{{"exit_price", 0}}).exit_price, 0.0);
    EXPECT_EQ(OptionLegRecord::from_dict(Json{{"exit_price", false}}).exit_price, 0.0);
    EXPECT_EQ(OptionLegRecord::from_dict(Json{{"entry_price", " 3.25 "}}).entry_price, 3.25);

    const OptionLegRecord leg = OptionLegRecord::from_dict(
        Json{{"side", " SELL "}, {"right", "Put"}, {"expiration", " 2025-03-21 "}, {"side_note", "x"}});
    EXPECT_EQ(leg.side, "sell");
    EXPECT_EQ(leg.right, "put");
    EXPECT_EQ(leg.expiration, "2025-03-21");
    EXPECT_EQ(OptionLegRecord::from_dict(Json{{"side", "  "}}).side, "buy");
}

TEST_F(TradeModelsTest, TradeReadingRules)
{
    // One payload mixes many oddities: a numeric id, an empty and a blank timestamp, padded text,
    // list items of the wrong kind and a snapshot given as pairs instead of an object.
    const Json payload = {
        {"trade_id", 42},
        {"created_at", ""},
        {"updated_at", "   "},
        {"symbol", "  aapl "},
        {"company_name", "  Apple Inc. "},
        {"status", " Watch List "},
        {"fees", nullptr},
        {"thesis_tags", Json::array({"  breakout ", "", nullptr, 7})},
        {"option_legs", Json::array({Json{{"side", "buy"}}, "text", 5, Json{{"side", "sell"}}})},
        {"journal_entries", Json::array({Json{{"kind", "Stock_Transaction"}, {"note", "\n\n  bought \n\n"}}})},
        {"live_snapshot", Json::array({Json::array({"spot_price", 101.5}), "ab"})},
        {"unknown_key", "dropped"},
    };
    const TradeRecord t = TradeRecord::from_dict(payload);
    EXPECT_EQ(t.trade_id, "42");
    EXPECT_EQ(t.created_at, "2024-03-07T14:05:09Z");
    // Only an empty timestamp is replaced by the clock. Three spaces are not empty and are kept
    // untrimmed, in contrast to created_at above.
    EXPECT_EQ(t.updated_at, "   ");
    EXPECT_EQ(t.symbol, "AAPL");
    EXPECT_EQ(t.company_name, "Apple Inc.");
    EXPECT_EQ(t.status, "watchlist");
    EXPECT_EQ(t.fees, 0.0);
    // Tags are trimmed and the empty one is dropped, but null is turned into the text "None" and 7
    // into "7" instead of being left out.
    EXPECT_EQ(t.thesis_tags, (QStringList{"breakout", "None", "7"}));
    // The text and the number among the legs are skipped without an error, so the second leg in
    // the result is the fourth item of the payload.
    ASSERT_EQ(t.option_legs.size(), 2u);
    EXPECT_EQ(t.option_legs[1].side, "sell");
    ASSERT_EQ(t.journal_entries.size(), 1u);
    EXPECT_EQ(t.journal_entries[0].kind, "stock_transaction");
    EXPECT_EQ(t.journal_entries[0].note, "bought");
    // A list is accepted as an object when each item has two parts: ["spot_price", 101.5] gives
    // one entry, and the two-letter text "ab" gives key a with value b. Text of three letters
    // fails, as the wrong-kinds test shows.
    EXPECT_EQ(base::dump_json_canonical(t.live_snapshot), R"({"a":"b","spot_price":101.5})");
    // A key that is no field (a newer version's) is carried through and written back.
    EXPECT_EQ(t.to_dict()["unknown_key"], "dropped");

    // Text in place of a tag list is walked letter by letter, and an object in place of a leg list
    // yields no legs. Neither is an error, unlike a number or a boolean.
    EXPECT_EQ(TradeRecord::from_dict(Json{{"thesis_tags", "ab"}}).thesis_tags, (QStringList{"a", "b"}));
    EXPECT_TRUE(TradeRecord::from_dict(Json{{"option_legs", Json{{"side", "buy"}}}}).option_legs.empty());
    EXPECT_EQ(TradeRecord::from_dict(Json{{"fees", "2.5"}}).fees, 2.5);
}

TEST_F(TradeModelsTest, WrongKindsMakeTheReaderFail)
{
    // Each of these must throw instead of being defaulted, so that damaged data is not quietly
    // replaced by an empty trade. The entry with payload 5 shows that a fault inside a nested
    // record fails the whole trade when no skip list is passed.
    const Json bad[] = {
        Json{{"option_legs", 5}},
        Json{{"journal_entries", true}},
        Json{{"thesis_tags", 3.5}},
        Json{{"thesis_payload", "text"}},
        Json{{"entry_snapshot", 7}},
        Json{{"live_snapshot", Json::array({"abc"})}},
        Json{{"journal_entries", Json::array({Json{{"payload", 5}}})}},
        Json(5),
        Json("trade"),
    };
    for (const Json& payload : bad) {
        EXPECT_THROW(TradeRecord::from_dict(payload), trade::RecordFormatError) << payload.dump();
    }
    EXPECT_THROW(OptionLegRecord::from_dict(Json(true)), trade::RecordFormatError);
}

TEST_F(TradeModelsTest, BadJournalEntryCanBeSkippedInsteadOfFailingTheTrade)
{
    const Json payload = {{"trade_id", "t1"},
                          {"journal_entries",
                           Json::array({Json{{"title", "good"}}, Json{{"payload", 5}}, Json{{"title", "also good"}}})}};
    // Passing a list changes the outcome for a bad entry: it is left out and noted, and its
    // neighbours keep their order. The number in the note counts from zero in the stored list, so
    // the middle entry is 1.
    QStringList skipped;
    const TradeRecord t = TradeRecord::from_dict(payload, &skipped);
    ASSERT_EQ(t.journal_entries.size(), 2u);
    EXPECT_EQ(t.journal_entries[1].title, "also good");
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].startsWith("journal entry 1")) << skipped[0].toStdString();
}

TEST_F(TradeModelsTest, DictFormKeepsFieldOrderAndRoundTrips)
{
    TradeRecord t;
    t.asset_type = "option";
    t.symbol = "SPY";
    t.thesis_tags = {"income"};
    t.live_snapshot = Json{{"spot_price", 501.25}, {"option_marks", Json::array({1.5, nullptr})}};
    // Designated initialisers must follow the order in which the members are declared, so
    // reordering the record's fields would stop this from compiling.
    t.option_legs.push_back(OptionLegRecord{.side = "sell",
                                            .contracts = 2,
                                            .right = "put",
                                            .strike = 95.5,
                                            .expiration = "2025-03-21",
                                            .entry_price = 1.25});
    t.journal_entries.push_back(
        trade::JournalEntryRecord{.kind = "note", .title = "Plan", .payload = Json{{"z", 1}, {"a", 2}}});
    const Json d = t.to_dict();
    // Keys are collected by iteration because comparing two objects need not reveal a changed
    // order. The written file depends on this order, so a new field must be added to the expected
    // list at its place.
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) {
        keys.push_back(it.key());
    }
    const std::vector<std::string> expected{
        "trade_id",         "created_at",     "updated_at",          "asset_type",     "symbol",
        "company_name",     "status",         "opened_at",           "closed_at",      "strategy_template",
        "thesis_tags",      "thesis_summary", "thesis_payload",      "thesis_notes",   "notes",
        "entry_snapshot",   "live_snapshot",  "stock_position_side", "stock_quantity", "stock_entry_price",
        "stock_exit_price", "fees",           "option_legs",         "journal_entries"};
    EXPECT_EQ(keys, expected);
    // The canonical dump sorts its keys, which makes the text stable but hides field order; the
    // checks on the first key, side and entry_id, cover that.
    EXPECT_EQ(
        base::dump_json_canonical(d["option_legs"][0]),
        R"({"contracts":2,"entry_price":1.25,"exit_price":null,"expiration":"2025-03-21","right":"put","side":"sell","strike":95.5})");
    EXPECT_EQ(d["option_legs"][0].begin().key(), "side");
    EXPECT_EQ(d["journal_entries"][0].begin().key(), "entry_id");
    // Fees of 0.0 must stay a floating-point number and not be written as the integer 0, while an
    // unset quantity is written as null instead of being left out.
    EXPECT_TRUE(d["fees"].is_number_float());
    EXPECT_TRUE(d["stock_quantity"].is_null());

    const TradeRecord again = TradeRecord::from_dict(d);
    // Equality includes the id and timestamps, so they must come from the stored form and not be
    // drawn afresh on reading. The text comparison after it also catches differences in order or
    // number form.
    EXPECT_EQ(again, t);
    EXPECT_EQ(base::dump_json_file_text(again.to_dict()), base::dump_json_file_text(d));
}

// Copies of a record share their legs and entries until one copy changes them; whatever way a
// copy is changed, the other keeps what it had.
TEST_F(TradeModelsTest, ACopysLegsAndEntriesChangeOnlyInThatCopy)
{
    TradeRecord original;
    original.option_legs = {OptionLegRecord{}, OptionLegRecord{}};
    original.option_legs[1].strike = 100.0;
    original.journal_entries = {trade::JournalEntryRecord{}};
    original.journal_entries[0].note = QStringLiteral("plan");
    // This is itself a copy of original. If a change leaked through the shared data, before would
    // change as well and the equality check alone could still pass; EXPECT_NE in the loop is what
    // exposes that case.
    const TradeRecord before = original;

    // Each entry changes a list by a different route: element access, a mutable loop, back(),
    // append, erase and clear. Every route that hands out write access has to separate the copy
    // first, so a new one on the list type deserves an entry here.
    const std::vector<std::pair<const char*, std::function<void(TradeRecord&)>>> changes = {
        {"index", [](TradeRecord& t) { t.option_legs[1].exit_price = 2.5; }},
        {"loop",
         [](TradeRecord& t) {
             for (OptionLegRecord& leg : t.option_legs) {
                 leg.contracts = 9;
             }
         }},
        {"back", [](TradeRecord& t) { t.journal_entries.back().note += QStringLiteral(" kept"); }},
        {"append", [](TradeRecord& t) { t.journal_entries.push_back(trade::JournalEntryRecord{}); }},
        {"erase", [](TradeRecord& t) { t.option_legs.erase(t.option_legs.begin()); }},
        {"whole list", [](TradeRecord& t) { t.option_legs.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TradeRecord copy = original;
        change(copy);
        EXPECT_EQ(original, before);
        EXPECT_NE(copy, before);

        // And the other way round: the original changed after the copy was made.
        TradeRecord changed = original;
        // Here the copy is made first and the source is changed afterwards, so separation must
        // work for whichever side writes.
        const TradeRecord kept = changed;
        change(changed);
        EXPECT_EQ(kept, before);
    }
}

TEST(TradeStatus, NormalizeStatus)
{
    // Words are trimmed, lower-cased and joined with underscores, then known synonyms are mapped:
    // "Watch List" becomes watch_list and then watchlist. An unknown word such as "Paper Trade" is
    // kept as paper_trade. Blank text, null, 0 and false give active, but true becomes the text
    // "true".
    const struct {
        Json value;
        const char* status;
    } cases[] = {
        {"Open", "active"},
        {"  Watch List  ", "watchlist"},
        {"COMPLETE", "closed"},
        {"done", "closed"},
        {"Paper Trade", "paper_trade"},
        {"   ", "active"},
        {nullptr, "active"},
        {0, "active"},
        {false, "active"},
        {true, "true"},
        {"opened", "active"},
        {"watch_list", "watchlist"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trade::normalize_status(c.value), c.status) << c.value.dump();
    }
    EXPECT_EQ(trade::normalize_status(QString("Closed")), "closed");
}

TEST(TradeStatus, PredicatesAndLabels)
{
    TradeRecord t;
    // The predicates normalise the stored word themselves, so a status assigned directly, without
    // from_dict, still counts as closed.
    t.status = " Completed ";
    EXPECT_TRUE(t.is_closed());
    EXPECT_FALSE(t.is_active());
    // An explicit template wins over the derived label; once it is cleared, the label comes from
    // the asset type, side and legs.
    t.strategy_template = "Covered Call";
    EXPECT_EQ(t.strategy_label(), "Covered Call");
    t.strategy_template.clear();
    EXPECT_EQ(t.strategy_label(), "Long Stock");
    t.stock_position_side = "LONG";
    EXPECT_EQ(t.strategy_label(), "Short Stock");
    t.asset_type = "option";
    EXPECT_FALSE(t.is_stock());
    EXPECT_TRUE(t.is_option());
    EXPECT_EQ(t.strategy_label(), "Trade");
    // A default leg is a bought call, so one leg reads "Buy Call". The side is title-cased at each
    // underscore, and from two legs on the label gives only their number.
    t.option_legs.push_back(OptionLegRecord{});
    EXPECT_EQ(t.strategy_label(), "Buy Call");
    t.option_legs.front().side = "buy_to_open";
    EXPECT_EQ(t.strategy_label(), "Buy_To_Open Call");
    t.option_legs.push_back(OptionLegRecord{});
    EXPECT_EQ(t.strategy_label(), "2-Leg Options");
    t.asset_type = "crypto";
    EXPECT_EQ(t.strategy_label(), "2-Leg Options");
}

TEST(TradeRecordSymbol, ControlAndBidiOverrideCharactersAreDroppedWhenRead)
{
    // Cleaning also trims and upper-cases. The second case loses a zero-width space and a
    // direction mark between and after its letters, and the third a bell character and a newline;
    // the dot in BRK.B stays.
    const std::pair<const char*, const char*> cases[] = {
        {"\u202eLPAA", "LPAA"},  // shows as "AAPL" with the override kept
        {" a\u200bapl\u2066 ", "AAPL"},
        {"ms\u0007ft\n", "MSFT"},
        {"BRK.B", "BRK.B"},
        {"\u00e9t\u00e9", "\u00c9T\u00c9"},  // letters of any script stay
    };
    for (const auto& [stored, shown] : cases) {
        const trade::TradeRecord t = trade::TradeRecord::from_dict(Json{{"symbol", stored}});
        EXPECT_EQ(t.symbol, QString::fromUtf8(shown)) << stored;
    }
}

TEST_F(TradeModelsTest, KeysThatAreNoFieldsAreWrittenBackAtEveryLevel)
{
    // A newer version's keys: after the fields, in stored order, values untouched.
    const Json leg = {{"future_leg", {{"delta", 0.4}}}, {"side", "buy"}, {"strike", 100.0}};
    const Json entry = {{"kind", "note"}, {"attachments", {"a.png"}}, {"mood", nullptr}};
    // zeta is stored before alpha so that keeping the stored order can be told from sorting by
    // name. A field, option_legs, sits between other keys to show that unknown ones are gathered
    // behind the fields.
    const Json stored = {{"symbol", "SPY"},
                         {"zeta", 1},
                         {"option_legs", Json::array({leg})},
                         {"journal_entries", Json::array({entry})},
                         {"alpha", "kept"}};
    const Json d = TradeRecord::from_dict(stored).to_dict();
    EXPECT_EQ(d["zeta"], 1);
    EXPECT_EQ(d["alpha"], "kept");
    std::vector<std::string> tail;
    for (auto it = d.begin(); it != d.end(); ++it) {
        tail.push_back(it.key());
    }
    // Only the last two keys are compared, since the fields come first in their own order.
    EXPECT_EQ(std::vector<std::string>(tail.end() - 2, tail.end()), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(d["option_legs"][0]["future_leg"], leg["future_leg"]);
    EXPECT_EQ(d["journal_entries"][0]["attachments"], entry["attachments"]);
    // Presence is checked before the value because a key stored as null must survive as null and
    // not disappear.
    ASSERT_TRUE(d["journal_entries"][0].contains("mood"));
    EXPECT_TRUE(d["journal_entries"][0]["mood"].is_null());
    // A record without such keys writes exactly its fields.
    EXPECT_EQ(TradeRecord::from_dict(d).to_dict(), d);
    // The number of fields equals the length of the key list in the field-order test; adding a
    // field means changing both.
    EXPECT_EQ(TradeRecord().to_dict().size(), 24u);
}
