/*
 * Checks the small readers that turn loosely typed leg and context data into keys, numbers, dates
 * and spread profiles, and the lookup from a strategy name to its catalogue row. Each test feeds
 * literal values straight to those functions, often from a table of cases. Legs come from two
 * builders with the same default expiry, so they pair up unless a test changes a date, strike or
 * side. Functions that take several legs get pointers borrowed from a vector, which has to stay
 * alive for the call.
 */
#include "strategies/strategy_keys.h"

#include "strategies/strategy_catalogue.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace strategies;
using namespace strategies::detail;

namespace {

FitLeg call(const char* side, double strike, QDate exp = QDate(2025, 6, 20))
{
    return FitLeg::option(side, "CALL", strike, exp);
}

FitLeg put(const char* side, double strike, QDate exp = QDate(2025, 6, 20))
{
    return FitLeg::option(side, "PUT", strike, exp);
}

// The result owns nothing. A braced list works as argument because the temporary vector lives
// until the end of the full expression, so use the pointers inside that same call and do not store
// them.
std::vector<const FitLeg*> ptrs(const std::vector<FitLeg>& legs)
{
    std::vector<const FitLeg*> out;
    for (const FitLeg& leg : legs) {
        out.push_back(&leg);
    }
    return out;
}

}  // namespace

TEST(StrategyKeys, NormalizesNamesThroughTheAliasTable)
{
    // Null, false, 0 and blank text all become the empty key. Other names are trimmed and
    // lower-cased before the alias lookup, but punctuation stays: bull-call-spread misses the
    // alias for bull_call_spread, and Long Call keeps its space.
    const struct {
        Json in;
        const char* key;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"   ", ""},
        {false, ""},
        {0, ""},
        {"  CSP ", "cash_secured_put"},
        {"poor_mans_covered_call", "pmcc"},
        {"vertical_call_spread", "vertical_call"},
        {"vertical_put_spread", "vertical_put"},
        {"bull_call_spread", "vertical_call"},
        {"bear_put_spread", "vertical_put"},
        {"CaLeNdAr_SpReAd", "calendar_call"},
        {"bull_put_spread", "bull_put_spread"},
        {"iron_condor", "iron_condor"},
        {"bull-call-spread", "bull-call-spread"},
        {"Long Call", "long call"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_strategy_key(c.in), c.key) << c.in.dump();
        // A key is already normal.
        EXPECT_EQ(normalize_strategy_key(normalize_strategy_key(c.in)), c.key) << c.in.dump();
    }
    EXPECT_EQ(normalize_strategy_key(QStringLiteral(" Bear_Put_Spread ")), "vertical_put");
}

TEST(StrategyKeys, TolerantNumberReaders)
{
    // Surrounding blanks are accepted, a decimal comma is not. Infinity and NaN come back as
    // values; an empty result means that no number could be read.
    EXPECT_EQ(number_with_nan(Json(" 12.5 ")), 12.5);
    EXPECT_FALSE(number_with_nan(Json("12,5")));
    EXPECT_FALSE(number_with_nan(Json(nullptr)));
    EXPECT_FALSE(number_with_nan(Json::array()));
    EXPECT_EQ(number_with_nan(Json(true)), 1.0);
    EXPECT_TRUE(std::isinf(*number_with_nan(Json("inf"))));
    EXPECT_TRUE(std::isnan(*number_with_nan(Json("nan"))));

    // Non-finite input gives no integer, and 1e12 is already too large while 999999999999 still
    // passes. Fractions are cut towards zero, so -2.7 gives -2, not -3.
    EXPECT_FALSE(safe_int(Json("inf")));
    EXPECT_FALSE(safe_int(Json("nan")));
    EXPECT_FALSE(safe_int(Json(1e300)));
    EXPECT_FALSE(safe_int(Json(1e12)));
    EXPECT_EQ(safe_int(Json(999999999999.0)), 999999999999);
    EXPECT_EQ(safe_int(Json(3.7)), 3);
    EXPECT_EQ(safe_int(Json(-2.7)), -2);
    EXPECT_EQ(safe_int(Json("7.9")), 7);

    EXPECT_EQ(upper(Json("  buy ")), "BUY");
    // A numeric 0 reads as empty text, not as the string 0.
    EXPECT_EQ(upper(Json(0)), "");
    EXPECT_EQ(upper(Json(nullptr)), "");
}

