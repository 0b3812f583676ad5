/*
 * Pins down the pure steps that turn a thesis into numbers: profile lookup with a strategy
 * override, the target window counted from a base date, the move as a percentage, and tolerant
 * readers for loosely typed option rows. Text input is expected to be trimmed and case-folded, and
 * unusable input ends in a default or an empty optional, not an exception. Only the New York date
 * test touches shared state, the UTC clock, which it resets itself.
 */
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_thesis.h"
#include "trade/trade_models.h"

#include "base/json_io.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrava;
using namespace kestrava::dual_path;

TEST(DualPathThesis, ConvictionProfilesAndOverride)
{
    QStringList keys;
    for (const auto& [label, key] : conviction_profile_choices()) {
        keys << key;
    }
    EXPECT_EQ(keys, QStringList({"aggressive", "directional", "balanced", "conservative"}));
    EXPECT_EQ(conviction_profile_for(" Aggressive ").strategy_mode, "long_option");
    // Blank and unknown keys fall back to the balanced profile, so callers get a usable profile
    // for them.
    for (const char* key : {"", "  ", "unknown"}) {
        EXPECT_EQ(conviction_profile_for(key).key, "balanced") << key;
    }
    const DualPathConvictionProfile balanced = conviction_profile_for("balanced");
    // The override is trimmed and lower-cased, then replaces the strategy mode; key, label and
    // copy stay those of the balanced profile.
    const DualPathConvictionProfile overridden = effective_profile(balanced, "LONG_OPTION ");
    EXPECT_EQ(overridden.strategy_mode, "long_option");
    EXPECT_EQ(overridden.key, "balanced");
    EXPECT_EQ(overridden.label, balanced.label);
    EXPECT_EQ(overridden.copy, balanced.copy);
    EXPECT_EQ(overridden.score_priority, "lower_cost");
    for (const char* same : {"debit_spread", "spread", ""}) {
        EXPECT_EQ(effective_profile(balanced, same).strategy_mode, "debit_spread") << same;
    }
    EXPECT_EQ(conviction_profile_for("balanced").strategy_mode, "debit_spread");  // the table is untouched
}

TEST(DualPathThesis, TargetWindowFromAWednesday)
{
    struct Case {
        const char* mode;
        int weeks;
        const char* target;
        const char* label;
        const char* normal_mode;
        int horizon;
        int week_count;
    };
    const QDate wednesday(2025, 1, 8);
    // From Wednesday the 8th, Friday the 10th is 2 days off and the next Friday 9. The two Friday
    // modes ignore the weeks argument and report 1 and 2 weeks. In "weeks" mode a count below 1 is
    // raised to 1, so -4 gives 7 days. An unknown or empty mode becomes "end_of_week".
    const Case cases[] = {
        {"end_of_week", 2, "2025-01-10", "End of week (2025-01-10)", "end_of_week", 2, 1},
        {" END_OF_NEXT_WEEK", 2, "2025-01-17", "End of next week (2025-01-17)", "end_of_next_week", 9, 2},
        {"weeks", 3, "2025-01-29", "3 weeks (2025-01-29)", "weeks", 21, 3},
        {"weeks", 1, "2025-01-15", "1 week (2025-01-15)", "weeks", 7, 1},
        {"weeks", 0, "2025-01-15", "1 week (2025-01-15)", "weeks", 7, 1},
        {"weeks", -4, "2025-01-15", "1 week (2025-01-15)", "weeks", 7, 1},
        {"fortnight", 3, "2025-01-10", "End of week (2025-01-10)", "end_of_week", 2, 1},
        {"", 3, "2025-01-10", "End of week (2025-01-10)", "end_of_week", 2, 1},
    };
    for (const Case& c : cases) {
        const DualPathTimeWindow w = resolve_dual_path_window(c.mode, c.weeks, wednesday);
        EXPECT_EQ(w.target_date, c.target) << c.mode << c.weeks;
        EXPECT_EQ(w.label, c.label) << c.mode << c.weeks;
        EXPECT_EQ(w.mode, c.normal_mode) << c.mode;
        EXPECT_EQ(w.horizon_days, c.horizon) << c.mode << c.weeks;
        EXPECT_EQ(w.weeks, c.week_count) << c.mode << c.weeks;
    }
    // On a Friday the target is that same day, yet the horizon is 1 and not 0.
    const DualPathTimeWindow friday = resolve_dual_path_window("end_of_week", 2, QDate(2025, 1, 10));
    EXPECT_EQ(friday.target_date, "2025-01-10");
    EXPECT_EQ(friday.horizon_days, 1);
    // Saturday, Sunday and Monday all roll forward to the same coming Friday.
    EXPECT_EQ(next_friday(QDate(2025, 1, 11)), QDate(2025, 1, 17));
    EXPECT_EQ(next_friday(QDate(2025, 1, 12)), QDate(2025, 1, 17));
    EXPECT_EQ(next_friday(QDate(2025, 1, 13)), QDate(2025, 1, 17));
}

