/*
 * Checks how a set of legs is graded against the structure its strategy name implies, and which
 * strike is handed on as the thesis target. A small fixture normalizes the name, builds the stage
 * from the legs, sets spot and contract count, runs the structure checks at once and then only
 * answers questions about the recorded rows. The tests look rows up by their exact label, so
 * changing a label in the graded code means changing it here too. Sanity checks come first in the
 * record and template rows follow, which is why total counts and template row counts differ. Many
 * cases sit on either side of a limit to pin down whether it is inclusive.
 */
#include "strategies/fit_stage.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_fit.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace strategies;
using detail::StructureTemplate;

namespace {

// Base expiry for the option legs. Tests shift it with addDays, so a gap in days can be read
// directly from the leg list.
const QDate EXP(2025, 6, 20);

// The strike is a Json so that a test can pass unusable text as well as numbers, and 0 as a strike
// that is present but has no real price.
FitLeg opt(const char* side, const char* right, Json strike, QDate exp = EXP, int qty = 1)
{
    return FitLeg::option(side, right, strike, exp, qty);
}

FitLeg shares(int qty, const char* side = "BUY")
{
    return FitLeg::stock(side, qty);
}

// The structure stage alone: sanity checks, template rows and the thesis strike.
struct Stage {
    // Has to be declared before stage: members are initialised in declaration order, and stage is
    // built from this vector.
    std::vector<FitLeg> legs;
    detail::FitStage stage;

    // The name goes through normalize_strategy_key first, so tests may use aliases such as csp.
    // The stage must be built from the member legs, because all_legs has been moved from by then.
    Stage(const char* key, std::vector<FitLeg> all_legs, std::optional<double> spot = std::nullopt,
          double contracts = 1)
        : legs(std::move(all_legs)), stage(normalize_strategy_key(QString(key)), legs)
    {
        // Spot and contracts have to be in place before the checks run, since rows that depend on
        // them are decided during that call. An empty spot leaves the spot rows out.
        stage.spot_val = spot;
        stage.contracts_eff = contracts;
        detail::record_structure_checks(stage);
    }

    const std::vector<StrategyFitCheck>& checks() const { return stage.recorder.checks(); }
    // Empty when the checks found no strike to aim at, which is different from a target of 0.
    std::optional<double> target() const { return stage.target_strike_for_thesis; }

    // Template rows only (after the sanity checks), as "label=ok" for compact comparison.
    std::vector<std::pair<QString, bool>> rows() const
    {
        std::vector<std::pair<QString, bool>> out;
        for (const StrategyFitCheck& c : checks()) {
            // Sanity checks are recorded under another category, so this test is what keeps them
            // out of the row counts.
            if (c.category == "structure") {
                out.emplace_back(c.label, c.ok);
            }
        }
        return out;
    }

    // Returns the first row with this label, or nothing if no such row was recorded. Comparing
    // with false therefore requires a row that exists and failed; a mistyped label gives an empty
    // optional and does not match. EXPECT_FALSE on the result, by contrast, asks whether the row
    // is absent.
    std::optional<bool> ok(const QString& label) const
    {
        for (const StrategyFitCheck& c : checks()) {
            if (c.label == label) {
                return c.ok;
            }
        }
        return std::nullopt;
    }