TEST(StrategyKeys, LegQuantityIsNeverBelowOne)
{
    // Zero, negative and unreadable quantities fall back to 1, and a fraction is cut, so 2.9
    // counts as 2.
    const struct {
        Json qty;
        std::int64_t expected;
    } cases[] = {
        {0, 1}, {-3, 1}, {"abc", 1}, {nullptr, 1}, {"4", 4}, {2.9, 2}, {7, 7},
    };
    for (const auto& c : cases) {
        FitLeg leg = FitLeg::option("BUY", "CALL", 100, QDate(2025, 1, 17), c.qty);
        EXPECT_EQ(qty(leg), c.expected) << c.qty.dump();
    }
    FitLeg bare;
    EXPECT_EQ(qty(bare), 1);
    EXPECT_EQ(leg_type(bare), "");
    EXPECT_FALSE(strike(bare));
    EXPECT_FALSE(exp(bare));
}

TEST(StrategyKeys, LegReadersTrimAndUpperCase)
{
    FitLeg leg;
    leg.attributes = {{"leg_type", " option "}, {"side", "buy"}, {"right", "Put"}, {"strike", "105.5"}};
    EXPECT_EQ(leg_type(leg), "OPTION");
    EXPECT_EQ(side(leg), "BUY");
    EXPECT_EQ(right(leg), "PUT");
    EXPECT_EQ(strike(leg), 105.5);
    leg.attributes["strike"] = "n/a";
    EXPECT_FALSE(strike(leg));
}

TEST(StrategyKeys, ExpirationOrdinalsAndGaps)
{
    // Ordinals start at 1 for the first day of year 1. The second argument is the fallback for a
    // leg without a usable date.
    FitLeg first = call("BUY", 100, QDate(1, 1, 1));
    EXPECT_EQ(exp_ord(first, -1), 1);
    FitLeg known = call("BUY", 100, QDate(2024, 1, 1));
    EXPECT_EQ(exp_ord(known, -1), 738886);  // the proleptic ordinal of 2024-01-01

    FitLeg text_exp;
    // Text counts as an expiry being present but is not turned into a date, so exp has a value
    // while exp_ord returns the fallback 42. A JSON null counts as no expiry at all.
    text_exp.expiration = Json("2025-01-17");
    EXPECT_EQ(exp_ord(text_exp, 42), 42);
    EXPECT_TRUE(exp(text_exp));
    FitLeg null_exp;
    null_exp.expiration = Json(nullptr);
    EXPECT_FALSE(exp(null_exp));
    EXPECT_EQ(exp_ord(null_exp, 1000000000), 1000000000);

    const FitLeg a = call("BUY", 100, QDate(2025, 3, 21));
    const FitLeg b = call("SELL", 110, QDate(2025, 2, 19));
    // The gap is first minus second and keeps its sign: from 19 February to 21 March 2025 is 9 +
    // 21 = 30 days. It is empty when either leg lacks a real date.
    EXPECT_EQ(exp_gap_days(a, a), 0);
    EXPECT_EQ(exp_gap_days(a, b), 30);
    EXPECT_EQ(exp_gap_days(b, a), -30);
    EXPECT_FALSE(exp_gap_days(a, text_exp));
    EXPECT_FALSE(exp_gap_days(FitLeg{}, a));
}

