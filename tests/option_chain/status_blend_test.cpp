/*
 * Checks how the session's market data status is merged with a quality score sampled from the
 * chain. The session is turned into a base score, blended as 45 % base and 55 % sample, rounded,
 * and then limited by caps for certain sessions and sample levels. The final number picks the
 * quality text and level. A missing sample or a bad session skips all of this and returns the
 * status as it was.
 */
#include <gtest/gtest.h>

#include "option_chain/status_blend.h"

using namespace option_chain;

namespace {

ChainQualitySample sample(int score, const char* level)
{
    ChainQualitySample s;
    s.score = score;
    s.level = level;
    s.detail = "Sample detail.";
    return s;
}

// A good level has base 86 and a warn level 58. POPULATING and WEEKEND use their own bases, 50 and
// 70.
const MarketDataStatus OPEN{"Market Open", "Very Good", "good", "Open."};
const MarketDataStatus POPULATING{"Market Open", "Populating", "warn", "First minutes."};
const MarketDataStatus PRE{"Pre-Market", "OK", "warn", "Pre."};
const MarketDataStatus WEEKEND{"Weekend (Market Closed)", "Good (Last Close)", "ok", "Weekend."};

}  // namespace

TEST(StatusBlend, NoSampleOrBadSessionComesBackUnchanged)
{
    EXPECT_EQ(blend_market_data_status(OPEN, std::nullopt), OPEN);
    // The level is matched after trimming and ignoring case, and even a sample of 95 cannot lift a
    // bad session.
    const MarketDataStatus bad{"Market Closed", "Poor", "  BaD ", "Gap."};
    EXPECT_EQ(blend_market_data_status(bad, sample(95, "good")), bad);
}

TEST(StatusBlend, Table)
{
    struct Case {
        MarketDataStatus base;
        int score;
        const char* level;
        const char* quality;
        const char* out_level;
    };
    // The comments give the blended score, its rounding and the cap. For PRE, 58 * 0.45 + 95 *
    // 0.55 = 78.35, and the cap of 71 turns Good into OK. Session caps match the start of the
    // text: the suffix after "After Hours" does no harm, but a leading space avoids the cap. An
    // empty or unknown level counts as 58, like warn.
    const Case cases[] = {
        {OPEN, 86, "good", "Very Good", "good"},                                  // 86
        {OPEN, 84, "good", "Very Good", "good"},                                  // 84.9 → 85
        {OPEN, 83, "good", "Good", "good"},                                       // 84.35 → 84
        {PRE, 95, "good", "OK", "ok"},                                            // 78.35 → 78, cap 71
        {POPULATING, 95, "good", "OK", "ok"},                                     // base 50: 74.75 → 75, cap 60
        {{"Market Open", "populating", "warn", ""}, 95, "good", "Good", "good"},  // no case-sensitive cap
        {WEEKEND, 95, "good", "Good", "good"},                                    // base 70: 83.75 → 84, cap 75
        {WEEKEND, 60, "ok", "OK", "ok"},                                          // 64.5 → 64
        {OPEN, 95, "bad", "Poor", "bad"},                                         // cap 41
        {OPEN, 95, "warn", "Mixed", "warn"},                                      // cap 57
        {{"Market Open", "Very Good", "warn", ""}, 20, "warn", "Poor", "bad"},    // 37.1 → 37
        {{" Pre-Market", "OK", "warn", ""}, 95, "good", "Good", "good"},          // no cap: 78
        {{"After Hours (Early Close Day)", "OK", "warn", ""}, 95, "good", "OK", "ok"},
        {{"Market Closed", "OK", "ok", ""}, 95, "good", "Good", "good"},     // 72*.45+95*.55 = 84.65 → 85, cap 75
        {{"Market Open", "Very Good", "", ""}, 86, "good", "Good", "good"},  // base 58: 73.4 → 73
        {{"Market Open", "Very Good", "odd", ""}, 86, "good", "Good", "good"},
    };
    for (const Case& c : cases) {
        const auto out = blend_market_data_status(c.base, sample(c.score, c.level));
        EXPECT_EQ(out.quality, c.quality) << c.base.session.toStdString() << " " << c.score;
        EXPECT_EQ(out.level, c.out_level) << c.base.session.toStdString() << " " << c.score;
        EXPECT_EQ(out.session, c.base.session);
    }
}

TEST(StatusBlend, DetailJoinsBothTexts)
{
    EXPECT_EQ(blend_market_data_status(OPEN, sample(80, "good")).detail, "Open. Sample check: Sample detail.");
}
