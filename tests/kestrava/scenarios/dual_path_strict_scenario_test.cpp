/*
 * Checks that the strict reader, which takes a scenario straight from the stored text, gives the
 * same record as the tolerant reader, which works on parsed JSON. Helpers build records, write
 * them as the store would and read them back through the tolerant path for comparison. The tests
 * then cover text in the store's own form, small departures from it that make the strict reader
 * decline and the file reader fall back, and a damaged snapshot that makes both the strict reader
 * and the file reader refuse.
 */
#include "kestrava/scenarios/dual_path_strict_scenario.h"

#include "base/json_io.h"
#include "kestrava/scenarios/dual_path_file_reader.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

// A scenario with every kind of member the store writes, in values its reader keeps as they are.
DualPathScenarioRecord full_scenario()
{
    DualPathScenarioRecord s;
    s.scenario_id = "id-1";
    s.created_at = "2025-01-02T10:00:00.000Z";
    s.updated_at = "2025-01-05T10:00:00.000Z";
    s.tracking_status = "closed";
    s.closed_at = "2025-02-01";
    s.collection_key = "market_basket";
    s.symbol = "BRK.B";
    // Quotes, a backslash and characters outside ASCII make the strict reader undo several kinds
    // of escape in one string.
    s.company_name = "Caf\u00e9 \"Quotes\" \\ \U0001F680";
    s.budget = 2500.0;
    s.direction = "down";
    s.thesis_text = "Earnings momentum,\nthen a break.";
    s.move_value = 7.5;
    s.move_unit = "usd";
    s.timeframe_mode = "weeks";
    s.timeframe_weeks = 12;
    s.timeframe_label = "12 weeks";
    s.target_date = "2025-03-28";
    // Zero is kept here, whereas the change table below turns a negative horizon into a case for
    // the tolerant reader.
    s.horizon_days = 0;
    s.conviction_profile = "aggressive";
    s.conviction_label = "Aggressive";
    s.entry_spot_price = 101.25;
    // Negative zero is accepted for this member but not for `budget`, as the change table shows,
    // so the rule on signs differs from member to member.
    s.close_spot_price = -0.0;
    s.spot_price = 1e+16;
    s.basket_window_id = "0000000000000000000000000000000a";
    s.basket_window_label = "Basket of 2025-01-02";
    // Nested lists, mixed number types and a null give the reader a snapshot whose end it can find
    // only by following the brackets inside it.
    s.entry_snapshot = Json{{"spot_price", 101.5}, {"nested", {{"list", {1, 2.5, nullptr}}}}};
    s.live_snapshot = Json::object();
    s.snapshot_history = {Json{{"as_of", "2025-01-03"}}, Json{{"as_of", "2025-01-04"}, {"marks", Json::array()}}};
    s.stock_lane.position_side = "short";
    s.stock_lane.label = "Short Stock";
    s.stock_lane.budget = 1e-05;
    s.stock_lane.entry_price = 100.0;
    s.stock_lane.share_quantity = 25.0;
    s.stock_lane.current_pnl = -12.5;
    s.stock_lane.max_loss_text = "Unlimited";
    s.stock_lane.summary = "Sell short.";
    s.stock_lane.pros = {"Simple", "No expiration"};
    s.option_lane.strategy_key = "bear_put_spread";
    s.option_lane.strategy_code = "BPS";
    s.option_lane.label = "Bear Put Spread";
    s.option_lane.conviction_profile = "Aggressive";  // kept in any case
    s.option_lane.entry_type = "debit";
    s.option_lane.risk_type = "Defined";
    s.option_lane.contracts = 3;
    s.option_lane.expiration = "2025-03-21";
    s.option_lane.entry_net_price = 2.25;
    s.option_lane.max_risk = 675.0;
    s.option_lane.current_pnl = 0.0;
    s.option_lane.reasons = {"Fits the move"};
    s.option_lane.cons = {"Capped", "Time decay"};
    trade::OptionLegRecord buy;
    buy.side = "buy";
    buy.contracts = 3;
    buy.right = "put";
    buy.strike = 100.0;
    buy.expiration = "2025-03-21";
    buy.entry_price = 3.45;
    // Copying the first leg keeps the contracts, right and expiration equal. The second leg then
    // drops its entry price and gains an exit price, so legs with and without each optional price
    // are covered.
    trade::OptionLegRecord sell = buy;
    sell.side = "sell";
    sell.strike = 94.0;
    sell.entry_price.reset();
    sell.exit_price = 0.05;
    s.option_lane.legs = {buy, sell};
    return s;
}