    // Includes the sanity checks as well as the template rows, and is true for an empty record.
    bool all_ok() const
    {
        for (const StrategyFitCheck& c : checks()) {
            if (!c.ok) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// Every catalogue id, alias and template key reaches its grading key and template.
TEST(StructureChecks, EveryNameReachesItsTemplate)
{
    // The key column is what normalization yields, kind is the template that grades that key, and
    // catalogued says whether the raw name itself is a catalogue id. The last two are independent:
    // calendar_call has its own template but is no id, while bull_put_spread is an id graded by
    // Generic. Note that short_put maps to the Wheel template, whereas the name wheel falls
    // through to Generic.
    const struct {
        const char* name;
        const char* key;
        StructureTemplate kind;
        bool catalogued;
    } cases[] = {
        // catalogue ids
        {"covered_call", "covered_call", StructureTemplate::CoveredCall, true},
        {"cash_secured_put", "cash_secured_put", StructureTemplate::CashSecuredPut, true},
        {"poor_mans_covered_call", "pmcc", StructureTemplate::Pmcc, true},
        {"long_call", "long_call", StructureTemplate::LongCall, true},
        {"long_put", "long_put", StructureTemplate::LongPut, true},
        {"leaps_call", "leaps_call", StructureTemplate::LongCall, true},
        {"leaps_put", "leaps_put", StructureTemplate::LongPut, true},
        {"short_put", "short_put", StructureTemplate::Wheel, true},
        {"bull_call_spread", "vertical_call", StructureTemplate::VerticalCall, true},
        {"bear_put_spread", "vertical_put", StructureTemplate::VerticalPut, true},
        {"protective_put", "protective_put", StructureTemplate::ProtectivePut, true},
        {"iron_condor", "iron_condor", StructureTemplate::IronCondor, true},
        {"iron_butterfly", "iron_butterfly", StructureTemplate::IronButterfly, true},
        {"bull_put_spread", "bull_put_spread", StructureTemplate::Generic, true},
        {"bear_call_spread", "bear_call_spread", StructureTemplate::Generic, true},
        {"long_straddle", "long_straddle", StructureTemplate::LongStraddle, true},
        {"long_strangle", "long_strangle", StructureTemplate::LongStrangle, true},
        {"calendar_spread", "calendar_call", StructureTemplate::CalendarCall, true},
        {"diagonal_spread", "diagonal_spread", StructureTemplate::Diagonal, true},
        {"call_ratio_spread", "call_ratio_spread", StructureTemplate::RatioSpread, true},
        {"put_ratio_spread", "put_ratio_spread", StructureTemplate::RatioSpread, true},
        {"synthetic_stock", "synthetic_stock", StructureTemplate::Synthetic, true},
        {"synthetic_covered_call", "synthetic_covered_call", StructureTemplate::Synthetic, true},
        {"synthetic_put", "synthetic_put", StructureTemplate::Synthetic, true},
        {"ratio_spread", "ratio_spread", StructureTemplate::RatioSpread, true},  // legacy id
        // aliases not already listed
        {"csp", "cash_secured_put", StructureTemplate::CashSecuredPut, false},
        {"vertical_call_spread", "vertical_call", StructureTemplate::VerticalCall, false},
        {"vertical_put_spread", "vertical_put", StructureTemplate::VerticalPut, false},
        // template keys that no catalogue id names
        {"pmcc", "pmcc", StructureTemplate::Pmcc, false},
        {"vertical_call", "vertical_call", StructureTemplate::VerticalCall, false},
        {"vertical_put", "vertical_put", StructureTemplate::VerticalPut, false},
        {"calendar_call", "calendar_call", StructureTemplate::CalendarCall, false},
        {"calendar_put", "calendar_put", StructureTemplate::CalendarPut, false},
        {"stock_position", "stock_position", StructureTemplate::StockOnly, false},
        {"shares_position", "shares_position", StructureTemplate::StockOnly, false},
        {"manual_option", "manual_option", StructureTemplate::ManualOption, false},
        {"manual_trade", "manual_trade", StructureTemplate::ManualTrade, false},
        {"", "", StructureTemplate::Generic, false},
        {"wheel", "wheel", StructureTemplate::Generic, false},
    };
    QStringList ids;
    for (const auto& c : cases) {
        const QString key = normalize_strategy_key(QString(c.name));
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(detail::structure_template(key), c.kind) << c.name;
        // The lookup uses the raw name, not the key, so an alias such as csp must not be found
        // even though its key is a catalogue id.
        EXPECT_EQ(get_strategy_by_id(QString(c.name)).has_value(), c.catalogued) << c.name;
        if (c.catalogued) {
            ids << c.name;
        }
    }
    // The table covers the whole catalogue.
    for (const StrategyInfo& info : get_all_strategies()) {
        // Fails when a strategy is added to the catalogue without a line in the table above.
        EXPECT_TRUE(ids.contains(info.id)) << info.id.toStdString();
    }
}

TEST(StructureChecks, SanityChecks)
{
    // A strike of 0 still counts as a value that is present; only text that cannot be read as a
    // number fails the row.
    FitLeg zero_strike = opt("BUY", "CALL", 0);
    FitLeg bad_strike = opt("BUY", "CALL", "abc");
    EXPECT_EQ(Stage("long_call", {zero_strike}).ok("All option legs include strike values"), true);
    EXPECT_EQ(Stage("long_call", {bad_strike}).ok("All option legs include strike values"), false);

    // Symbols are compared after trimming and upper-casing, so "abc " and "ABC" agree. A leg
    // without a symbol does not contradict one that has it.
    FitLeg a = opt("BUY", "CALL", 100);
    a.attributes["underlying_symbol"] = "abc ";
    FitLeg b = opt("SELL", "CALL", 110);
    b.attributes["underlying_symbol"] = "ABC";
    FitLeg c = opt("SELL", "CALL", 120);
    c.attributes["underlying_symbol"] = "XYZ";
    const char* single = "Legs reference a single underlying symbol";
    EXPECT_EQ(Stage("vertical_call", {a, b}).ok(single), true);
    EXPECT_EQ(Stage("vertical_call", {a, c}).ok(single), false);
    EXPECT_EQ(Stage("vertical_call", {a, opt("SELL", "CALL", 110)}).ok(single), true);
    // No leg names a symbol, so the row is not recorded at all; the optional is empty, not false.
    EXPECT_FALSE(Stage("vertical_call", {opt("BUY", "CALL", 100)}).ok(single));

    // Stock legs alone record only the leg-count check among the sanity checks.
    const Stage stock("stock_position", {shares(100)});
    // One leg-count check plus three rows from the stock template.
    EXPECT_EQ(stock.checks().size(), 4u);
    EXPECT_TRUE(stock.all_ok());
}

TEST(StructureChecks, PoorMansCoveredCall)
{
    // With no legs the rows are still recorded: those that need a pair fail, while the quantity
    // and short-put rows pass because nothing violates them. The total of 7 is the leg-count check
    // plus these six.
    const Stage none("pmcc", {});
    EXPECT_EQ(none.checks().size(), 7u);
    EXPECT_EQ(none.rows(),
              (std::vector<std::pair<QString, bool>>{{"Has long call and short call", false},
                                                     {"Long call expires after short call", false},
                                                     {"Long call strike is below short call strike", false},
                                                     {"Expiry gap is at least ~14 days", false},
                                                     {"Short-call quantity does not exceed long-call quantity", true},
                                                     {"No short puts in baseline PMCC", true}}));
    EXPECT_FALSE(none.target());

    // The long call expires 35 days after the short one and has the lower strike, so each row
    // passes and the short strike, 170, is the target.
    const Stage good("pmcc", {opt("BUY", "CALL", 150, EXP.addDays(35)), opt("SELL", "CALL", 170)});
    EXPECT_TRUE(good.all_ok());
    EXPECT_EQ(good.target(), 170);

    const char* gap = "Expiry gap is at least ~14 days";
    // The limit is inclusive: a gap of 14 days passes and 13 fails.
    EXPECT_EQ(Stage("pmcc", {opt("BUY", "CALL", 150, EXP.addDays(14)), opt("SELL", "CALL", 170)}).ok(gap), true);
    EXPECT_EQ(Stage("pmcc", {opt("BUY", "CALL", 150, EXP.addDays(13)), opt("SELL", "CALL", 170)}).ok(gap), false);

    // The later long and the earlier short are picked; the first among equal dates.
    const Stage picks("pmcc", {opt("BUY", "CALL", 140, EXP.addDays(10)), opt("BUY", "CALL", 150, EXP.addDays(60)),
                               opt("SELL", "CALL", 175, EXP.addDays(7)), opt("SELL", "CALL", 170, EXP)});
    // The short call at 170 expires on the base date, 7 days before the one at 175, so it is
    // chosen although it comes later in the list.
    EXPECT_EQ(picks.target(), 170);
    const Stage equal("pmcc", {opt("SELL", "CALL", 175), opt("SELL", "CALL", 170)});
    EXPECT_EQ(equal.target(), 175);
    // An undated short call loses even to one dated 300 days later, but is still used when it is
    // the only candidate.
    FitLeg undated = opt("SELL", "CALL", 180);
    undated.expiration.reset();
    EXPECT_EQ(Stage("pmcc", {undated, opt("SELL", "CALL", 170, EXP.addDays(300))}).target(), 170);
    EXPECT_EQ(Stage("pmcc", {undated}).target(), 180);
    // An undated long loses against any dated long: the gap is measured from the dated one.
    FitLeg undated_long = opt("BUY", "CALL", 140);
    undated_long.expiration.reset();
    const Stage longs("pmcc", {undated_long, opt("BUY", "CALL", 150, EXP.addDays(20)), opt("SELL", "CALL", 170)});
    EXPECT_EQ(longs.ok("Expiry gap is at least ~14 days"), true);
    EXPECT_EQ(longs.ok("Long call expires after short call"), true);
    // With only the undated long left there are no two dates to compare, and the row fails instead
    // of being left out.
    EXPECT_EQ(Stage("pmcc", {undated_long, opt("SELL", "CALL", 170)}).ok("Long call expires after short call"), false);

    const char* cover = "Short-call quantity does not exceed long-call quantity";
    EXPECT_EQ(Stage("pmcc", {opt("BUY", "CALL", 150, EXP.addDays(35)), opt("SELL", "CALL", 170, EXP, 2)}).ok(cover),
              false);
    // Without a long call the long side still counts as 1: one short call passes, two short calls
    // fail.
    EXPECT_EQ(Stage("pmcc", {opt("SELL", "CALL", 170)}).ok(cover), true);
    EXPECT_EQ(Stage("pmcc", {opt("SELL", "CALL", 170), opt("SELL", "CALL", 175)}).ok(cover), false);
    // The right is matched without regard to case, so a lower-case call leg is still picked as the
    // short call.
    EXPECT_EQ(Stage("pmcc", {opt("SELL", "call", 170)}).target(), 170);
}

TEST(StructureChecks, CoveredCallAndCashSecuredPut)
{
    const char* covers = "Shares cover short calls (100 shares each)";
    const char* spot_row = "Short call strike is not below spot (typical entry)";
    // One short call needs 100 shares, so 99 fail. The contract count does not change the outcome:
    // with 3 contracts 99 shares still fail and 100 still pass.
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 105)}).ok(covers), true);
    EXPECT_EQ(Stage("covered_call", {shares(99), opt("SELL", "CALL", 105)}).ok(covers), false);
    EXPECT_EQ(Stage("covered_call", {shares(99), opt("SELL", "CALL", 105)}, 100.0, 3).ok(covers), false);
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 105)}, 100.0, 3).ok(covers), true);
    // Having no short call does not count as being covered; the row needs a call to cover.
    EXPECT_EQ(Stage("covered_call", {shares(100)}).ok(covers), false);
    // A missing spot and a spot of 0 are treated alike: both leave five rows, without the
    // comparison against spot.
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 105)}).rows().size(), 5u);
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 105)}, 0.0).rows().size(), 5u);
    // A strike equal to spot passes, one point below it fails.
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 100)}, 100.0).ok(spot_row), true);
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 99)}, 100.0).ok(spot_row), false);
    // The target is 104, not the strike of the first short call.
    EXPECT_EQ(Stage("covered_call", {shares(100), opt("SELL", "CALL", 99), opt("SELL", "CALL", 104)}).target(), 104);

    const char* csp_spot = "Short put strike is at/below spot (typical entry)";
    // The target is the put at 100, and the spot row judges that same strike. It passes at a spot
    // of 100 and fails at 99.5, although the other put at 95 would still be below spot.
    const Stage csp("csp", {opt("SELL", "PUT", 95), opt("SELL", "PUT", 100)}, 100.0);
    EXPECT_EQ(csp.target(), 100);
    EXPECT_EQ(csp.ok(csp_spot), true);
    EXPECT_EQ(Stage("csp", {opt("SELL", "PUT", 95), opt("SELL", "PUT", 100)}, 99.5).ok(csp_spot), false);
    EXPECT_EQ(Stage("csp", {opt("SELL", "PUT", 95), shares(100)}).ok("No stock shares in base CSP"), false);
}

