/*
 * Checks how the snapshot stored with an entry is put together from a symbol lookup, the chart
 * panel's values and the market flag. The groups are laid over one another in a set order, so both
 * the winning value and the position of each key matter. The helpers supply inputs that disagree
 * with each other on purpose. Later tests take parts away: a failed lookup, no lookup at all, and
 * a flag that is unavailable, sparse or empty.
 */
#include "kestrava/entry/entry_snapshot.h"

#include <gtest/gtest.h>

using kestrava::SymbolLookupResult;

namespace {

// Returns the keys in the order the object iterates them. Comparing two objects would not make a
// wrong order plain to see, while a list of keys does.
std::vector<std::string> keys_of(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

SymbolLookupResult lookup()
{
    SymbolLookupResult result;
    result.symbol = QStringLiteral("AAPL");
    result.company_name = QStringLiteral("Apple Inc.");
    result.spot_price = 190.5;
    result.previous_close = 188.0;
    // This inner snapshot contradicts the fields set above, with "Old name" against "Apple Inc."
    // and 1.0 against 190.5, so a test can tell which source won.
    result.entry_snapshot = {{"symbol", "AAPL"},           {"as_of", "2026-03-02"},
                             {"last_close", 188.0},        {"earnings_date", "2026-04-30"},
                             {"company_name", "Old name"}, {"spot_price", 1.0}};
    return result;
}

// The "snapshots" entry has no market_flag_ key of its own in the result. It is kept only inside
// the full copy under "market_flag".
Json available_flag()
{
    return {{"available", true},      {"regime", "Risk-On"},        {"composite_score", 72}, {"trend_score", 80},
            {"volatility_score", 60}, {"shock_score", 55},          {"breadth_score", 70},   {"advisory", "Lean in."},
            {"as_of", "2026-03-02"},  {"snapshots", Json::object()}};
}

}  // namespace

TEST(EntrySnapshot, GroupsInOrderWithThePanelOverTheLookupAndTheResultFieldsLast)
{
    // last_close is also in the lookup, as 188.0, so the 189.25 here shows that the panel wins.
    // ma20 is new and is therefore appended.
    const Json chart = {{"symbol", "AAPL"}, {"last_close", 189.25}, {"ma20", 185.0}};
    const Json snap = kestrava::compose_entry_snapshot(QStringLiteral("AAPL"), lookup(), chart, available_flag());
    // A key that is overwritten keeps its first position: last_close stays third although its
    // value comes from the panel, and company_name stays ahead of ma20. Of the result's own fields
    // only previous_close is new, so it alone follows ma20.
    const std::vector<std::string> expected = {"symbol",
                                               "as_of",
                                               "last_close",
                                               "earnings_date",
                                               "company_name",
                                               "spot_price",
                                               "ma20",
                                               "previous_close",
                                               "market_flag",
                                               "market_flag_regime",
                                               "market_flag_composite_score",
                                               "market_flag_trend_score",
                                               "market_flag_volatility_score",
                                               "market_flag_shock_score",
                                               "market_flag_breadth_score",
                                               "market_flag_advisory",
                                               "market_flag_as_of"};
    EXPECT_EQ(keys_of(snap), expected);
    EXPECT_EQ(snap["last_close"], 189.25);
    EXPECT_EQ(snap["company_name"], "Apple Inc.");
    EXPECT_EQ(snap["spot_price"], 190.5);
    EXPECT_EQ(snap["market_flag"], available_flag());
    EXPECT_EQ(snap["market_flag_composite_score"], 72);
    EXPECT_EQ(snap["market_flag_regime"], "Risk-On");
}

// A failed lookup still writes its three result fields, with an empty name and null prices, so
// later readers find the keys. An unavailable flag is stored whole but adds no market_flag_
// fields.
TEST(EntrySnapshot, FailedLookupEmptyNameAndUnavailableFlag)
{
    SymbolLookupResult failed;
    failed.symbol = QStringLiteral("ZZZZ");
    failed.error_text = QStringLiteral("Could not load market data for ZZZZ.");
    const Json flag = {{"available", false}, {"error_text", "Market flag has not loaded yet."}};
    const Json snap = kestrava::compose_entry_snapshot(QStringLiteral("ZZZZ"), failed, Json::object(), flag);
    // There is no "symbol" key: it comes from the lookup's inner snapshot, which is empty here,
    // and not from the symbol argument.
    const Json expected = {
        {"company_name", ""}, {"spot_price", nullptr}, {"previous_close", nullptr}, {"market_flag", flag}};
    EXPECT_EQ(snap, expected);
    EXPECT_FALSE(snap.contains("error_text"));
}

TEST(EntrySnapshot, ReducedFormAndFlagErrorForms)
{
    // Without any lookup the result is the symbol alone, and even an available flag is left out.
    // This differs from a failed lookup, which is a result with an error in it.
    EXPECT_EQ(kestrava::compose_entry_snapshot(QStringLiteral("AAPL"), std::nullopt, Json::object(), available_flag()),
              (Json{{"symbol", "AAPL"}}));
    // An empty message is replaced by a general one, so the form has a text to show. A given
    // message is passed on as it is.
    EXPECT_EQ(kestrava::market_flag_error_form(QString()),
              (Json{{"available", false}, {"error_text", "Market flag unavailable."}}));
    EXPECT_EQ(kestrava::market_flag_error_form(QStringLiteral("timed out"))["error_text"], "timed out");

    // missing texts give "", a missing score gives null; an empty payload is stored as {}
    const Json sparse = {{"available", true}, {"trend_score", 40}};
    const Json snap = kestrava::compose_entry_snapshot(QStringLiteral("AAPL"), lookup(), Json::object(), sparse);
    EXPECT_EQ(snap["market_flag_regime"], "");
    EXPECT_EQ(snap["market_flag_advisory"], "");
    EXPECT_EQ(snap["market_flag_as_of"], "");
    EXPECT_TRUE(snap["market_flag_composite_score"].is_null());
    EXPECT_EQ(snap["market_flag_trend_score"], 40);
    // A default-made Json is null, but it is stored as an empty object, so "market_flag" is an
    // object here too.
    EXPECT_EQ(kestrava::compose_entry_snapshot(QStringLiteral("AAPL"), lookup(), Json::object(), Json())["market_flag"],
              Json::object());
}