// A scenario with only what a new record holds.
DualPathScenarioRecord plain_scenario()
{
    // Covers the other extreme: the members not set here are written with their defaults, so the
    // strict reader also meets empty and absent values.
    DualPathScenarioRecord s;
    s.scenario_id = "id-2";
    s.created_at = "2025-01-02T10:00:00Z";
    s.updated_at = s.created_at;
    return s;
}

// The text of `scenarios` as the store writes its file.
std::string stored_text(const std::vector<DualPathScenarioRecord>& scenarios)
{
    // Writes each record with to_dict and the shared file dump, so the spacing and number forms
    // are the ones the strict reader expects.
    Json list = Json::array();
    for (const DualPathScenarioRecord& s : scenarios) {
        list.push_back(s.to_dict());
    }
    Json doc = Json::object();
    doc["version"] = 1;
    doc["scenarios"] = std::move(list);
    return base::dump_json_file_text(doc);
}

// Where the first scenario of a stored text opens.
size_t first_scenario(const std::string& text)
{
    // The search text is a newline, four spaces and the brace, so adding 5 gives the index of the
    // brace itself. This relies on scenarios being indented by four spaces.
    return text.find("\n    {") + 5;
}

// Comparing the written text covers what to_dict puts out, including a snapshot that one record
// holds as text and the other as parsed JSON.
std::string record_text(const DualPathScenarioRecord& s)
{
    return base::dump_json_file_text(s.to_dict());
}

// The records the tolerant reader makes of every scenario of `text`.
std::vector<DualPathScenarioRecord> parsed_records(const std::string& text)
{
    // Parses the whole text and feeds the elements one by one to the tolerant reader. This is the
    // reference result that the strict path is measured against.
    Json doc = base::parse_json_text(text);
    DualPathFileContent content;
    Json& items = doc["scenarios"];
    for (size_t i = 0; i < items.size(); ++i) {
        add_dual_path_file_element(std::move(items[i]), i, QString(), content);
    }
    return content.scenarios;
}

}  // namespace

// A scenario as the store writes it is read from its text to the record the tolerant reader
// makes, its snapshots left as their text.
TEST(DualPathStrictScenario, StoredScenariosReadAsTheTolerantReaderReadsThem)
{
    for (const DualPathScenarioRecord& s : {full_scenario(), plain_scenario()}) {
        const std::string text = stored_text({s});
        // The record keeps its snapshots as text, so the reader is given shared ownership of the
        // string and not just a view of it.
        const auto owner = std::make_shared<const std::string>(text);
        size_t pos = first_scenario(text);
        const std::optional<DualPathScenarioRecord> read = read_strict_scenario(*owner, pos, owner);
        ASSERT_TRUE(read.has_value()) << s.scenario_id.toStdString();
        // On success `pos` has moved just past the scenario's closing brace. What remains is the
        // end of the list and of the document, exactly these six characters.
        EXPECT_EQ(text.substr(pos, 6), "\n  ]\n}");
        EXPECT_FALSE(read->entry_snapshot.is_parsed());
        const std::vector<DualPathScenarioRecord> parsed = parsed_records(text);
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(record_text(*read), record_text(parsed[0]));
        EXPECT_EQ(read->stock_lane, parsed[0].stock_lane);
        EXPECT_EQ(read->option_lane, parsed[0].option_lane);
        EXPECT_EQ(read->symbol, parsed[0].symbol);
        EXPECT_EQ(read->company_name, parsed[0].company_name);
        // QString treats a null and an empty string as equal, so null has to be compared
        // separately to tell a scenario without a closing date from one with an empty text.
        EXPECT_EQ(read->closed_at.isNull(), parsed[0].closed_at.isNull());
    }
}