TEST(StructureChecks, WheelByPhase)
{
    // The legs decide the phase, and each phase brings its own rows. A short put without shares is
    // the entry phase, which includes a spot comparison here because a spot is given.
    const Stage entry("short_put", {opt("SELL", "PUT", 95)}, 100.0);
    EXPECT_EQ(entry.rows().size(), 5u);
    EXPECT_TRUE(entry.all_ok());
    EXPECT_EQ(entry.target(), 95);

    // Shares without a short call are a valid waiting phase: each row passes, yet there is no
    // strike to use as target.
    const Stage assigned("short_put", {shares(100)});
    EXPECT_EQ(assigned.rows().size(), 4u);
    EXPECT_TRUE(assigned.all_ok());
    EXPECT_FALSE(assigned.target());

    // Shares with a short call form the covered phase, and the target moves from the put strike to
    // the call strike.
    const Stage covered("short_put", {shares(100), opt("SELL", "CALL", 110)}, 100.0);
    EXPECT_EQ(covered.rows().size(), 6u);
    EXPECT_TRUE(covered.all_ok());
    EXPECT_EQ(covered.target(), 110);

    // Shares together with a short put are graded by three transition rows, the first of which
    // fails because of that very mix. The put strike still becomes the target.
    const Stage transition("short_put", {shares(100), opt("SELL", "PUT", 90)});
    EXPECT_EQ(transition.rows(), (std::vector<std::pair<QString, bool>>{
                                     {"Wheel structure is not mixing short puts with assigned shares", false},
                                     {"Wheel transition does not leave uncovered short calls", true},
                                     {"Wheel transition is free of extra long-option clutter", true}}));
    EXPECT_EQ(transition.target(), 90);
    // A put strike of 0 is not usable as a target, so the short call at 120 takes over.
    EXPECT_EQ(Stage("short_put", {shares(100), opt("SELL", "PUT", 0), opt("SELL", "CALL", 120)}).target(), 120);

    // Stock that nets to nothing is the put entry, whose no-stock row then fails.
    const Stage netted("short_put", {shares(100), shares(100, "SELL"), opt("SELL", "PUT", 95)});
    EXPECT_EQ(netted.ok("No stock shares in wheel put-entry phase"), false);
}