TEST(DualPathThesis, WindowBaseIsTheNewYorkDate)
{
    // 01:30 on Thursday in UTC is still Wednesday evening in New York.
    trade::set_utc_clock([] { return QDateTime(QDate(2025, 1, 9), QTime(1, 30), Qt::UTC); });
    // With no base date given, the window starts on Wednesday the 8th and ends on the 15th; the
    // UTC date would give the 16th.
    const DualPathTimeWindow w = resolve_dual_path_window("weeks", 1);
    // The clock override outlives the test body, so it has to be taken back for the tests that
    // follow.
    trade::set_utc_clock({});
    EXPECT_EQ(w.target_date, "2025-01-15");
}

TEST(DualPathThesis, MovePercent)
{
    // 5 dollars on a spot of 200 is 2.5 percent. A dollar move needs a nonzero spot; other units,
    // even "shares", are taken as a percentage and need none.
    EXPECT_EQ(move_pct(5, "usd", 200.0), 2.5);
    EXPECT_FALSE(move_pct(5, "USD ", std::nullopt).has_value());
    EXPECT_FALSE(move_pct(5, "usd", 0.0).has_value());
    EXPECT_EQ(move_pct(5, "pct", std::nullopt), 5.0);
    EXPECT_EQ(move_pct(5, "shares", 100.0), 5.0);
    EXPECT_FALSE(move_pct(0, "pct", 100.0).has_value());
    EXPECT_FALSE(move_pct(-3, "pct", 100.0).has_value());
}

TEST(DualPathRows, SafeNumbers)
{
    EXPECT_FALSE(safe_float(Json()).has_value());
    EXPECT_FALSE(safe_float(Json("")).has_value());
    EXPECT_FALSE(safe_float(Json("abc")).has_value());
    EXPECT_EQ(safe_float(Json(" 2.5 ")), 2.5);
    EXPECT_EQ(safe_float(Json(0)), 0.0);
    EXPECT_FALSE(safe_float(Json("nan")).has_value());
    // Infinity passes as a float while "nan" does not; safe_int then turns both into the caller's
    // default.
    EXPECT_TRUE(std::isinf(*safe_float(Json("inf"))));
    EXPECT_EQ(safe_float(Json(true)), 1.0);
    EXPECT_FALSE(safe_float(Json::array({1})).has_value());

    EXPECT_EQ(safe_int(Json("3.9"), 0), 3);
    // Fractions are cut toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(safe_int(Json(-2.7), 0), -2);
    EXPECT_EQ(safe_int(Json(), 5), 5);
    EXPECT_EQ(safe_int(Json("nan"), 7), 7);
    EXPECT_EQ(safe_int(Json("inf"), 7), 7);
    EXPECT_EQ(safe_int(Json(true), 0), 1);
}

TEST(DualPathRows, RowReaders)
{
    const auto row = [](const char* text) { return base::parse_json_text(text); };
    EXPECT_EQ(option_right(row(R"({"type": "c"})")), "CALL");
    EXPECT_EQ(option_right(row(R"({"right": "Put", "type": "C"})")), "PUT");
    // "right" wins over "type", but an empty "right" counts as absent.
    EXPECT_EQ(option_right(row(R"({"right": "", "type": "P"})")), "PUT");
    EXPECT_EQ(option_right(row(R"({})")), "");
    EXPECT_EQ(option_right(row(R"({"type": "x"})")), "X");

    EXPECT_EQ(row_mid(row(R"({"mid": 1.2, "bid": 1, "ask": 2})")), 1.2);
    // A mid of 0 counts as no quote, so the middle of bid and ask is used: (1 + 2) / 2 = 1.5.
    EXPECT_EQ(row_mid(row(R"({"mid": 0, "bid": 1, "ask": 2})")), 1.5);
    EXPECT_FALSE(row_mid(row(R"({"bid": 1})")).has_value());
    // The average here is (-3 + 1) / 2 = -1, which is raised to 0.
    EXPECT_EQ(row_mid(row(R"({"bid": -3, "ask": 1})")), 0.0);
    EXPECT_EQ(row_mid(row(R"({"mid": "x", "bid": "1", "ask": "2"})")), 1.5);

    // 0.2 over the mid of 1.1 is 18.18 percent; a bid above the ask keeps its negative sign.
    EXPECT_NEAR(*row_spread_pct(row(R"({"bid": 1.0, "ask": 1.2})")), 18.1818, 1e-3);
    EXPECT_NEAR(*row_spread_pct(row(R"({"bid": 1.2, "ask": 1.0})")), -18.1818, 1e-3);
    EXPECT_FALSE(row_spread_pct(row(R"({"bid": 0, "ask": 0})")).has_value());
    // A stored mid is the divisor even when it lies outside bid and ask: 0.2 / 2.0 is about 10
    // percent.
    EXPECT_EQ(row_spread_pct(row(R"({"mid": 2.0, "bid": 1.0, "ask": 1.2})")), (1.2 - 1.0) / 2.0 * 100.0);
}
