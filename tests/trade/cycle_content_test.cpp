/*
 * Checks the titles, setup lines, outcomes and footers that build_cycle_spec writes for each cycle
 * key, and which leg it picks for each role. leg and spec_of build the input, and spec_of also
 * checks that the key is known before a test reads the texts. In setup_lines the first entry is
 * the spot line and the later ones show one role each, with "—" for a role no leg fills. Legs are
 * often given out of order, so that the expected texts prove the choice and not the input order.
 */
#include "trade/cycle_content.h"

#include <gtest/gtest.h>

using namespace trade;

namespace {

// The expiration is a Json value so that a test can pass nullptr for a leg without a date; the
// last two fields stay at 1 and 1.0 in every leg.
SnapshotOptionLeg leg(const char* side, const char* right, std::optional<double> strike, Json expiration = "2025-06-20")
{
    return {side, right, strike, std::move(expiration), 1, 1.0};
}

// Label and symbol are fixed, so "Label" and "SPY" in the expected texts come from here. The check
// is an EXPECT because an ASSERT can't be used in a function that returns a value; the key is
// printed to tell the calls apart.
SnapshotCycleSpec spec_of(const char* key, std::vector<SnapshotOptionLeg> legs, std::int64_t shares = 0,
                          std::optional<double> spot = 187.25)
{
    const std::optional<SnapshotCycleSpec> spec =
        build_cycle_spec({key, "Label", "SPY", spot, std::move(legs), shares});
    EXPECT_TRUE(spec.has_value()) << key;
    return spec.value_or(SnapshotCycleSpec{});
}

}  // namespace

TEST(CycleContent, PmccRolesAndTexts)
{
    // The short call at 145 is given after the one at 150 and still becomes the income leg, so the
    // lower strike wins.
    const SnapshotCycleSpec s = spec_of("poor_mans_covered_call", {leg("BUY", "CALL", 120, "2026-01-16"),
                                                                   leg("SELL", "CALL", 150), leg("SELL", "CALL", 145)});
    EXPECT_EQ(s.title, "Label Snapshot");
    EXPECT_EQ(s.subtitle, "SPY cycle view built from the current long-call anchor and income leg.");
    EXPECT_EQ(s.setup_title, "Current Setup");
    EXPECT_EQ(s.setup_lines,
              QStringList({"Spot ~ $187.25", "BUY CALL 120 exp 2026-01-16", "SELL CALL 145 exp 2025-06-20"}));
    EXPECT_EQ(s.focus_title, "Why the Structure Works");
    // Ends the test on a wrong count, because the next lines index all three outcomes.
    ASSERT_EQ(s.outcomes.size(), 3u);
    EXPECT_EQ(s.outcomes[0].title, "Below 145");
    EXPECT_EQ(s.outcomes[0].tone, "green");
    EXPECT_EQ(s.outcomes[1].tone, "amber");
    EXPECT_EQ(s.outcomes[2].tone, "red");
    EXPECT_EQ(s.outcomes[2].lines,
              QStringList({"Long call loses value", "Premium softens the hit", "Risk control still matters"}));
    EXPECT_EQ(s.footer, "PMCC behaves more like a managed income cycle than a single expiration payoff line.");

    // A short call without a strike sorts first and leaves the heading its fallback.
    const SnapshotCycleSpec no_strike = spec_of("pmcc", {leg("SELL", "CALL", 150), leg("SELL", "CALL", std::nullopt)});
    EXPECT_EQ(no_strike.outcomes[0].title, "Below short call");
    // A strike keeps its fraction in a heading, while 145 above is written without decimals.
    EXPECT_EQ(spec_of("pmcc", {leg("SELL", "CALL", 152.5)}).outcomes[0].title, "Below 152.5");
    // A strike of zero counts as missing here and gives the same fallback heading as no strike.
    EXPECT_EQ(spec_of("pmcc", {leg("SELL", "CALL", 0.0)}).outcomes[0].title, "Below short call");
}

TEST(CycleContent, EqualStrikesOrderByDate)
{
    // With equal strikes only the date decides. The order is July, September, then the leg without
    // a date, although a leg without a strike sorts first.
    const std::vector<SnapshotOptionLeg> legs = {
        leg("BUY", "CALL", 100, "2025-09-19"), leg("BUY", "CALL", 100, "2025-07-18"), leg("BUY", "CALL", 100, nullptr)};
    // PMCC takes the first long call of that order, hence July.
    EXPECT_EQ(spec_of("pmcc", legs).setup_lines[1], "BUY CALL 100 exp 2025-07-18");
    // The calendar shows its long leg in the third line, after the short one, and takes the last
    // of the order: the undated leg here, September once that leg is gone.
    EXPECT_EQ(spec_of("calendar_call", legs).setup_lines[2], "BUY CALL 100 exp —");
    EXPECT_EQ(spec_of("calendar_call", {legs[0], legs[1]}).setup_lines[2], "BUY CALL 100 exp 2025-09-19");
}