TEST(StructureChecks, ProtectivePut)
{
    const char* covers = "Long put quantity reasonably covers shares";
    // Each put covers 100 shares: 200 shares fail with one put and pass with a quantity of 2.
    EXPECT_EQ(Stage("protective_put", {shares(100), opt("BUY", "PUT", 95)}).ok(covers), true);
    EXPECT_EQ(Stage("protective_put", {shares(200), opt("BUY", "PUT", 95)}).ok(covers), false);
    EXPECT_EQ(Stage("protective_put", {shares(200), opt("BUY", "PUT", 95, EXP, 2)}).ok(covers), true);
    const char* above = "Put strike is not above spot by large amount";
    // At a spot of 100 a put strike of 110 is still accepted and 111 is not.
    EXPECT_EQ(Stage("protective_put", {shares(100), opt("BUY", "PUT", 110)}, 100.0).ok(above), true);
    EXPECT_EQ(Stage("protective_put", {shares(100), opt("BUY", "PUT", 111)}, 100.0).ok(above), false);
    // A failed row does not withhold the target.
    EXPECT_EQ(Stage("protective_put", {shares(100), opt("BUY", "PUT", 111)}, 100.0).target(), 111);
}

TEST(StructureChecks, SingleLegsAndVerticals)
{
    // The LEAPS name is graded by the long-call template, so an expiry as near as the base date is
    // no obstacle in these rows.
    const Stage leaps("leaps_call", {opt("BUY", "CALL", 100)});
    EXPECT_EQ(leaps.rows().size(), 4u);
    EXPECT_TRUE(leaps.all_ok());
    EXPECT_EQ(leaps.target(), 100);
    // The extra long put spoils the single-leg row only; it is not a short option, so that row
    // still passes.
    const Stage with_put("leaps_call", {opt("BUY", "CALL", 100), opt("BUY", "PUT", 90)});
    EXPECT_EQ(with_put.ok("Single-leg orientation is clean"), false);
    EXPECT_EQ(with_put.ok("No short options in base long-call structure"), true);
    // With two legs on the same side the target is the lower strike here for calls, and on the
    // next line the higher one for puts.
    EXPECT_EQ(Stage("leaps_call", {opt("BUY", "CALL", 100), opt("BUY", "CALL", 90)}).target(), 90);
    EXPECT_EQ(Stage("long_put", {opt("BUY", "PUT", 90), opt("BUY", "PUT", 95)}).target(), 95);

    const Stage bull("bull_call_spread", {opt("BUY", "CALL", 100), opt("SELL", "CALL", 110)});
    EXPECT_EQ(bull.rows().size(), 5u);
    EXPECT_TRUE(bull.all_ok());
    EXPECT_EQ(bull.target(), 110);
    // A call spread aims at its upper strike whichever way round it is traded, so the bear spread
    // also gives 110.
    const Stage bear("vertical_call", {opt("SELL", "CALL", 100), opt("BUY", "CALL", 110)});
    EXPECT_TRUE(bear.all_ok());
    EXPECT_EQ(bear.target(), 110);
    // Equal strikes still form a recognised vertical, so only the width row fails: 100 - 100 = 0
    // is not positive.
    const Stage flat("vertical_call", {opt("BUY", "CALL", 100), opt("SELL", "CALL", 100)});
    EXPECT_EQ(flat.ok("Spread width is positive"), false);
    EXPECT_EQ(flat.ok("2-leg same-exp opposite-side call spread detected"), true);
    // Calls under a put spread name fail the detection row, but the width is measured on whatever
    // vertical was found and passes. The target is 100 because put spreads aim at the lower
    // strike.
    const Stage wrong("bear_put_spread", {opt("BUY", "CALL", 100), opt("SELL", "CALL", 110)});
    EXPECT_EQ(wrong.ok("2-leg same-exp opposite-side put spread detected"), false);
    EXPECT_EQ(wrong.ok("Spread width is positive"), true);
    EXPECT_EQ(wrong.target(), 100);
}

