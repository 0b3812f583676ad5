/*
 * Checks the warning badges and the longer notes derived from an option row, first for single rows
 * and then for the legs of a candidate. Most single-row cases start from liquid(), whose row earns
 * no badge, and override a few fields, so a badge that appears comes from the override. Results
 * come as a pair: badges joined by commas, notes joined by line breaks.
 */
#include <gtest/gtest.h>

#include "option_chain/quality_badges.h"

using namespace option_chain;

namespace {

Json liquid(Json fields)
{
    Json r = Json{{"dte", 30}, {"bid", 1.00}, {"ask", 1.05}, {"volume", 100}, {"openInterest", 500}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        r[it.key()] = it.value();
    }
    return r;
}

}  // namespace

TEST(QualityBadges, EachBadgeByItsRule)
{
    struct Case {
        Json fields;
        const char* badges;
    };
    // The limits sit between neighbouring cases: 6.5 days is near expiration and 7 is not, volume
    // 9 is light and 10 is not. Bid 1.00 with ask 2.00 is 1.00 / 1.50, about 67 % of mid, and
    // passes; 0.50 with 1.50 is 100 %.
    const Case cases[] = {
        {Json::object(), ""},
        {{{"dte", 6.5}}, "Near Exp"},
        {{{"dte", 7}}, ""},
        {{{"dte", nullptr}}, ""},
        {{{"ask_estimated", true}}, "Est Qts"},
        {{{"ask_estimated", true}, {"bid_estimated", true}}, "Est Qts"},
        {{{"volume", 0}, {"openInterest", 0}}, "Thin"},
        {{{"volume", 0}, {"openInterest", 100}}, "Light"},
        {{{"volume", 10}, {"openInterest", 50}}, ""},
        {{{"volume", 9}, {"openInterest", 500}}, "Light"},
        {{{"bid", 1.00}, {"ask", 2.00}}, ""},
        {{{"bid", 0.50}, {"ask", 1.50}}, "Wide Spr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(row_quality_badges(liquid(c.fields)).first, c.badges) << c.fields.dump();
    }
    EXPECT_EQ(row_quality_badges(liquid({{"bid", 0.50}, {"ask", 1.50}})).second,
              "Wide spread: bid/ask spread is 100% of mid.");
}

TEST(QualityBadges, AllFourInOrderWithTheirNotes)
{
    // One estimated side is enough for the quote badge. The spread is 0.40 / 0.30 = 133.3 %, shown
    // as 133.
    const auto [badges, notes] = row_quality_badges(
        Json{{"dte", 3}, {"bid_estimated", true}, {"volume", 0}, {"openInterest", 0}, {"bid", 0.10}, {"ask", 0.50}});
    EXPECT_EQ(badges, "Near Exp, Est Qts, Thin, Wide Spr");
    EXPECT_EQ(notes, "Near expiration: less forgiving time decay and faster risk changes.\n"
                     "Estimated quotes: live bid/ask quality is weaker than normal.\n"
                     "Thin liquidity: zero volume and zero open interest.\n"
                     "Wide spread: bid/ask spread is 133% of mid.");
}

TEST(QualityBadges, SpreadNoteHasNoDecimals)
{
    // spread = (ask - bid) / mid * 100 with mid 1
    EXPECT_EQ(row_quality_badges(liquid({{"bid", 0.573}, {"ask", 1.427}})).second,
              "Wide spread: bid/ask spread is 85% of mid.");
}

TEST(QualityBadges, CandidateMergesLegs)
{
    // The raw row disagrees with the leg on purpose: the leg's own dte 3 and bid 1.00 must win
    // over 90 and 9.0, while volume and open interest come from here.
    const Json raw = {{"volume", 100}, {"openInterest", 500}, {"bid", 9.0}, {"dte", 90}};
    std::vector<CandidateLegQuality> legs(2);
    legs[0].leg_id = "L1";
    legs[1].leg_id = "L2";
    for (auto& leg : legs) {
        leg.dte = 3;
        leg.bid = 1.00;
        leg.ask = 1.05;
        leg.raw = raw;
    }
    const auto [badges, notes] = candidate_quality_badges(legs);
    EXPECT_EQ(badges, "Near Exp");
    EXPECT_EQ(notes, "L1: Near expiration: less forgiving time decay and faster risk changes.\n"
                     "L2: Near expiration: less forgiving time decay and faster risk changes.");

    // An unset dte must not read as zero days, or this leg would also be near expiration.
    CandidateLegQuality bare;
    bare.leg_id = "short put";
    bare.raw = "not a row";
    const auto [thin, thin_notes] = candidate_quality_badges({bare});
    EXPECT_EQ(thin, "Thin");
    EXPECT_EQ(thin_notes, "short put: Thin liquidity: zero volume and zero open interest.");
    EXPECT_EQ(candidate_quality_badges({}), QualityBadges());
}
