/*
 * Checks the estimated mark of one option leg: the intrinsic value at the live spot plus the part
 * of the entry premium that exceeded intrinsic value at the entry spot. One table of worked cases
 * runs twice, first with snapshots as plain Json and then with spots taken from stored snapshot
 * text, so the two ways in cannot drift apart. A fake quote client then counts lookups, to show
 * that one is made only when it is allowed and the snapshot has no live price.
 */
#include "trade/option_mark_estimate.h"

#include "base/json_io.h"
#include "base/shared_json.h"
#include "support/fake_quote_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using trade::estimate_option_leg_mark;
using trade::MarkEstimateContext;
using trade::option_intrinsic_value;

namespace {

// Strike, premium and right are Json and not typed values, so that the cases can pass null or
// numbers held as text.
Json leg(Json strike, Json entry, Json right)
{
    Json l = Json::object();
    l["side"] = "buy";
    l["strike"] = std::move(strike);
    l["entry_price"] = std::move(entry);
    l["right"] = std::move(right);
    return l;
}

// By default there is no entry snapshot and no live lookup, so the table cases depend only on the
// numbers they give.
MarkEstimateContext ctx(Json live, Json entry = nullptr, bool allow = false)
{
    return MarkEstimateContext{std::move(live), std::move(entry), allow};
}

// An expected nullopt means that no estimate can be made. That differs from 0.0, which is a real
// estimate, as in the "zero premium" case.
struct Case {
    const char* name;
    Json leg;
    MarkEstimateContext context;
    std::optional<double> expected;
};

std::vector<Case> worked_cases()
{
    // In the first case the call had 102 - 100 = 2 of intrinsic value at entry, so 3 of the 5.0
    // premium was extrinsic, and 10 + 3 = 13 now. A premium below intrinsic adds nothing: 1 - 10
    // is floored at 0, leaving 20. Without an entry spot the larger of intrinsic and premium
    // counts: 3.0 at spot 101, 10.0 at spot 110. Without a live price the premium itself is the
    // estimate, but only if right, strike and premium are usable.
    return {
        {"call carries extrinsic", leg(100, 5.0, "call"), ctx({{"spot_price", 110}}, {{"spot_price", 102}}), 13.0},
        {"put out of the money", leg(100, 4.0, "put"), ctx({{"spot_price", 105}}, {{"spot_price", 98}}), 2.0},
        {"entry below intrinsic", leg(100, 1.0, "call"), ctx({{"spot_price", 120}}, {{"spot_price", 110}}), 20.0},
        {"no live price", leg(100, 3.5, "call"), ctx(Json::object(), {{"spot_price", 90}}), 3.5},
        {"last_price used", leg(40, 1.0, "call"), ctx({{"last_price", 50}}), 10.0},
        {"spot text not a number", leg(40, 1.0, "call"), ctx({{"spot_price", "n/a"}, {"regular_market_price", 45}}),
         5.0},
        {"no entry spot, premium above intrinsic", leg(100, 3.0, "call"), ctx({{"spot_price", 101}}), 3.0},
        {"no entry spot, intrinsic above premium", leg(100, 3.0, "call"), ctx({{"spot_price", 110}}), 10.0},
        {"entry last_close", leg(100, 5.0, "call"), ctx({{"spot_price", 110}}, {{"last_close", 102}}), 13.0},
        {"right padded lower case", leg(100, 5.0, "  call "), ctx({{"spot_price", 110}}, {{"spot_price", 102}}), 13.0},
        {"strategy name", leg(100, 5.0, "straddle"), ctx(Json::object()), std::nullopt},
        {"missing right", leg(100, 5.0, nullptr), ctx(Json::object()), std::nullopt},
        {"zero premium", leg(100, 0.0, "put"), ctx(Json::object()), 0.0},
        {"negative premium", leg(100, -0.5, "put"), ctx(Json::object()), std::nullopt},
        {"missing strike", leg(nullptr, 1.0, "put"), ctx(Json::object()), std::nullopt},
        {"zero strike", leg(0.0, 1.0, "put"), ctx({{"spot_price", 10}}), 1.0},
        {"strike as text", leg("100", "5", "CALL"), ctx({{"spot_price", 110}}, {{"spot_price", 102}}), 13.0},
    };
}

TEST(OptionMarkEstimate, WorkedNumbers)
{
    for (const Case& c : worked_cases()) {
        EXPECT_EQ(estimate_option_leg_mark("AAPL", c.leg, c.context), c.expected) << c.name;
    }
}

// The prices of stored snapshots give the same estimates, and snapshots still held as their text
// are read for those prices alone.
TEST(OptionMarkEstimate, StoredSnapshotsGiveTheSameEstimates)
{
    // Writes a snapshot at depth 3 and wraps it as stored text of that same depth. The null that
    // ctx uses for a missing entry becomes an empty object, so the wrapper holds an object in both
    // cases.
    const auto held = [](const Json& value) {
        auto text = std::make_shared<const std::string>(
            base::dump_json_file_text_at(value.is_object() ? value : Json::object(), 3));
        return base::SharedJson::from_file_text(text, *text, 3);
    };
    for (const Case& c : worked_cases()) {
        const base::SharedJson live = held(c.context.live_snapshot);
        const base::SharedJson entry = held(c.context.entry_snapshot);
        EXPECT_EQ(estimate_option_leg_mark(c.leg, trade::stored_mark_estimate_spots(live, entry)), c.expected)
            << c.name;
        // This has to follow the estimate, because reading the spots is the step that could have
        // caused a full parse.
        EXPECT_FALSE(live.is_parsed()) << c.name;
        EXPECT_FALSE(entry.is_parsed()) << c.name;
    }
}

// An unknown right is worth 0.0 and is not an error. The table above accepts "  call ", so the
// estimate has to trim the right before it gets this far.
TEST(OptionMarkEstimate, IntrinsicValue)
{
    EXPECT_DOUBLE_EQ(option_intrinsic_value(90, 95, "put"), 5.0);
    EXPECT_DOUBLE_EQ(option_intrinsic_value(100, 95, "CALL"), 5.0);
    EXPECT_DOUBLE_EQ(option_intrinsic_value(100, 95, "straddle"), 0.0);
    EXPECT_DOUBLE_EQ(option_intrinsic_value(100, 95, " call"), 0.0);  // not trimmed here
}

TEST(OptionMarkEstimate, LiveLookupOnlyWhenAllowedAndNeeded)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    // The fake is the default client only while this object lives, so it must stay a named local
    // until the last estimate.
    test_support::ScopedDefaultQuoteClient scope(fake);
    fake->set_fast_quote("AAPL", test_support::make_fast_quote("AAPL", 110.0));
    const Json l = leg(100, 5.0, "call");
    const Json entry = {{"spot_price", 102}};

    EXPECT_EQ(estimate_option_leg_mark("AAPL", l, ctx(Json::object(), entry, false)), 5.0);
    EXPECT_EQ(fake->calls().size(), 0u);
    // The lookup supplies 110, giving 10 + 3 = 13. In the next call the snapshot has its own spot
    // of 104, giving 4 + 3 = 7, and the count stays at 1.
    EXPECT_EQ(estimate_option_leg_mark("AAPL", l, ctx(Json::object(), entry, true)), 13.0);
    EXPECT_EQ(fake->call_count(test_support::FakeQuoteClient::Op::FastQuote), 1);
    EXPECT_EQ(estimate_option_leg_mark("AAPL", l, ctx({{"spot_price", 104}}, entry, true)), 7.0);
    EXPECT_EQ(fake->call_count(test_support::FakeQuoteClient::Op::FastQuote), 1);
    // A failed lookup falls back to the entry premium.
    EXPECT_EQ(estimate_option_leg_mark("MSFT", l, ctx(Json::object(), entry, true)), 5.0);
}

}  // namespace