TEST(StructureChecks, IronCondorAndButterfly)
{
    const std::vector<FitLeg> condor = {opt("BUY", "PUT", 90), opt("SELL", "PUT", 95), opt("SELL", "CALL", 105),
                                        opt("BUY", "CALL", 110)};
    const Stage good("iron_condor", condor);
    EXPECT_EQ(good.rows().size(), 6u);
    EXPECT_TRUE(good.all_ok());
    // The target is the midpoint of the short strikes: (95 + 105) / 2 = 100.
    EXPECT_EQ(good.target(), 100);
    std::vector<FitLeg> touching = condor;
    // The long put now shares the short put's strike of 95; the ordering has to be strict, so this
    // fails.
    touching[0] = opt("BUY", "PUT", 95);
    EXPECT_EQ(Stage("iron_condor", touching).ok("Strike ordering matches condor shape"), false);
    std::vector<FitLeg> extra = condor;
    // Two short calls now stand against one short put, which breaks the balance.
    extra.push_back(opt("SELL", "CALL", 105));
    EXPECT_EQ(Stage("iron_condor", extra).ok("Short call/put quantities are balanced"), false);
    std::vector<FitLeg> inner = condor;
    inner.push_back(opt("SELL", "PUT", 97));
    inner.push_back(opt("SELL", "CALL", 103));
    EXPECT_EQ(Stage("iron_condor", inner).target(), 100);  // (97 + 103) / 2
    std::vector<FitLeg> zero = condor;
    zero.push_back(opt("SELL", "PUT", 0));
    EXPECT_EQ(Stage("iron_condor", zero).target(), 100);  // a strike of 0 ranks last

    // Keeps the wings at 90 and 110 and moves only the two short strikes, so the results below
    // depend on how far apart the centers are.
    const auto fly = [](double call_center, double put_center) {
        return Stage("iron_butterfly", {opt("BUY", "PUT", 90), opt("SELL", "PUT", put_center),
                                        opt("SELL", "CALL", call_center), opt("BUY", "CALL", 110)});
    };
    EXPECT_TRUE(fly(100, 100.25).all_ok());
    // A difference of 0.25 between the centers is tolerated, 0.5 is not. The wing row fails along
    // with the center row, although 90 and 110 lie outside both strikes. The target is still the
    // midpoint, (100 + 100.5) / 2 = 100.25.
    const Stage apart = fly(100, 100.5);
    EXPECT_EQ(apart.ok("Center strikes are aligned"), false);
    EXPECT_EQ(apart.ok("Wing strikes sit outside center"), false);
    EXPECT_EQ(apart.ok("All option legs share one expiration"), true);
    EXPECT_EQ(apart.target(), 100.25);
    // A wing without a usable strike never decides while another wing has one.
    const Stage unpriced_wing("iron_butterfly", {opt("BUY", "PUT", 0), opt("BUY", "PUT", 90), opt("SELL", "PUT", 100),
                                                 opt("SELL", "CALL", 100), opt("BUY", "CALL", 110)});
    EXPECT_EQ(unpriced_wing.ok("Wing strikes sit outside center"), true);
}

