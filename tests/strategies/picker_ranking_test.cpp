/*
 * Pins the points, verdicts, texts and order produced when strategy profiles are ranked against a
 * thesis. A score starts at 42 and gains or loses points for direction, timeframe, risk, short
 * options, volatility view, priority and market context, and is then held between 0 and 100.
 * Reasons and cautions are gathered along the way and cut to a fixed number. Most tests start from
 * one bullish 45-day thesis and change a single thing, so the difference in score is the weight of
 * that thing. Many expected numbers repeat the same weights, so changing one weight affects
 * several tests.
 */
#include "strategies/picker_ranking.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace strategies;

namespace {

// The baseline for most tests. Callers overwrite fields on the returned thesis directly, which
// bypasses normalisation, so the values they set must already be in normalised form.
StrategyPickerThesis up45(const char* short_options = "ok")
{
    return build_strategy_picker_thesis(
        {.symbol = "XYZ", .direction = "up", .horizon_days = 45, .short_options = short_options});
}

// Comparing the whole list checks order and count along with the scores.
std::vector<std::pair<QString, int>> labels_and_scores(const std::vector<StrategyPickerRecommendation>& recs)
{
    std::vector<std::pair<QString, int>> out;
    for (const StrategyPickerRecommendation& r : recs) {
        out.emplace_back(r.profile.label, r.score);
    }
    return out;
}

// The reference points into the caller's list, which must outlive it. A missing label throws,
// which fails the test at once instead of giving a default entry.
const StrategyPickerRecommendation& by_label(const std::vector<StrategyPickerRecommendation>& recs, const char* label)
{
    for (const StrategyPickerRecommendation& r : recs) {
        if (r.profile.label == label) {
            return r;
        }
    }
    throw std::runtime_error(label);
}

// Starts from the first profile, Long Call, and replaces just the window, so the rest of its score
// stays constant.
StrategyPickerProfile profile_with_window(int dmin, int dmax)
{
    StrategyPickerProfile p = strategy_picker_profiles().front();
    p.typical_dte = {dmin, dmax};
    return p;
}

}  // namespace

TEST(PickerRanking, UpThesisWithoutContext)
{
    const std::vector<StrategyPickerRecommendation> recs = rank_strategy_picker_profiles(up45());
    // 94 is 42 + 26 direction + 14 timeframe + 12 defined risk. Cash-Secured Put loses 6 for stock
    // risk in place of the 12: 76. Protective Put is 94 - 26 for missing shares: 68. Equal scores
    // follow neither catalogue order nor the alphabet of the labels, as Call Calendar before Long
    // Call shows. Six entries come back when no limit is given.
    EXPECT_EQ(labels_and_scores(recs), (std::vector<std::pair<QString, int>>{{"Call Calendar", 94},
                                                                             {"Long Call", 94},
                                                                             {"Bull Call Spread", 94},
                                                                             {"Bull Put Spread", 94},
                                                                             {"Cash-Secured Put", 76},
                                                                             {"Protective Put", 68}}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recs[i].verdict, "Recommended");
    }
    // The three reasons match the three gains: 26, 14 and 12 points.
    EXPECT_EQ(recs[0].reasons, (QStringList{"Matches the up thesis.", "Timeframe fits the usual 21-120 DTE window.",
                                            "Uses defined-risk construction."}));
    EXPECT_EQ(recs[4].verdict, "Good fit");
    EXPECT_EQ(recs[4].cautions,
              QStringList{"Risk is tied to stock/cash-secured exposure, not a pure defined-risk spread."});
    EXPECT_EQ(recs[5].verdict, "Possible");
    EXPECT_EQ(recs[5].cautions, QStringList{"Requires owning shares, and shares were not selected."});
}

