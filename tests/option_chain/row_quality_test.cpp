/*
 * Checks the per-row building blocks that pruning rests on: the spread in percent of mid, the
 * quality verdict with its penalty score, and the bucket key that decides which rows compete. The
 * verdict tests take good_row(), change some fields through with() and compare flags and score.
 * Other tests feed text, null, infinite and huge values, since rows may carry loosely typed fields
 * and a bad one must give a defined result instead of an overflow. Typed rows must agree with
 * their mapping form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/values.h"
#include "option_chain/row_quality.h"

using namespace option_chain;

namespace {

// A liquid, fully quoted row to vary from.
Json good_row()
{
    return Json{{"type", "C"},
                {"expiration", "2026-03-20"},
                {"strike", 100.0},
                {"dte", 30},
                {"bid", 1.00},
                {"ask", 1.10},
                {"volume", 10},
                {"openInterest", 100},
                {"bid_estimated", false},
                {"ask_estimated", false},
                {"iv_estimated", false}};
}

// A null under a key with a leading '-' removes the field: "-bid" erases "bid". A null under a
// plain key is stored as null, so a missing field and a null field can be tested apart. A key with
// a null value must not be empty, because its first character is read.
Json with(Json row, const Json& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().is_null() && it.key().front() == '-') {
            row.erase(it.key().substr(1));
        } else {
            row[it.key()] = it.value();
        }
    }
    return row;
}

}  // namespace

TEST(RowQuality, SpreadPercentOfMid)
{
    EXPECT_NEAR(*spread_pct(Json{{"bid", 1.00}, {"ask", 1.20}}), 0.20 / 1.10 * 100, 1e-12);
    // There is no percentage when the mid is zero, the quote is crossed or a side is missing. A
    // zero bid under a positive ask still counts: 0.05 / 0.025 gives 200 %.
    EXPECT_FALSE(spread_pct(Json{{"bid", 0}, {"ask", 0}}));
    EXPECT_FALSE(spread_pct(Json{{"bid", 1.2}, {"ask", 1.0}}));
    EXPECT_FALSE(spread_pct(Json{{"bid", 1.0}}));
    EXPECT_DOUBLE_EQ(*spread_pct(Json{{"bid", 0}, {"ask", 0.05}}), 200.0);
    EXPECT_DOUBLE_EQ(*spread_pct(Json{{"bid", "1.0"}, {"ask", " 1.5 "}}), 40.0);
}

TEST(RowQuality, VerdictTable)
{
    struct Case {
        const char* name;
        Json changes;
        bool hard_reject, viable_peer, weak;
        double score;
    };
    // The score adds up separate penalties: 3.0 for two estimated sides or 1.25 for one, 2.25 for
    // no liquidity, 2.0 for an extreme or 1.0 for a wide spread, and 0.25 for estimated
    // volatility. "everything wrong" is 3.0 + 2.25 + 2.0 + 0.25 = 7.5. The flags are not
    // exclusive: a negative bid is both rejected and weak, and a row without a bid has no flag
    // set.
    const Case cases[] = {
        {"liquid two-sided quote", Json::object(), false, true, false, 0.0},
        {"spread 200 %", {{"bid", 0}, {"ask", 0.05}}, false, false, true, 2.0},
        // bid 1, ask 3: spread exactly 100 % is wide, not extreme
        {"wide spread", {{"bid", 1.0}, {"ask", 3.0}}, false, true, false, 1.0},
        // bid 0.25, ask 1.75: spread exactly 150 %
        {"extreme spread at the bound", {{"bid", 0.25}, {"ask", 1.75}}, false, false, true, 2.0},
        {"strike zero", {{"strike", 0}}, true, false, false, 0.0},
        {"strike negative", {{"strike", -5}}, true, false, false, 0.0},
        {"no strike", {{"-strike", nullptr}}, false, true, false, 0.0},
        {"dte zero", {{"dte", 0}}, false, true, false, 0.0},
        {"dte negative", {{"dte", -1}}, true, false, false, 0.0},
        {"negative bid (spread 240 %)", {{"bid", -0.1}}, true, false, true, 2.0},
        {"crossed quote", {{"bid", 1.2}, {"ask", 1.0}}, true, false, false, 0.0},
        {"no liquidity", {{"volume", 0}, {"openInterest", 0}}, false, false, true, 2.25},
        {"open interest only", {{"volume", 0}, {"openInterest", 1}}, false, true, false, 0.0},
        {"negative counts", {{"volume", -3}, {"openInterest", -1}}, false, false, true, 2.25},
        {"volume as text", {{"volume", "12.7"}, {"openInterest", 0}}, false, true, false, 0.0},
        {"both sides estimated", {{"bid_estimated", true}, {"ask_estimated", true}}, false, false, true, 3.0},
        {"one side estimated", {{"ask_estimated", 1}}, false, true, false, 1.25},
        {"estimated volatility", {{"iv_estimated", "yes"}}, false, true, false, 0.25},
        {"no bid", {{"-bid", nullptr}}, false, false, false, 0.0},
        {"everything wrong",
         {{"bid_estimated", true},
          {"ask_estimated", true},
          {"volume", 0},
          {"openInterest", 0},
          {"bid", 0},
          {"ask", 0.05},
          {"iv_estimated", true}},
         false,
         false,
         true,
         7.5},
        // An infinite strike is an impossible price, and must not break the bucket maths.
        {"infinite strike", {{"strike", "inf"}}, true, false, false, 0.0},
    };
    for (const Case& c : cases) {
        const RowQuality q = classify_option_row_quality(with(good_row(), c.changes));
        EXPECT_EQ(q.hard_reject, c.hard_reject) << c.name;
        EXPECT_EQ(q.viable_peer, c.viable_peer) << c.name;
        EXPECT_EQ(q.weak, c.weak) << c.name;
        // Exact comparison works because the penalties are multiples of a quarter, which a double
        // holds without rounding.
        EXPECT_EQ(q.score, c.score) << c.name;
    }
}

TEST(RowQuality, SpreadBoundsAtEightyAndOneFifty)
{
    // bid 1, ask 1 + x with (x / (1 + x/2)) * 100 = 80 → x = 4/3; exactly 150 → x = 6.
    const RowQuality wide = classify_option_row_quality(with(good_row(), {{"bid", 0.6}, {"ask", 1.4}}));
    EXPECT_DOUBLE_EQ(*spread_pct(Json{{"bid", 0.6}, {"ask", 1.4}}), 80.0);
    // The lower bound is inclusive: 0.8 / 1.0 is exactly 80 % and already costs the wide penalty,
    // yet the row can still serve as a viable peer.
    EXPECT_EQ(wide.score, 1.0);
    EXPECT_TRUE(wide.viable_peer);
    EXPECT_FALSE(wide.weak);
}

TEST(RowQuality, MoneynessBuckets)
{
    // Strike / 5 is rounded half to even: 12.5 gives 2.5 and goes down to 2, 17.5 gives 3.5 and
    // goes up to 4, 22.5 gives 4.5 and goes down to 4. Rounding halves upward would move 12.5,
    // 22.5 and 2.5 into other buckets.
    const std::pair<double, std::int64_t> without_spot[] = {{12.5, 2}, {17.5, 4},   {22.5, 4},   {7.5, 2},
                                                            {2.5, 0},  {100.0, 20}, {102.0, 20}, {107.5, 22}};
    for (const auto& [strike, bucket] : without_spot) {
        EXPECT_EQ(moneyness_bucket(Json{{"strike", strike}}), bucket) << strike;
        // A zero or null spot counts as no spot, so nothing is divided by it.
        EXPECT_EQ(moneyness_bucket(Json{{"strike", strike}, {"_spot", 0}}), bucket) << strike;
        EXPECT_EQ(moneyness_bucket(Json{{"strike", strike}, {"_spot", nullptr}}), bucket) << strike;
    }
    // With a spot the bucket measures distance from it, with the sign giving the side; strike / 5
    // would have given 21 here.
    EXPECT_EQ(moneyness_bucket(Json{{"strike", 105.0}, {"_spot", 100.0}}), 2);
    EXPECT_EQ(moneyness_bucket(Json{{"strike", 95.0}, {"_spot", 100.0}}), -2);
    EXPECT_EQ(moneyness_bucket(Json::object()), 0);
    // Infinite and huge strikes saturate instead of overflowing.
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(moneyness_bucket(Json{{"strike", "inf"}}), max);
    EXPECT_EQ(moneyness_bucket(Json{{"strike", "-inf"}}), min);
    EXPECT_EQ(moneyness_bucket(Json{{"strike", 1e300}}), max);
    // The quotient itself overflows a double to infinity here, so the limit has to be applied
    // after the division.
    EXPECT_EQ(moneyness_bucket(Json{{"strike", 1e300}, {"_spot", 1e-300}}), max);
    // Infinity over infinity is not a number and has no side to saturate to, so it falls back to
    // 0.
    EXPECT_EQ(moneyness_bucket(Json{{"strike", "inf"}, {"_spot", "inf"}}), 0);
}

TEST(RowQuality, DominanceBucketTexts)
{
    // The type wins over the right when both are filled. Texts are trimmed, and symbol and right
    // are also put in upper case.
    const auto a = dominance_bucket(Json{
        {"type", "p "}, {"right", "call"}, {"underlying", " abc "}, {"expiration", " 2026-03-20 "}, {"strike", 100.0}});
    EXPECT_EQ(a.symbol, "ABC");
    EXPECT_EQ(a.right, "P");
    EXPECT_EQ(a.expiration, "2026-03-20");
    EXPECT_EQ(a.moneyness, 20);
    // A blank type falls through to the right, which is not shortened: "PUT" and "P" are different
    // keys.
    const auto b = dominance_bucket(Json{{"type", ""}, {"right", "put"}});
    EXPECT_EQ(b.symbol, "");
    EXPECT_EQ(b.right, "PUT");
    // The loader's typed rows give the same key as their mapping.
    OptionChainRow row;
    row.type = "C";
    row.expiration = "2026-03-20";
    row.strike = 102.5;
    EXPECT_EQ(dominance_bucket(row), dominance_bucket(row.to_dict()));
    EXPECT_EQ(classify_option_row_quality(row), classify_option_row_quality(row.to_dict()));
}

TEST(RowQuality, LooseReaders)
{
    // Not-a-number is refused both as text and as a number, while infinity passes through; callers
    // have to deal with it themselves.
    EXPECT_FALSE(base::safe_float(Json("nan")));
    EXPECT_FALSE(base::safe_float(Json(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(base::safe_float(Json(" 2.5 ")), 2.5);
    EXPECT_FALSE(base::safe_float(Json("1,5")));
    EXPECT_TRUE(std::isinf(*base::safe_float(Json("inf"))));
    EXPECT_EQ(base::safe_float(Json(true)), 1.0);
    EXPECT_EQ(row_int(Json()), 0);
    // Fractions are cut toward zero, not rounded down. Null and infinity become 0, but a finite
    // value that is too large saturates.
    EXPECT_EQ(row_int(Json(2.9)), 2);
    EXPECT_EQ(row_int(Json(-2.9)), -2);
    EXPECT_EQ(row_int(Json("inf")), 0);
    EXPECT_EQ(row_int(Json(1e30)), std::numeric_limits<std::int64_t>::max());
}