TEST(StructureChecks, StraddleStrangleCalendarDiagonal)
{
    const char* aligned = "Call/put strikes are aligned";
    // Strikes 0.25 apart still count as aligned, 0.3 apart do not.
    EXPECT_EQ(Stage("long_straddle", {opt("BUY", "CALL", 100), opt("BUY", "PUT", 100.25)}).ok(aligned), true);
    EXPECT_EQ(Stage("long_straddle", {opt("BUY", "CALL", 100), opt("BUY", "PUT", 100.3)}).ok(aligned), false);
    // Rows that need both legs are recorded as failed when the put is missing, not dropped. The
    // last row looks only for short options, so it passes.
    EXPECT_EQ(Stage("long_straddle", {opt("BUY", "CALL", 100)}).rows(),
              (std::vector<std::pair<QString, bool>>{{"Has long call and long put", false},
                                                     {"Call/put expirations match", false},
                                                     {aligned, false},
                                                     {"No short options in base long-vol structure", true}}));
    const char* order = "Call strike is above put strike";
    EXPECT_EQ(Stage("long_strangle", {opt("BUY", "CALL", 105), opt("BUY", "PUT", 95)}).ok(order), true);
    // Equal strikes fail, since the call has to be strictly above the put.
    EXPECT_EQ(Stage("long_strangle", {opt("BUY", "CALL", 100), opt("BUY", "PUT", 100)}).ok(order), false);

    // The short call stays at 100 on the base expiry. Only the long strike and the number of days
    // by which the long call outlives the short one vary.
    const auto calendar = [](double long_strike, int gap) {
        return Stage("calendar_spread", {opt("BUY", "CALL", long_strike, EXP.addDays(gap)), opt("SELL", "CALL", 100)});
    };
    // Against a short strike of 100, a long strike 1 point away is in the same zone and 1.5 points
    // away is not.
    EXPECT_EQ(calendar(101, 30).ok("Long/short call strikes are in same zone"), true);
    EXPECT_EQ(calendar(101.5, 30).ok("Long/short call strikes are in same zone"), false);
    // Seven days is the smallest gap that passes.
    EXPECT_EQ(calendar(100, 7).ok("Expiry gap is meaningful (>=7 days)"), true);
    EXPECT_EQ(calendar(100, 6).ok("Expiry gap is meaningful (>=7 days)"), false);
    EXPECT_EQ(calendar(100, 30).target(), 100);
    const Stage put_calendar("calendar_put", {opt("BUY", "PUT", 100, EXP.addDays(30)), opt("SELL", "PUT", 100)});
    EXPECT_TRUE(put_calendar.all_ok());
    EXPECT_EQ(put_calendar.ok("Put quantities are balanced"), true);

    const Stage diagonal("diagonal_spread", {opt("BUY", "CALL", 100, EXP.addDays(60)), opt("SELL", "CALL", 105)});
    EXPECT_TRUE(diagonal.all_ok());
    // The short strike is the target, not the long one at 100.
    EXPECT_EQ(diagonal.target(), 105);
    // A difference of 0.2 is too small to count as a deliberate diagonal.
    EXPECT_EQ(Stage("diagonal_spread", {opt("BUY", "CALL", 100, EXP.addDays(60)), opt("SELL", "CALL", 100.2)})
                  .ok("Long and short strikes are intentionally different"),
              false);
    // A long call and a short put never meet on one side, so no pair exists and each row that
    // compares the two fails. The target still comes from the only short leg.
    const Stage lopsided("diagonal_spread", {opt("BUY", "CALL", 100, EXP.addDays(60)), opt("SELL", "PUT", 95)});
    EXPECT_EQ(lopsided.rows(),
              (std::vector<std::pair<QString, bool>>{{"Has long/short legs on one side (calls or puts)", false},
                                                     {"Long expiration is later than short expiration", false},
                                                     {"Long and short strikes are intentionally different", false},
                                                     {"Long/short quantities are balanced", false}}));
    EXPECT_EQ(lopsided.target(), 95);
}