TEST(StrategyKeys, VerticalProfiles)
{
    const QDate other(2025, 7, 18);
    FitLeg lower_case = FitLeg::option("buy", "call", 100, QDate(2025, 6, 20));
    FitLeg no_strike = call("SELL", 110);
    no_strike.attributes["strike"] = nullptr;
    FitLeg no_exp = call("SELL", 110);
    no_exp.expiration.reset();
    // The kind follows the long leg: bull when its strike is strictly below the short strike, bear
    // otherwise, for calls and puts alike. Equal strikes therefore read as bear. A wrong leg
    // count, two buys, mixed rights, different expiries or a missing strike or expiry leave the
    // kind empty and both strikes unset.
    const struct {
        std::vector<FitLeg> legs;
        const char* kind;
        double lower, upper;
    } cases[] = {
        {{call("BUY", 100), call("SELL", 110)}, "bull_call", 100, 110},
        {{call("SELL", 100), call("BUY", 110)}, "bear_call", 100, 110},
        {{put("BUY", 100), put("SELL", 110)}, "bull_put", 100, 110},
        {{put("BUY", 110), put("SELL", 100)}, "bear_put", 100, 110},
        {{call("BUY", 100), call("SELL", 100)}, "bear_call", 100, 100},
        {{put("SELL", 100), put("BUY", 100)}, "bear_put", 100, 100},
        {{lower_case, FitLeg::option("sell", "call", 110, QDate(2025, 6, 20))}, "bull_call", 100, 110},
        {{call("BUY", 100), call("SELL", 110), call("SELL", 120)}, "", 0, 0},
        {{call("BUY", 100), call("BUY", 110)}, "", 0, 0},
        {{call("BUY", 100), put("SELL", 110)}, "", 0, 0},
        {{call("BUY", 100), call("SELL", 110, other)}, "", 0, 0},
        {{call("BUY", 100), no_strike}, "", 0, 0},
        {{call("BUY", 100), no_exp}, "", 0, 0},
        {{}, "", 0, 0},
    };
    for (const auto& c : cases) {
        const VerticalProfile profile = vertical_profile(ptrs(c.legs));
        EXPECT_EQ(profile.kind, c.kind);
        if (profile.kind.isEmpty()) {
            EXPECT_FALSE(profile.lower);
            EXPECT_FALSE(profile.upper);
        } else {
            EXPECT_EQ(profile.lower, c.lower) << c.kind;
            EXPECT_EQ(profile.upper, c.upper) << c.kind;
        }
    }
}

TEST(StrategyKeys, SameExpirationAndQuantity)
{
    FitLeg undated = call("BUY", 100);
    undated.expiration.reset();
    // No legs means no shared expiry. One dated leg is enough for true, but an undated leg makes
    // the list fail, even beside two matching dates.
    EXPECT_FALSE(all_same_exp({}));
    const FitLeg dated = call("BUY", 100);
    EXPECT_TRUE(all_same_exp(ptrs({dated})));
    EXPECT_FALSE(all_same_exp(ptrs({undated})));
    EXPECT_FALSE(all_same_exp(ptrs({dated, dated, undated})));
    EXPECT_TRUE(all_same_exp(ptrs({dated, dated})));
    EXPECT_FALSE(all_same_exp(ptrs({dated, call("BUY", 100, QDate(2025, 6, 27))})));

    EXPECT_FALSE(all_same_qty({}));
    const FitLeg zero = FitLeg::option("BUY", "CALL", 100, QDate(2025, 1, 17), 0);
    const FitLeg one = FitLeg::option("BUY", "CALL", 100, QDate(2025, 1, 17), 1);
    const FitLeg two = FitLeg::option("BUY", "CALL", 100, QDate(2025, 1, 17), 2);
    // Quantities are compared as qty reads them: 0 counts as 1, so these two match.
    EXPECT_TRUE(all_same_qty(ptrs({zero, one})));
    EXPECT_FALSE(all_same_qty(ptrs({one, two})));
}

