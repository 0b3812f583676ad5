/*
 * Pins the catalogue of strategy profiles and the step that turns loose user input into a
 * normalised thesis. Inputs may be text, numbers or null; the thesis that comes out has a settled
 * direction, an ordered day range, an ordered non-negative move range and choices drawn from fixed
 * words. The ranking code takes that thesis together with the catalogue, so a change in either
 * shows up in the scores as well.
 */
#include "strategies/picker_profiles.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace strategies;

namespace {

// Lets tests name just the fields they care about, while the rest keep their defaults. Designated
// initialisers must follow the order in which the members are declared.
StrategyPickerThesis build(StrategyPickerInputs in)
{
    return build_strategy_picker_thesis(in);
}

}  // namespace

TEST(PickerProfiles, SeventeenProfilesInCatalogueOrder)
{
    const std::vector<StrategyPickerProfile> profiles = strategy_picker_profiles();
    // Stops the test on a wrong count, because the checks below index into the list.
    ASSERT_EQ(profiles.size(), 17u);
    EXPECT_EQ(profiles.front().label, "Long Call");
    EXPECT_EQ(profiles.back().label, "Put Calendar");
    QStringList keys;
    for (const StrategyPickerProfile& p : profiles) {
        keys << p.key;
        EXPECT_GE(p.pros.size(), 2) << p.key.toStdString();
        EXPECT_GE(p.cons.size(), 2) << p.key.toStdString();
        // Two booleans are compared, so the rule holds both ways: the codes listed here must not
        // be pairs, and any other code must be one.
        EXPECT_EQ(p.contract_style == "pair", !p.code.contains("LONG_") && !p.code.contains("LEAPS_") &&
                                                  p.code != "COVERED_CALL" && p.code != "CASH_SECURED_PUT" &&
                                                  p.code != "PROTECTIVE_PUT")
            << p.code.toStdString();
    }
    // The order is part of the contract: the ranking tests pick profiles by position, for example
    // 5 for bull_put_spread and 11 for iron_condor.
    EXPECT_EQ(keys, (QStringList{"long_call", "leaps_call", "long_put", "leaps_put", "vertical_call", "bull_put_spread",
                                 "vertical_put", "bear_call_spread", "covered_call", "cash_secured_put",
                                 "protective_put", "iron_condor", "iron_butterfly", "long_straddle", "long_strangle",
                                 "calendar_call", "calendar_put"}));
    EXPECT_EQ(profiles[1].typical_dte, std::make_pair(365, 761));
    EXPECT_EQ(profiles[10].directions, (QStringList{"up", "down"}));
    EXPECT_EQ(profiles[10].reward_type, "stock_with_floor");
    EXPECT_EQ(profiles[9].pros,
              (QStringList{"Collects credit while targeting a lower entry", "Works with bullish-to-neutral thesis"}));

    // Callers get their own list; removing an entry from it must not shrink the catalogue for the
    // next caller.
    std::vector<StrategyPickerProfile> changed = strategy_picker_profiles();
    changed.pop_back();
    EXPECT_EQ(strategy_picker_profiles().size(), 17u);
}

// The direction field is tried first, ignoring case, outer blanks and the hyphen in "range-bound".
// If it says nothing useful, as with "unknown", the free text is searched for hints. When neither
// helps, as with "auto" and "no view", the result is up.
TEST(PickerProfiles, DirectionFromWordOrText)
{
    const struct {
        Json direction;
        const char* text;
        const char* expected;
    } cases[] = {
        {"Bullish ", "", "up"},
        {"range-bound", "", "flat"},
        {"big move", "", "volatile"},
        {"lower", "", "down"},
        {"unknown", "Expect a breakdown after earnings", "down"},
        {"", "", "up"},
        {nullptr, "", "up"},
        {"auto", "no view", "up"},
        {"range bound", "", "flat"},
        {"sideways to higher", "", "up"},
        {"", "Looking for a pin near 100 into expiry", "flat"},
        {"", "Binary event, earnings next week", "volatile"},
        {"unknown", "shareholder meeting", "flat"},  // "hold" inside a longer word counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_picker_direction(c.direction, c.text), c.expected) << c.direction.dump() << " " << c.text;
    }
}