TEST(PickerRanking, AvoidingShortOptions)
{
    const std::vector<StrategyPickerRecommendation> recs = rank_strategy_picker_profiles(up45("avoid"));
    // Avoiding short options costs 22 points, so 94 becomes 72. Cash-Secured Put drops to 76 - 22
    // = 54 and leaves the first six; LEAPS Call takes a place with 42 + 26 - 14 + 12 = 66.
    EXPECT_EQ(labels_and_scores(recs), (std::vector<std::pair<QString, int>>{{"Long Call", 94},
                                                                             {"Call Calendar", 72},
                                                                             {"Bull Call Spread", 72},
                                                                             {"Bull Put Spread", 72},
                                                                             {"Protective Put", 68},
                                                                             {"LEAPS Call", 66}}));
    EXPECT_EQ(recs[1].verdict, "Good fit");
    EXPECT_TRUE(recs[1].cautions.contains("Uses short options, which the user asked to avoid."));
}

TEST(PickerRanking, WholeCatalogueEndsWithLeapsPut)
{
    // Empty braces for the profiles mean the whole catalogue, and the limit has to be raised to
    // see it in full.
    const std::vector<StrategyPickerRecommendation> recs = rank_strategy_picker_profiles(up45(), {}, {.limit = 17});
    ASSERT_EQ(recs.size(), 17u);
    EXPECT_EQ(recs.back().profile.label, "LEAPS Put");
    // 42 - 18 for the wrong direction - 14 for the timeframe + 12 for defined risk = 22.
    EXPECT_EQ(recs.back().score, 22);
    EXPECT_EQ(recs.back().verdict, "Lower fit");
    EXPECT_EQ(recs.back().cautions, (QStringList{"Directional fit is weaker for a up thesis.",
                                                 "Timeframe is outside the usual 365-761 DTE window."}));
}

TEST(PickerRanking, FlatIncomeThesisHoldsScoresAt100AndKeepsFiveReasons)
{
    const StrategyPickerThesis flat = build_strategy_picker_thesis({.symbol = "XYZ",
                                                                    .direction = "flat",
                                                                    .horizon_days = 30,
                                                                    .short_options = "prefer",
                                                                    .score_priority = "income"});
    const Json ctx = {{"ma_regime", "mixed"}, {"move_30d_pct", 2.0}};
    const std::vector<StrategyPickerRecommendation> recs =
        rank_strategy_picker_profiles(flat, {}, {.limit = 17, .market_context = ctx});
    // Counts the entries that reach the upper bound. Several tie there, so the one examined below
    // is looked up by label instead of by position.
    int at_100 = 0;
    for (const StrategyPickerRecommendation& r : recs) {
        at_100 += r.score == 100 ? 1 : 0;
    }
    EXPECT_EQ(at_100, 7);
    const StrategyPickerRecommendation& csp = by_label(recs, "Cash-Secured Put");
    // 42 + 26 + 14 - 6 for stock risk + 8 for short premium + 10 for income + 4 for the balanced
    // trend + 3 for the calm move = 101.
    EXPECT_EQ(csp.score, 100);  // 101 before the hold
    // The calm 30-day move earns a sixth reason, but five are kept in the order found, so that one
    // is missing here although its points count.
    EXPECT_EQ(csp.reasons, (QStringList{"Matches the flat thesis.", "Timeframe fits the usual 14-75 DTE window.",
                                        "Uses short premium as requested.", "Matches income/credit preference.",
                                        "Underlying trend context is balanced enough for neutral structures."}));
    EXPECT_EQ(csp.cautions,
              QStringList{"Risk is tied to stock/cash-secured exposure, not a pure defined-risk spread."});
}

TEST(PickerRanking, TimeframePenalties)
{
    // The day counts at both ends belong to the window. Outside it, the figures follow 4 points
    // plus 3 for each full week off, held at 14: one day off costs 4, ten days 7, fourteen days
    // 10, and 27 days 4 + 9 = 13. At 28 days the sum would be 16, so the limit applies.
    const struct {
        std::int64_t horizon;
        int dmin, dmax;
        int score;
    } cases[] = {
        {13, 14, 120, 42 + 26 - 4 + 12},   {7, 21, 90, 42 + 26 - 10 + 12},   {130, 14, 120, 42 + 26 - 7 + 12},
        {45, 365, 761, 42 + 26 - 14 + 12}, {14, 14, 120, 42 + 26 + 14 + 12}, {120, 14, 120, 42 + 26 + 14 + 12},
        {1, 28, 90, 42 + 26 - 13 + 12},  // 27 days off
        {1, 29, 90, 42 + 26 - 14 + 12},  // 28 days off
    };
    for (const auto& c : cases) {
        StrategyPickerThesis thesis = up45();
        // Just this field changes; the thesis's minimum and maximum days stay at 45, so the
        // penalties show that horizon_days is what gets scored.
        thesis.horizon_days = c.horizon;
        const auto recs = rank_strategy_picker_profiles(thesis, {profile_with_window(c.dmin, c.dmax)});
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].score, c.score) << c.horizon << " vs " << c.dmin << "-" << c.dmax;
    }
}