TEST(StrategyKeys, ContextNumbers)
{
    const Json ctx = {{"a", "NaN"}, {"b", "inf"}, {"c", " 2.5 "}, {"d", nullptr}, {"e", "x"}, {"f", -3}};
    // Text NaN is treated as missing here, unlike in number_with_nan, whereas infinity passes
    // through.
    EXPECT_FALSE(ctx_float(ctx, "a"));
    EXPECT_EQ(ctx_float(ctx, "b"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ctx_float(ctx, "c"), 2.5);
    EXPECT_FALSE(ctx_float(ctx, "d"));
    EXPECT_FALSE(ctx_float(ctx, "e"));
    EXPECT_EQ(ctx_float(ctx, "f"), -3.0);
    EXPECT_FALSE(ctx_float(ctx, "missing"));
    EXPECT_FALSE(ctx_float(Json(nullptr), "c"));
    EXPECT_FALSE(ctx_float(Json::array({1, 2}), "c"));
}

// Each form of a name matches by its own rule and no other.
TEST(StrategyKeys, FindsTheRowOfEachFormOfAName)
{
    using Form = StrategyNameForm;
    // Key matches exactly, without trimming or aliases. CatalogueId trims but keeps case, and
    // knows neither the alias csp nor the key calendar_call. TemplateName is exact down to a
    // trailing space. TemplateKeyForm compares normalized names, so a hyphen or odd case still
    // finds the template. Only the two template forms fill entry_template.
    const struct {
        const char* name;
        Form form;
        const char* key;  // nullptr: no row
        const char* entry_template;
    } cases[] = {
        {"vertical_call", Form::Key, "vertical_call", nullptr},
        {"bull_call_spread", Form::Key, nullptr, nullptr},
        {" vertical_call", Form::Key, nullptr, nullptr},
        {"wheel", Form::Key, "wheel", nullptr},
        {"", Form::Key, nullptr, nullptr},
        {" bull_call_spread\t", Form::CatalogueId, "vertical_call", nullptr},
        {"Bull_Call_Spread", Form::CatalogueId, nullptr, nullptr},
        {"ratio_spread", Form::CatalogueId, "ratio_spread", nullptr},
        {"calendar_call", Form::CatalogueId, nullptr, nullptr},
        {"csp", Form::CatalogueId, nullptr, nullptr},
        {"Bull Call Spread", Form::TemplateName, "vertical_call", "Bull Call Spread"},
        {"Vertical Put Spread", Form::TemplateName, "vertical_put", "Vertical Put Spread"},
        {"Short Put", Form::TemplateName, "short_put", "Short Put"},
        {"bull call spread", Form::TemplateName, nullptr, nullptr},
        {"Bull Call Spread ", Form::TemplateName, nullptr, nullptr},
        {" Bull-Call SPREAD ", Form::TemplateKeyForm, "vertical_call", "Bull Call Spread"},
        {"vertical_call_spread", Form::TemplateKeyForm, "vertical_call", "Vertical Call Spread"},
        {"single leg", Form::TemplateKeyForm, "single_leg", "Single Leg"},
        {"calendar_spread", Form::TemplateKeyForm, nullptr, nullptr},
        {"vertical_call", Form::TemplateKeyForm, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const StrategyMatch match = find_strategy(QString::fromUtf8(c.name), c.form);
        if (!c.key) {
            EXPECT_FALSE(match) << c.name;
            continue;
        }
        ASSERT_TRUE(match) << c.name;
        EXPECT_EQ(match.row->key, c.key) << c.name;
        if (c.entry_template) {
            ASSERT_NE(match.entry_template, nullptr) << c.name;
            EXPECT_EQ(match.entry_template->name, c.entry_template) << c.name;
        } else {
            EXPECT_EQ(match.entry_template, nullptr) << c.name;
        }
    }
    // Each inner blank or hyphen is replaced on its own, so the double space becomes two
    // underscores.
    EXPECT_EQ(template_key_form(QStringLiteral("  Bear-Put  Spread ")), "bear_put__spread");
}
