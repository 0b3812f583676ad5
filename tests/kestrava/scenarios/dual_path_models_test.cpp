/*
 * Reads scenario payloads given as JSON text and checks the record each one becomes, then writes
 * records back and compares the two forms. Most cases go through from_dict, which shows two kinds
 * of leniency: an odd scalar is converted or replaced by a default, while a number or text where a
 * lane belongs, or a number where a list belongs, raises RecordFormatError. Payloads of the older
 * layout take the same path and come out in the current one. The last case covers the way back,
 * through to_dict, clone and the text of a file.
 */
#include "kestrava/scenarios/dual_path_models.h"

#include "base/json_io.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrava;

using trade::RecordFormatError;

namespace {

Json parse(const char* text)
{
    return base::parse_json_text(text);
}

// A payload without scenario_id gets a fresh one on every read, so two reads of the same such text
// do not compare equal. Compare single fields, or give the payload its own identifier and stamps.
DualPathScenarioRecord read(const char* text)
{
    return DualPathScenarioRecord::from_dict(parse(text));
}

}  // namespace

// A payload handed over whole gets the same fresh identifier and stamps where it has none, and
// keeps its own where it has them.
TEST(DualPathModels, MovedPayloadStampsAsACopiedOne)
{
    const struct {
        const char* payload;
        const char* id;  // null: a fresh one
    } cases[] = {
        {"{}", nullptr},
        {R"({"entry_snapshot": {"spot_price": 1.5}, "snapshot_history": [{"a": 1}, 2]})", nullptr},
        {R"({"scenario_id": "own", "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-02T00:00:00Z"})",
         "own"},
    };
    for (const auto& c : cases) {
        const DualPathScenarioRecord s = read(c.payload);
        // Whole records can be compared in this branch because the payload fixes the identifier
        // and both stamps.
        if (c.id) {
            EXPECT_EQ(s.scenario_id, c.id);
            EXPECT_EQ(s.created_at, "2024-01-01T00:00:00Z");
            EXPECT_EQ(s.updated_at, "2024-01-02T00:00:00Z");
            const Json payload = parse(c.payload);
            EXPECT_EQ(s, DualPathScenarioRecord::from_dict(payload));
        } else {
            EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(s.scenario_id).hasMatch()) << c.payload;
            // Twenty characters is the length of a stamp such as 2024-01-01T00:00:00Z, to the
            // second and without fractions.
            EXPECT_EQ(s.created_at.size(), 20) << c.payload;
            EXPECT_EQ(s.updated_at.size(), 20) << c.payload;
        }
    }
}

TEST(DualPathModels, EmptyPayloadGivesACompleteDefaultScenario)
{
    // A null payload is accepted like an empty object; other scalars are refused, as a later case
    // shows with 12.
    for (const Json& payload : {Json(), Json::object()}) {
        const DualPathScenarioRecord s = DualPathScenarioRecord::from_dict(payload);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(s.scenario_id).hasMatch())
            << s.scenario_id.toStdString();
        EXPECT_EQ(s.created_at.size(), 20);
        EXPECT_TRUE(s.created_at.endsWith('Z'));
        EXPECT_EQ(s.tracking_status, "open");
        EXPECT_EQ(s.collection_key, "my_trades");
        EXPECT_EQ(s.direction, "up");
        EXPECT_EQ(s.move_unit, "pct");
        EXPECT_EQ(s.timeframe_mode, "end_of_week");
        EXPECT_EQ(s.timeframe_weeks, 2);
        EXPECT_EQ(s.horizon_days, 0);
        EXPECT_EQ(s.conviction_profile, "balanced");
        EXPECT_EQ(s.stock_lane.position_side, "long");
        EXPECT_EQ(s.stock_lane.label, "Long Stock");
        EXPECT_EQ(s.stock_lane.budget, 0.0);
        EXPECT_FALSE(s.stock_lane.entry_price.has_value());
        EXPECT_EQ(s.option_lane.contracts, 1);
        EXPECT_EQ(s.option_lane.risk_type, "defined");
        EXPECT_TRUE(s.option_lane.legs.empty());
    }
    // The default constructor draws an identifier too, so a record made without from_dict is
    // already distinct.
    EXPECT_NE(DualPathScenarioRecord().scenario_id, DualPathScenarioRecord().scenario_id);
}