TEST(PickerRanking, VerdictThresholds)
{
    // A custom up profile with a 14-120 window, scored for an up thesis with flexible risk.
    const struct {
        std::int64_t horizon;
        const char* vol_bias;
        bool short_options;
        const char* prefer;
        const char* priority;
        const char* view;
        Json ctx;
        int score;
        const char* verdict;
    } cases[] = {
        {45, "neutral", false, "ok", "balanced", "unknown", nullptr, 82, "Recommended"},  // 42+26+14
        {10,
         "short",
         true,
         "prefer",
         "risk_reward",
         "unknown",
         {{"move_30d_pct", 1.0}},
         81,
         "Good fit"},                                                                                  // 42+26-4+8+6+3
        {10, "neutral", false, "ok", "risk_reward", "unknown", nullptr, 70, "Good fit"},               // 42+26-4+6
        {7, "neutral", true, "prefer", "balanced", "unknown", nullptr, 69, "Possible"},                // 42+26-7+8
        {10, "long", false, "ok", "balanced", "high", nullptr, 58, "Possible"},                        // 42+26-4-6
        {150, "short", false, "ok", "balanced", "unknown", {{"move_30d_pct", 1.0}}, 57, "Lower fit"},  // 42+26-14+3
    };
    for (const auto& c : cases) {
        StrategyPickerProfile p = profile_with_window(14, 120);
        p.volatility_bias = c.vol_bias;
        p.uses_short_options = c.short_options;
        StrategyPickerThesis thesis = up45(c.prefer);
        // Flexible risk neither adds nor subtracts here, which removes the usual 12 points and
        // lets the rows reach the boundaries.
        thesis.risk_preference = "flexible";
        thesis.horizon_days = c.horizon;
        thesis.score_priority = c.priority;
        thesis.volatility_view = c.view;
        // The entry is copied out, because the returned list is a temporary that ends with this
        // statement.
        const auto rec = rank_strategy_picker_profiles(thesis, {p}, {.market_context = c.ctx})[0];
        EXPECT_EQ(rec.score, c.score);
        EXPECT_EQ(rec.verdict, c.verdict) << c.score;
    }
}