// With both bounds present, the days field is ignored (99 in those rows) and the horizon is the
// midpoint, halves going to the even number. Bounds in the wrong order are swapped, and values
// below 1 become 1. If a bound is missing, the other is dropped as well and the days field sets
// all three results. There, zero or unreadable text falls back to 45, but -5 becomes 1. Fractions
// are cut off: "20.9" counts as 20.
TEST(PickerProfiles, HorizonWindow)
{
    const struct {
        Json min, max, days;
        std::int64_t horizon, low, high;
    } cases[] = {
        {1, 4, 99, 2, 1, 4},  // 2.5 -> 2
        {3, 4, 99, 4, 3, 4},  // 3.5 -> 4
        {30, 10, 99, 20, 10, 30},
        {0, 0, 99, 1, 1, 1},
        {7, nullptr, 0, 45, 45, 45},
        {7, nullptr, "junk", 45, 45, 45},
        {nullptr, nullptr, "7.9", 7, 7, 7},
        {nullptr, nullptr, -5, 1, 1, 1},
        {nullptr, nullptr, 30, 30, 30, 30},
        {"10", "20.9", 99, 15, 10, 20},
    };
    for (const auto& c : cases) {
        const StrategyPickerThesis t = build({.symbol = "X",
                                              .direction = "up",
                                              .horizon_days = c.days,
                                              .horizon_min_days = c.min,
                                              .horizon_max_days = c.max});
        EXPECT_EQ(t.horizon_days, c.horizon) << c.min.dump() << " " << c.max.dump() << " " << c.days.dump();
        EXPECT_EQ(t.horizon_min_days, c.low);
        EXPECT_EQ(t.horizon_max_days, c.high);
    }
}

// Both ends are raised to at least 0 and unreadable values become 0, then the pair is put in
// order. So "2.5" with "x" turns into 2.5 and 0, and comes out as 0 to 2.5.
TEST(PickerProfiles, MovesUnitsAndChoices)
{
    const struct {
        Json low, high;
        double out_low, out_high;
    } moves[] = {
        {-3, 5, 0.0, 5.0}, {8, 2, 2.0, 8.0}, {-5, -3, 0.0, 0.0}, {"2.5", "x", 0.0, 2.5}, {"nan", 4, 0.0, 4.0},
    };
    for (const auto& m : moves) {
        const StrategyPickerThesis t = build({.symbol = "X",
                                              .direction = "up",
                                              .horizon_days = 30,
                                              .target_move_low = m.low,
                                              .target_move_high = m.high});
        EXPECT_EQ(t.target_move_low, m.out_low) << m.low.dump();
        EXPECT_EQ(t.target_move_high, m.out_high) << m.high.dump();
    }

    // Choices are trimmed and lowercased, with blanks inside them turned into underscores: "Stock
    // OK" becomes stock_ok. The symbol goes to upper case, while the thesis text is trimmed but
    // keeps its capitals.
    const StrategyPickerThesis t = build({.symbol = "  aapl ",
                                          .direction = "up",
                                          .horizon_days = 30,
                                          .thesis_text = "  Breakout Above Range  ",
                                          .target_move_unit = "USD ",
                                          .risk_preference = "Stock OK",
                                          .short_options = "PREFER",
                                          .volatility_view = "very high",
                                          .score_priority = "Risk Reward",
                                          .owns_shares = true});
    EXPECT_EQ(t.symbol, "AAPL");
    EXPECT_EQ(t.thesis_text, "Breakout Above Range");
    EXPECT_EQ(t.target_move_unit, "usd");
    EXPECT_EQ(t.risk_preference, "stock_ok");
    EXPECT_EQ(t.short_options, "prefer");
    // "very high" is not one of the known views, and near matches are not guessed.
    EXPECT_EQ(t.volatility_view, "unknown");
    EXPECT_EQ(t.score_priority, "risk_reward");
    EXPECT_TRUE(t.owns_shares);

    // Words outside the permitted set fall back to a default instead of failing: "dollars" becomes
    // pct, "never" becomes ok, and a null priority becomes balanced.
    const StrategyPickerThesis defaults = build({.symbol = nullptr,
                                                 .direction = "",
                                                 .horizon_days = 30,
                                                 .target_move_unit = "dollars",
                                                 .risk_preference = "",
                                                 .short_options = "never",
                                                 .score_priority = nullptr});
    EXPECT_EQ(defaults.symbol, "");
    EXPECT_EQ(defaults.direction, "up");
    EXPECT_EQ(defaults.target_move_unit, "pct");
    EXPECT_EQ(defaults.risk_preference, "defined");
    EXPECT_EQ(defaults.short_options, "ok");
    EXPECT_EQ(defaults.score_priority, "balanced");
    EXPECT_FALSE(defaults.owns_shares);
}