TEST(DualPathModels, FieldsReadIntoTheirNormalForm)
{
    // One payload with a different irregularity in nearly every field; the checks below follow its
    // fields.
    const DualPathScenarioRecord s = read(R"({
        "symbol": "  aapl ", "direction": "DOWN", "tracking_status": "   ", "budget": "1500",
        "move_value": "inf", "timeframe_weeks": "3.9", "horizon_days": -5, "scenario_id": 123,
        "created_at": " 2024-01-01T00:00:00Z ",
        "stock_lane": {"label": "  ", "position_side": "short", "pros": ["  ", 5, null]},
        "option_lane": {"contracts": "2.9", "risk_type": "Mixed Case", "legs": [{"strike": 100}, "x", 7]},
        "snapshot_history": [{"as_of": "2024-01-02"}, "text", [1, 2]]
    })");
    EXPECT_EQ(s.symbol, "AAPL");
    EXPECT_EQ(s.direction, "down");
    // A text of blanks counts as missing and gives the default.
    EXPECT_EQ(s.tracking_status, "open");
    EXPECT_EQ(s.budget, 1500.0);
    EXPECT_TRUE(std::isinf(s.move_value));
    // Texts are read as numbers and the fraction is cut off: "3.9" gives 3, not 4.
    EXPECT_EQ(s.timeframe_weeks, 3);
    // Negative days are raised to zero.
    EXPECT_EQ(s.horizon_days, 0);
    EXPECT_EQ(s.scenario_id, "123");
    EXPECT_EQ(s.created_at, " 2024-01-01T00:00:00Z ");  // ids and stamps are not trimmed
    EXPECT_EQ(s.stock_lane.label, "Long Stock");        // whatever the side
    // The blank entry is dropped, while the number and the null stay on as texts. Null becomes
    // "None", so it is not treated as a blank.
    EXPECT_EQ(s.stock_lane.pros, QStringList({"5", "None"}));
    EXPECT_EQ(s.option_lane.contracts, 2);
    // Unlike direction, the risk type keeps its capitals.
    EXPECT_EQ(s.option_lane.risk_type, "Mixed Case");
    // Elements that are not objects are dropped without an error, so one bad element does not cost
    // the rest of the list.
    ASSERT_EQ(s.option_lane.legs.size(), 1u);
    EXPECT_EQ(s.option_lane.legs[0].strike, 100.0);
    // The same holds for the history: the text and the list of two numbers are dropped.
    ASSERT_EQ(s.snapshot_history.size(), 1u);
}