TEST(PickerRanking, MarketContextGroups)
{
    // Returns the whole recommendation, despite the name; callers pick the score from it. Passing
    // one profile makes it the sole entry.
    const auto long_call_score = [](const char* direction, const Json& ctx) {
        StrategyPickerThesis thesis = up45();
        thesis.direction = direction;
        return rank_strategy_picker_profiles(thesis, {strategy_picker_profiles().front()}, {.market_context = ctx})[0];
    };
    EXPECT_EQ(long_call_score("up", Json::object()).score, 94);
    // A context that is empty or not an object changes nothing.
    EXPECT_EQ(long_call_score("up", Json::array({1})).score, 94);
    // At least 6 points are gained here, but the upper bound hides the exact number. A trend
    // against the thesis costs 8: 94 - 8 = 86.
    EXPECT_EQ(long_call_score("up", {{"ma_regime", " Bullish "}}).score, 100);
    EXPECT_EQ(long_call_score("up", {{"ma_regime", "bearish"}}).score, 86);
    EXPECT_EQ(long_call_score("up", {{"ma_regime", "mixed"}}).score, 94);
    // Volatile fires no trend row; a long-premium profile gains on an active 30-day move.
    EXPECT_EQ(long_call_score("volatile", {{"move_30d_pct", 8.0}}).score, 42 - 18 + 14 + 12 + 4);
    // The size of the move counts, not its sign. A move of 5.0 is not enough for the gain, and
    // unreadable text counts as no move.
    EXPECT_EQ(long_call_score("volatile", {{"move_30d_pct", -8.0}}).score, 42 - 18 + 14 + 12 + 4);
    EXPECT_EQ(long_call_score("volatile", {{"move_30d_pct", 5.0}}).score, 42 - 18 + 14 + 12);
    EXPECT_EQ(long_call_score("volatile", {{"move_30d_pct", "junk"}}).score, 42 - 18 + 14 + 12);

    const auto short_premium = [](const Json& ctx) {
        StrategyPickerThesis thesis = up45();
        thesis.direction = "flat";
        const StrategyPickerProfile condor = strategy_picker_profiles()[11];
        return rank_strategy_picker_profiles(thesis, {condor}, {.market_context = ctx})[0];
    };
    // Iron condor, flat, 45 days in 21-60, defined: 42 + 26 + 14 + 12 = 94, then the context.
    // 101 before the hold.
    for (const double move : {3.0, -3.0}) {
        // A 30-day move alone does not establish a trend, so the trend counts as balanced (+4),
        // and a move of 3 either way is calm (+3): 94 + 7 = 101.
        const StrategyPickerRecommendation calm = short_premium({{"move_30d_pct", move}});
        EXPECT_EQ(calm.score, 100);
        EXPECT_EQ(calm.reasons.last(), "Recent movement is calm enough for premium-selling consideration.");
    }
    // The balanced trend still gives 4, but a move this large takes 5 from a premium seller.
    EXPECT_EQ(short_premium({{"move_30d_pct", 8.0}}).score, 94 + 4 - 5);
    // A directional trend costs a neutral structure 4 points, where a balanced one would add 4.
    EXPECT_EQ(short_premium({{"ma_regime", "bullish"}}).score, 94 - 4);
    EXPECT_EQ(short_premium({{"ma_regime", "bullish"}}).cautions,
              QStringList{"Underlying trend context is directional, which weakens neutral structures."});
}

TEST(PickerRanking, ThesisPreferenceGroups)
{
    // Finds the catalogue entry by code and ranks it alone, after the callback has changed the
    // baseline thesis. An unknown code throws, so a renamed code is noticed.
    const auto score = [](const char* code, auto&& adjust) {
        StrategyPickerThesis thesis = up45();
        adjust(thesis);
        for (const StrategyPickerProfile& p : strategy_picker_profiles()) {
            if (p.code == code) {
                return rank_strategy_picker_profiles(thesis, {p})[0];
            }
        }
        throw std::runtime_error(code);
    };
    // Covered call, up, 45 days: +26 +14 -6 (stock risk) -26 (no shares) = 50.
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis&) {}).score, 50);
    // Owning shares removes the 26-point loss and adds 10: 50 + 36 = 86.
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.owns_shares = true; }).score, 86);
    // Accepting stock risk turns the loss of 6 into a gain of 8: 50 + 14 = 64.
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.risk_preference = "stock_ok"; }).score, 64);
    // Covered Call gains 8 from a high volatility view and loses 6 from an expanding one. A
    // probability priority adds 8, income adds 10.
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.volatility_view = "high"; }).score, 58);
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.volatility_view = "expanding"; }).score, 44);
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.score_priority = "probability"; }).score, 58);
    EXPECT_EQ(score("COVERED_CALL", [](StrategyPickerThesis& t) { t.score_priority = "income"; }).score, 60);
    // Results of 100 show a gain of at least 6 over the baseline 94; a larger weight would pass as
    // well, because the score is held at 100. The contracting view shows the exact loss: 94 - 6 =
    // 88.
    EXPECT_EQ(score("LONG_CALL", [](StrategyPickerThesis& t) { t.volatility_view = "low"; }).score, 100);
    EXPECT_EQ(score("LONG_CALL", [](StrategyPickerThesis& t) { t.volatility_view = "contracting"; }).score, 88);
    EXPECT_EQ(score("LONG_CALL", [](StrategyPickerThesis& t) { t.score_priority = "upside"; }).score, 100);
    EXPECT_EQ(score("LONG_CALL", [](StrategyPickerThesis& t) { t.score_priority = "risk_reward"; }).score, 100);
    EXPECT_EQ(score("VERTICAL_CALL", [](StrategyPickerThesis& t) { t.score_priority = "lower_cost"; }).score, 100);
    EXPECT_EQ(score("VERTICAL_CALL", [](StrategyPickerThesis& t) { t.short_options = "prefer"; }).score, 100);

    // A credit profile outside its directions still fits a flat thesis half-way.
    StrategyPickerProfile up_credit = strategy_picker_profiles()[5];
    up_credit.directions = {"up"};
    StrategyPickerThesis flat = up45();
    flat.direction = "flat";
    const auto rec = rank_strategy_picker_profiles(flat, {up_credit})[0];
    EXPECT_EQ(rec.reasons.front(), "Can still work with a flat-to-slightly-bullish thesis.");
    // Position 7 is the bear call spread, the mirror case: narrowed to down, it gets the bearish
    // wording.
    StrategyPickerProfile down_credit = strategy_picker_profiles()[7];
    down_credit.directions = {"down"};
    EXPECT_EQ(rank_strategy_picker_profiles(flat, {down_credit})[0].reasons.front(),
              "Can still work with a flat-to-slightly-bearish thesis.");
}