TEST(StructureChecks, RatioSyntheticStockManualGeneric)
{
    // One long call against two sold is the smallest ratio; with one of each the quantity row
    // fails.
    const std::vector<FitLeg> ratio = {opt("BUY", "CALL", 100), opt("SELL", "CALL", 110, EXP, 2)};
    EXPECT_TRUE(Stage("call_ratio_spread", ratio).all_ok());
    EXPECT_EQ(Stage("call_ratio_spread", {opt("BUY", "CALL", 100), opt("SELL", "CALL", 110)})
                  .ok("Unequal leg quantities exist"),
              false);
    std::vector<FitLeg> with_put = ratio;
    with_put.push_back(opt("BUY", "PUT", 90));
    // The call ratio name asks for calls only, while the general ratio name accepts either side
    // but not a mix. The two use different labels for that row.
    EXPECT_EQ(Stage("call_ratio_spread", with_put).ok("Structure is call-side only"), false);
    EXPECT_EQ(Stage("ratio_spread", with_put).ok("Structure is primarily one option side (call-only or put-only)"),
              false);
    // With no options there is no mix of sides, so this row passes, whereas the expiration row is
    // not recorded at all.
    EXPECT_EQ(Stage("ratio_spread", {}).ok("Structure is primarily one option side (call-only or put-only)"), true);
    EXPECT_FALSE(Stage("ratio_spread", {}).ok("Option expirations are mostly aligned"));
    EXPECT_TRUE(Stage("put_ratio_spread", {opt("BUY", "PUT", 100), opt("SELL", "PUT", 90, EXP, 2)}).all_ok());

    const char* strikes = "Synthetic pair strikes align";
    EXPECT_TRUE(Stage("synthetic_stock", {opt("BUY", "CALL", 100), opt("SELL", "PUT", 100)}).all_ok());
    // The synthetic pair has a wider tolerance than the straddle: strikes 0.5 apart align, 0.6
    // apart do not.
    EXPECT_EQ(Stage("synthetic_stock", {opt("BUY", "CALL", 100), opt("SELL", "PUT", 100.5)}).ok(strikes), true);
    EXPECT_EQ(Stage("synthetic_stock", {opt("BUY", "CALL", 100), opt("SELL", "PUT", 100.6)}).ok(strikes), false);
    EXPECT_EQ(Stage("synthetic_stock", {opt("BUY", "CALL", 100), opt("SELL", "PUT", 100)}).rows().size(), 3u);
    // The short put belongs to the synthetic pair and does not count as protection; a long put is
    // needed.
    EXPECT_EQ(Stage("synthetic_put", {opt("SELL", "CALL", 100), opt("SELL", "PUT", 100)})
                  .ok("Includes protective put component"),
              false);
    // The long call and the short put make up the synthetic shares, so the single short call is
    // already the additional one.
    EXPECT_EQ(
        Stage("synthetic_covered_call", {opt("BUY", "CALL", 100), opt("SELL", "PUT", 100), opt("SELL", "CALL", 110)})
            .ok("Includes at least one additional short call"),
        true);
    // A side that is neither buy nor sell still counts as a call component.
    EXPECT_EQ(Stage("synthetic_stock", {opt("HOLD", "CALL", 100), opt("SELL", "PUT", 100)})
                  .ok("Contains both call and put components"),
              true);

    EXPECT_TRUE(Stage("stock_position", {shares(100)}).all_ok());
    // An empty manual trade fails only the leg row; the flexible-combination row passes even
    // without legs.
    EXPECT_EQ(
        Stage("manual_trade", {}).rows(),
        (std::vector<std::pair<QString, bool>>{{"Has at least one option or stock leg", false},
                                               {"Manual trade structure allows flexible leg combinations", true}}));
    // Shares do not satisfy this name, because it asks for an option leg specifically.
    EXPECT_EQ(Stage("manual_option", {shares(100)}).ok("Has at least one option leg"), false);
    EXPECT_TRUE(Stage("bull_put_spread", {opt("SELL", "PUT", 100), opt("BUY", "PUT", 95)}).all_ok());
    // An empty name is graded by the generic template. The direction row passes here because there
    // are no option legs to contradict each other.
    EXPECT_EQ(Stage("", {shares(100)}).rows(),
              (std::vector<std::pair<QString, bool>>{{"Has at least one option leg", false},
                                                     {"Leg directions form a coherent structure", true}}));
}