TEST(DualPathModels, LooseNumbersTable)
{
    // One JSON value is put into four fields with different rules, so each row shows how default
    // and minimum part ways.
    struct Case {
        const char* json;
        double budget;  // real with zero default
        double move;    // never negative
        int weeks;      // default 2, minimum 1
        int contracts;  // default 1, minimum 1
    };
    // For the whole-number fields zero counts as not given and takes the default, while a negative
    // number is raised to the minimum: 0 gives 2 weeks but -3 gives 1. An underscore between
    // digits is accepted, a comma or a currency sign is not, and true counts as 1.
    const Case cases[] = {
        {R"("1500")", 1500.0, 1500.0, 1500, 1500},
        {R"("1,500")", 0.0, 0.0, 2, 1},
        {R"("$15")", 0.0, 0.0, 2, 1},
        {R"(-3)", -3.0, 0.0, 1, 1},
        {R"(0)", 0.0, 0.0, 2, 1},
        {R"("word")", 0.0, 0.0, 2, 1},
        {R"(true)", 1.0, 1.0, 1, 1},
        {R"("1e3")", 1000.0, 1000.0, 1000, 1000},
        {R"(-2)", -2.0, 0.0, 1, 1},
        {R"(" 1_000 ")", 1000.0, 1000.0, 1000, 1000},
    };
    for (const Case& c : cases) {
        // The value is pasted in as raw JSON, which is why the text rows carry their own quotation
        // marks.
        const std::string text = std::string("{\"budget\": ") + c.json + ", \"move_value\": " + c.json +
                                 ", \"timeframe_weeks\": " + c.json + ", \"option_lane\": {\"contracts\": " + c.json +
                                 "}}";
        const DualPathScenarioRecord s = DualPathScenarioRecord::from_dict(base::parse_json_text(text));
        EXPECT_EQ(s.budget, c.budget) << c.json;
        EXPECT_EQ(s.move_value, c.move) << c.json;
        EXPECT_EQ(s.timeframe_weeks, c.weeks) << c.json;
        EXPECT_EQ(s.option_lane.contracts, c.contracts) << c.json;
    }
    // A NaN budget is kept, but a NaN move becomes zero, in keeping with the rule that the move is
    // not negative.
    const DualPathScenarioRecord nan = read(R"({"budget": "nan", "move_value": "nan"})");
    EXPECT_TRUE(std::isnan(nan.budget));
    EXPECT_EQ(nan.move_value, 0.0);
    EXPECT_FALSE(scenario_as_int(Json(std::numeric_limits<double>::infinity())).has_value());
    // A number too large for an int gives nothing, not a clamped value.
    EXPECT_FALSE(scenario_as_int(Json("1e30")).has_value());
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(scenario_as_int(Json(-2.5)), -2);
}

TEST(DualPathModels, ListFieldsWalkTextsAndRejectNumbers)
{
    // A text in place of a list is walked character by character and the blanks are dropped, so
    // "ab c" gives three entries.
    EXPECT_EQ(read(R"({"stock_lane": {"pros": "ab c"}})").stock_lane.pros, QStringList({"a", "b", "c"}));
    // A number cannot be walked, so the read throws and no partly filled record comes back.
    EXPECT_THROW(read(R"({"stock_lane": {"pros": 5}})"), RecordFormatError);
    EXPECT_THROW(read(R"({"option_lane": {"legs": 3}})"), RecordFormatError);
    EXPECT_THROW(read(R"({"snapshot_history": true})"), RecordFormatError);
    EXPECT_THROW(read(R"({"entry_snapshot": 4})"), RecordFormatError);
    EXPECT_THROW(read(R"({"stock_lane": "long"})"), RecordFormatError);
    EXPECT_THROW(DualPathScenarioRecord::from_dict(Json(12)), RecordFormatError);
    // A list of key/value pairs spells a mapping.
    EXPECT_EQ(read(R"({"entry_snapshot": [["spot_price", 10.5], ["x", 1]]})").entry_snapshot,
              parse(R"({"spot_price": 10.5, "x": 1})"));
}