// A member in any other form is left to the tolerant reader, which tidies it; the file is still
// read, to the same records as a whole parse gives.
TEST(DualPathStrictScenario, AnyOtherFormIsLeftToTheTolerantReader)
{
    // The second scenario stays in the store's form, so each changed file mixes a scenario that
    // needs the tolerant reader with one that does not.
    const std::string good = stored_text({full_scenario(), plain_scenario()});
    // Each pair is a piece of the good text and its replacement. Some replacements need tidying,
    // such as a lower-case symbol or a stray blank; others mean the same value but are spelled
    // differently, such as 101.250 for 101.25 or an escape for a plain C. The pair for `contracts`
    // includes the following `right` line so that it hits a leg and not the option lane's own
    // count.
    const std::pair<std::string, std::string> changes[] = {
        {"\"symbol\": \"BRK.B\"", "\"symbol\": \"brk.b\""},
        {"\"tracking_status\": \"closed\"", "\"tracking_status\": \"Closed\""},
        {"\"closed_at\": \"2025-02-01\"", "\"closed_at\": \" 2025-02-01\""},
        {"\"budget\": 2500.0", "\"budget\": -0.0"},
        {"\"budget\": 2500.0", "\"budget\": 2500"},
        {"\"budget\": 2500.0", "\"budget\": \"2500\""},
        {"\"move_value\": 7.5", "\"move_value\": -7.5"},
        {"\"timeframe_weeks\": 12", "\"timeframe_weeks\": 0"},
        {"\"timeframe_weeks\": 12", "\"timeframe_weeks\": 1.2e1"},
        {"\"timeframe_weeks\": 12", "\"timeframe_weeks\": 12.0"},
        {"\"horizon_days\": 0", "\"horizon_days\": -3"},
        {"\"entry_spot_price\": 101.25", "\"entry_spot_price\": 101.250"},
        {"\"entry_spot_price\": 101.25", "\"entry_spot_price\": NaN"},
        {"\"label\": \"Short Stock\"", "\"label\": \"\""},
        {"\"risk_type\": \"Defined\"", "\"risk_type\": \"  \""},
        {"\"contracts\": 3,\n            \"right\"", "\"contracts\": 0,\n            \"right\""},
        {"\"Simple\"", "\"Simple \""},
        {"\"live_snapshot\": {}", "\"live_snapshot\": []"},
        {"\"snapshot_history\": [\n", "\"snapshot_history\": [\n        7,\n"},
        {"\"position_side\": \"short\",", "\"position_side\": \"short\",\n        \"extra\": 1,"},
        {"\"scenario_id\": \"id-1\"", "\"scenario_id\": \"\""},
        {"\"company_name\": \"Caf\\u00e9", "\"company_name\": \"\\u0043af\\u00e9"},
    };
    for (const auto& [from, to] : changes) {
        std::string text = good;
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        const auto owner = std::make_shared<const std::string>(text);
        const size_t start = first_scenario(text);
        size_t pos = start;
        EXPECT_FALSE(read_strict_scenario(*owner, pos, owner).has_value()) << to;
        // A refusal leaves the position at the opening brace, so the caller can hand the same
        // scenario to the tolerant reader from its start.
        EXPECT_EQ(pos, start) << to;

        // One scenario in another form does not make the file unreadable: the layout reader still
        // returns a result with as many records as the full parse.
        const auto read = read_dual_path_file_layout(owner, *owner, QString());
        ASSERT_TRUE(read.has_value()) << to;
        std::vector<DualPathScenarioRecord> parsed = parsed_records(text);
        ASSERT_EQ(read->scenarios.size(), parsed.size()) << to;
        for (size_t i = 0; i < parsed.size(); ++i) {
            // An empty id is replaced by a generated one on each read, so the two results differ
            // there by nature; the id is copied over so that the rest can still be compared.
            if (to.find("\"scenario_id\": \"\"") != std::string::npos) {
                parsed[i].scenario_id = read->scenarios[i].scenario_id;  // each read makes a fresh one
            }
            EXPECT_EQ(record_text(read->scenarios[i]), record_text(parsed[i])) << to;
        }
    }
}

// A damaged snapshot is no scenario of the store's form, and the file is no file of its layout.
TEST(DualPathStrictScenario, DamagedSnapshotIsRefused)
{
    std::string text = stored_text({full_scenario()});
    // The first "101.5" in the text is the spot price inside the entry snapshot, since the
    // scenario's own entry price is 101.25. The result is no longer a JSON number.
    text.replace(text.find("101.5"), 5, "10x.5");
    const auto owner = std::make_shared<const std::string>(text);
    size_t pos = first_scenario(text);
    // Snapshots are left as text, yet they are still checked while being passed over; otherwise
    // the damage would show up only when someone used the snapshot.
    EXPECT_FALSE(read_strict_scenario(*owner, pos, owner).has_value());
    // Here the tolerant reader cannot help, as the text is not valid JSON, so the whole file is
    // refused and not just the one scenario.
    EXPECT_FALSE(read_dual_path_file_layout(owner, *owner, QString()).has_value());
}