// A row whose structure shares no template is graded by its own checks alone, after the sanity
// checks; a shared template places the row's own checks among its rows.
TEST(StructureChecks, RowOwnChecks)
{
    StrategyRow row;
    row.key = "own";
    row.structure = StructureTemplate::OwnChecks;
    // The unary plus turns the captureless lambda into a plain function pointer. The check reads
    // the short calls the stage has already sorted out, so it sees one call and ignores the put.
    row.own_checks = +[](detail::FitStage& s) { s.add("Sells one call", s.sell_calls.size() == 1, W_CORE); };
    const std::vector<FitLeg> legs = {opt("SELL", "CALL", 110), opt("SELL", "PUT", 90)};
    // Built by hand because the fixture runs the checks in its constructor, which leaves no moment
    // to set the row first.
    detail::FitStage stage(row.key, legs);
    // The stage only points at the row, so row has to outlive it and be set before the checks are
    // recorded.
    stage.row = &row;
    detail::record_structure_checks(stage);
    QStringList labels;
    for (const StrategyFitCheck& c : stage.recorder.checks()) {
        labels << c.label;
    }
    // Three sanity checks come first and no template row follows them, only the row's own check.
    // The legs carry no symbol, so the single-underlying check is absent.
    EXPECT_EQ(labels, (QStringList{"Has at least one leg", "All option legs include strike values",
                                   "All option legs include expirations", "Sells one call"}));

    row.structure = StructureTemplate::RatioSpread;
    // A new stage starts with an empty record; reusing the first one would mix its labels into
    // this comparison. It picks up the template that was just changed on the same row.
    detail::FitStage ratio(row.key, legs);
    ratio.row = &row;
    detail::record_structure_checks(ratio);
    labels.clear();
    for (const StrategyFitCheck& c : ratio.recorder.checks()) {
        if (c.category == "structure") {
            labels << c.label;
        }
    }
    // The own check lands between the quantity row and the expiration row, so it is not simply
    // appended. Only labels and their order are compared; whether the rows pass does not matter
    // here.
    EXPECT_EQ(labels, (QStringList{"Has at least two option legs", "Unequal leg quantities exist", "Sells one call",
                                   "Option expirations are mostly aligned"}));
}