TEST(DualPathModels, OlderLayoutTakesTheSelectedCandidate)
{
    // The empty object in front and the text at the end are there to be passed over, and the
    // second real candidate carries fields that must not reach the lane.
    const char* candidates =
        R"([{}, {"strategy_key": "A", "label": "First", "reasons": ["r1"], "legs": [{"strike": 1}]},
                                 {"strategy_key": "b", "label": "Second", "contracts": 5, "max_profit_text": "x",
                                  "risk_type": "undefined", "pros": "pq"}, "junk"])";
    // The extra text goes in after the candidates and before the closing brace, so it has to begin
    // with a comma.
    auto lane_for = [&](const std::string& extra) {
        return DualPathScenarioRecord::from_dict(
                   base::parse_json_text("{\"option_candidates\": " + std::string(candidates) + extra + "}"))
            .option_lane;
    };
    // The key is matched without regard to case or outer blanks, so "  B  " finds the candidate
    // keyed "b".
    const DualPathOptionLaneRecord selected = lane_for(R"(, "selected_strategy_key": "  B "  )");
    EXPECT_EQ(selected.label, "Second");
    EXPECT_EQ(selected.pros, QStringList({"p", "q"}));
    // The candidate says 5 contracts, yet the lane has the default of 1.
    EXPECT_EQ(selected.contracts, 1);  // nothing but the ten fields is carried over
    EXPECT_EQ(selected.risk_type, "defined");
    EXPECT_TRUE(selected.max_profit_text.isEmpty());
    // Without a selected key the first candidate that is not empty is taken.
    EXPECT_EQ(lane_for("").label, "First");
    // That candidate does have a leg, but legs are not among the fields carried over.
    EXPECT_TRUE(lane_for("").legs.empty());
    // A key that matches no candidate falls back to the first one as well, so the lane is not left
    // empty.
    EXPECT_EQ(lane_for(R"(, "selected_strategy_key": "zzz")").reasons, QStringList({"r1"}));

    // A non-empty option_lane wins; a candidates value that is no list is ignored.
    EXPECT_EQ(read(R"({"option_lane": {"label": ""}, "option_candidates": [{"label": "X"}]})").option_lane.label, "");
    EXPECT_EQ(read(R"({"option_candidates": {"label": "X"}})").option_lane, DualPathOptionLaneRecord());
    EXPECT_EQ(read(R"({"option_candidates": []})").option_lane, DualPathOptionLaneRecord());

    // Written back in the current layout.
    const Json written = read(R"({"option_candidates": [{"label": "X"}], "selected_strategy_key": "x"})").to_dict();
    // Both older members are gone after a write, so the next read takes the lane from option_lane.
    EXPECT_FALSE(written.contains("option_candidates"));
    EXPECT_FALSE(written.contains("selected_strategy_key"));
    EXPECT_EQ(written["option_lane"]["label"], "X");
}

TEST(DualPathModels, WriteThenReadGivesAnEqualRecordWithKeysInFieldOrder)
{
    DualPathScenarioRecord s;
    s.symbol = "MSFT";
    s.budget = 5000.0;
    s.move_value = 5.0;
    // NaN is the hard case for the way back: it has to survive both the clone and the file text.
    s.spot_price = std::numeric_limits<double>::quiet_NaN();
    s.entry_snapshot = {{"spot_price", 410.5}, {"as_of", "2025-01-08"}};
    s.snapshot_history = {Json{{"as_of", "2025-01-08"}}};
    s.stock_lane.entry_price = 410.5;
    s.stock_lane.pros = {"a", "b"};
    trade::OptionLegRecord leg;
    leg.strike = 400.0;
    leg.expiration = "2025-02-21";
    leg.entry_price = 12.5;
    // The same leg twice, so a step that merged equal legs would show up.
    s.option_lane.legs = {leg, leg};
    s.option_lane.reasons = {"why"};

    const Json d = s.to_dict();
    // Collects the keys in the order the object yields them, which is the order in which they are
    // written to a file.
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) {
        keys.push_back(it.key());
    }
    // The counts and positions pin the layout: a field added, removed or moved changes the saved
    // files and fails here.
    ASSERT_EQ(keys.size(), 31u);
    EXPECT_EQ(keys.front(), "scenario_id");
    EXPECT_EQ(keys[8], "budget");
    EXPECT_EQ(keys.back(), "option_lane");
    EXPECT_EQ(d["stock_lane"].size(), 15u);
    EXPECT_EQ(d["option_lane"].size(), 22u);
    // Weeks are stored as an integer, so the file shows 2 and not 2.0.
    EXPECT_EQ(d["timeframe_weeks"].type(), Json::value_t::number_integer);

    const DualPathScenarioRecord copy = s.clone();
    EXPECT_TRUE(std::isnan(*copy.spot_price));
    DualPathScenarioRecord expected = s;
    expected.spot_price = copy.spot_price;  // NaN never compares equal
    DualPathScenarioRecord actual = copy;
    // With NaN in place even identical records would be unequal, so both get the same ordinary
    // number before the comparison.
    actual.spot_price = expected.spot_price = 1.0;
    EXPECT_EQ(actual, expected);
    // The text form survives the file layout too.
    const Json reread = base::parse_json_text(base::dump_json_file_text(d));
    // Compared as text, where a NaN matches a NaN.
    EXPECT_EQ(base::dump_json_file_text(DualPathScenarioRecord::from_dict(reread).to_dict()),
              base::dump_json_file_text(d));
}