TEST(PickerRanking, LimitAndCaps)
{
    // Zero, negative and explicitly empty limits all give one entry. An explicitly empty limit
    // thus differs from leaving the limit out, which gives six.
    for (const std::optional<int> limit : {std::optional<int>(0), std::optional<int>(), std::optional<int>(-3)}) {
        EXPECT_EQ(rank_strategy_picker_profiles(up45(), {}, {.limit = limit}).size(), 1u);
    }
    // A limit above the catalogue size gives the 17 entries there are.
    EXPECT_EQ(rank_strategy_picker_profiles(up45(), {}, {.limit = 100}).size(), 17u);

    // Six cautions found, four kept in the order found.
    StrategyPickerThesis thesis = up45("avoid");
    thesis.direction = "down";
    thesis.horizon_days = 400;
    thesis.volatility_view = "low";
    // Position 8 is Covered Call, and the thesis is set against it in direction, timeframe, risk,
    // short options and shares.
    const auto recs = rank_strategy_picker_profiles(
        thesis, {strategy_picker_profiles()[8]}, {.market_context = {{"ma_regime", "bullish"}, {"move_30d_pct", 9}}});
    EXPECT_EQ(
        recs[0].cautions,
        (QStringList{"Directional fit is weaker for a down thesis.", "Timeframe is outside the usual 14-75 DTE window.",
                     "Risk is tied to stock/cash-secured exposure, not a pure defined-risk spread.",
                     "Uses short options, which the user asked to avoid."}));
    // Those five alone give 42 - 18 - 14 - 6 - 22 - 26 = -44, so the score is held at 0. Cautions
    // beyond the fourth are not shown, but their points still count.
    EXPECT_EQ(recs[0].score, 0);
}

// The market-basket build ranks on pool threads: concurrent calls share only constant tables.
TEST(PickerRanking, ConcurrentCallsAgree)
{
    // Computed before any thread starts, then just read by the workers, so it needs no lock.
    const std::vector<StrategyPickerRecommendation> expected = rank_strategy_picker_profiles(up45(), {}, {.limit = 17});
    std::vector<std::thread> threads;
    // Workers count differences in an atomic, and the single expectation runs on the main thread
    // after the joins.
    std::atomic<int> mismatches{0};
    for (int i = 0; i < 8; ++i) {
        // Captures by reference, so the threads have to be joined before these locals go out of
        // scope. Eight threads with 50 rounds make 400 rankings.
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                const auto recs = rank_strategy_picker_profiles(up45(), {}, {.limit = 17});
                for (size_t k = 0; k < recs.size(); ++k) {
                    // Comparing the key at each position also catches entries with equal scores
                    // that changed places.
                    if (recs[k].profile.key != expected[k].profile.key || recs[k].score != expected[k].score) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}