TEST(CycleContent, WheelPhases)
{
    // Shares alone put the wheel in its covered-call phase; the missing short call leaves "—" and
    // the fallback heading.
    const SnapshotCycleSpec shares_only = spec_of("wheel", {}, 100);
    EXPECT_EQ(shares_only.subtitle, "SPY wheel view in covered-call phase.");
    EXPECT_EQ(shares_only.setup_lines, QStringList({"Spot ~ $187.25", "Shares open: 100", "—"}));
    EXPECT_EQ(shares_only.outcomes[0].title, "Below short call");

    // Without a spot price the first line names the symbol instead, so the later lines keep their
    // places.
    const SnapshotCycleSpec put_entry = spec_of("wheel", {leg("SELL", "PUT", 45)}, 0, std::nullopt);
    EXPECT_EQ(put_entry.subtitle, "SPY wheel view in put-entry phase.");
    EXPECT_EQ(put_entry.setup_lines, QStringList({"SPY current structure", "SELL PUT 45 exp 2025-06-20",
                                                  "Goal: get paid to wait for entry or assignment"}));
    EXPECT_EQ(put_entry.outcomes[0].title, "Above 45");
    EXPECT_EQ(put_entry.footer, "Wheel entry is the opening phase of a longer income cycle.");

    // A short call is enough for the covered-call layout even with no shares, and the count is
    // still shown as 0.
    const SnapshotCycleSpec call_no_shares = spec_of("wheel", {leg("SELL", "CALL", 60)}, 0);
    EXPECT_EQ(call_no_shares.setup_lines[1], "Shares open: 0");
    EXPECT_EQ(call_no_shares.outcomes[0].title, "Below 60");
    // A negative share count is no holding to write calls on, so the phase stays put entry.
    EXPECT_EQ(spec_of("wheel", {}, -100).subtitle, "SPY wheel view in put-entry phase.");
}

TEST(CycleContent, CalendarDiagonalAndSynthetics)
{
    // The short put doesn't fill the short role of a call calendar, and the heading falls back
    // with it.
    const SnapshotCycleSpec no_short = spec_of("calendar_call", {leg("SELL", "PUT", 100), leg("BUY", "CALL", 100)});
    EXPECT_EQ(no_short.setup_lines[1], "—");
    EXPECT_EQ(no_short.outcomes[0].title, "Near target strike");
    EXPECT_EQ(no_short.outcomes[1].lines.size(), 2);

    // Of two long puts the higher strike is shown, of two short puts the lower; the outcome
    // heading follows the short one.
    const SnapshotCycleSpec puts = spec_of("diagonal_spread", {leg("BUY", "PUT", 90), leg("BUY", "PUT", 95),
                                                               leg("SELL", "PUT", 85), leg("SELL", "PUT", 80)});
    EXPECT_EQ(puts.setup_lines.mid(1), QStringList({"BUY PUT 95 exp 2025-06-20", "SELL PUT 80 exp 2025-06-20"}));
    EXPECT_EQ(puts.outcomes[0].title, "Toward 80");
    // The two legs of a diagonal need not have the same right.
    const SnapshotCycleSpec mixed = spec_of("diagonal_spread", {leg("BUY", "CALL", 100), leg("SELL", "PUT", 90)});
    EXPECT_EQ(mixed.setup_lines.mid(1), QStringList({"BUY CALL 100 exp 2025-06-20", "SELL PUT 90 exp 2025-06-20"}));

    // The legs come in mixed order and are shown by role: long call, short put, then the short
    // call sold against them.
    const SnapshotCycleSpec synthetic =
        spec_of("synthetic_covered_call", {leg("SELL", "CALL", 110), leg("BUY", "CALL", 100), leg("SELL", "PUT", 100)});
    EXPECT_EQ(synthetic.setup_lines, QStringList({"Spot ~ $187.25", "BUY CALL 100 exp 2025-06-20",
                                                  "SELL PUT 100 exp 2025-06-20", "SELL CALL 110 exp 2025-06-20"}));
    EXPECT_EQ(synthetic.outcomes[0].title, "Thesis holds");
    EXPECT_EQ(spec_of("synthetic_covered_call", {leg("BUY", "CALL", 100), leg("SELL", "PUT", 100)}).setup_lines[3],
              "—");
    // The mirror case: long put and short call form the synthetic, and the short put comes last.
    // mid(1) drops the spot line.
    EXPECT_EQ(
        spec_of("synthetic_put", {leg("SELL", "PUT", 90), leg("BUY", "PUT", 100), leg("SELL", "CALL", 100)})
            .setup_lines.mid(1),
        QStringList({"BUY PUT 100 exp 2025-06-20", "SELL CALL 100 exp 2025-06-20", "SELL PUT 90 exp 2025-06-20"}));
}

TEST(CycleContent, IgnoredLegsAndOtherKeys)
{
    // Lower-case rights and unknown sides play no role.
    const SnapshotCycleSpec s =
        spec_of("pmcc", {leg("BUY", "call", 100), leg("HOLD", "CALL", 90), leg("SELL", "CALL", 120)});
    // The calls at 100 and 90 are both passed over, so the long role stays empty while the short
    // call is still found.
    EXPECT_EQ(s.setup_lines.mid(1), QStringList({"—", "SELL CALL 120 exp 2025-06-20"}));
    EXPECT_FALSE(build_cycle_spec({"iron_condor", "Iron Condor", "SPY", 100.0, {}, 0}).has_value());
    EXPECT_FALSE(build_cycle_spec({"", "Trade Snapshot", "SPY", 100.0, {}, 0}).has_value());
    // The key is matched without regard to outer spaces or case, and a known key gives a spec even
    // without legs.
    EXPECT_TRUE(build_cycle_spec({" Calendar_Spread ", "x", "SPY", 100.0, {}, 0}).has_value());
}
