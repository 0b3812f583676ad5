/*
 * Checks the advice shown when a set of option legs does not look like the strategy it is named
 * after. A strategy name goes to option_template_legs, which yields the expected side and right of
 * the legs in order. That template and the actual legs then go to structure_guard_message for one
 * text on the whole structure, or to leg_structure_advice for the text and warning flag of a
 * single leg. structure_guard_warns reads a finished message and tells an advisory from an aligned
 * result. The shared expiration test and the advice colours are pinned separately.
 */
#include "kestrava/entry/option_structure_guard.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

using trade::OptionLegList;
using trade::OptionLegRecord;

namespace {

// One contract and no entry price are enough here, since the advice depends on side, right, strike
// and expiration. The default expiration makes legs match unless a row overrides it.
OptionLegRecord leg(const char* side, const char* right, double strike, const char* expiration = "2027-01-15")
{
    return test_support::option_leg(side, 1, right, strike, expiration, std::nullopt);
}

QString message(const char* name, const OptionLegList& legs)
{
    // The same name selects the template and appears in the message text, so both arguments must
    // come from one string.
    const QString n = QString::fromLatin1(name);
    return kestrava::structure_guard_message(n, legs, kestrava::option_template_legs(n));
}

// Flattens a leg list into text such as "buy put, sell put", so one comparison covers the number
// of legs, their order, and the side and right in each position.
QString sides(const OptionLegList& legs)
{
    QStringList out;
    for (const auto& l : legs) {
        out << l.side + QLatin1Char(' ') + l.right;
    }
    return out.join(QStringLiteral(", "));
}

}  // namespace

TEST(OptionTemplates, DefaultLegsAndFallback)
{
    struct Case {
        const char* name;
        const char* legs;
    };
    // Names match exactly, including case and spaces: "iron condor" and " Iron Condor" miss the
    // four-leg template and get the single buy call, as does an empty name. Leg order matters too,
    // because the guard compares legs with the template by position.
    const Case cases[] = {
        {"Single Leg", "buy call"},
        {"Short Put", "sell put"},
        {"Bear Call Spread", "sell call, buy call"},
        {"Vertical Put Spread", "buy put, sell put"},
        {"Long Strangle", "buy call, buy put"},
        {"Iron Condor", "buy put, sell put, sell call, buy call"},
        {"iron condor", "buy call"},
        {" Iron Condor", "buy call"},
        {"", "buy call"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sides(kestrava::option_template_legs(QString::fromLatin1(c.name))), QString::fromLatin1(c.legs))
            << c.name;
    }
    auto legs = kestrava::option_template_legs(QStringLiteral("Long Call"));
    // Editing a returned list must not alter the template itself. After leg 0 gets a strike of 50
    // here, a new request for the same name still has to give 0.0.
    legs[0].strike = 50;
    EXPECT_EQ(kestrava::option_template_legs(QStringLiteral("Long Call"))[0].strike, 0.0);
    EXPECT_EQ(kestrava::option_template_button_names().size(), 12);
}

TEST(OptionStructureGuard, WholeStructureMessages)
{
    // Advisories that apply together follow one shared head, separated by a space. A Bull Call
    // Spread with a third leg on a later date reports the leg count first and then the expiration.
    const QString head = QStringLiteral("Structure guard: ");
    struct Case {
        const char* name;
        OptionLegList legs;
        QString expected;
    };
    // Straddle strikes may differ by about 0.01, compared as raw doubles: 50.01 - 50 comes out
    // just under 0.01 and passes, while 100.01 - 100 comes out just over and warns. The condor at
    // 90, 106, 105, 110 steps up on both sides, so what remains to report is the short put at 106
    // above the short call at 105. A strike of 0 or an empty expiration counts as not filled in
    // and is left out of the comparison. Expirations compare as text, so 2027-1-15 and 2027-01-15
    // differ.
    const std::vector<Case> cases = {
        {"Long Straddle",
         {leg("buy", "call", 100), leg("buy", "put", 100.01)},
         head + "Straddles usually use the same or very close strikes."},
        {"Long Straddle",
         {leg("buy", "call", 50), leg("buy", "put", 50.01)},
         head + "Long Straddle looks aligned. Use the same expiration and usually the same or very close strikes."},
        {"Long Straddle",
         {leg("buy", "call", 100), leg("buy", "put", 100.5)},
         head + "Straddles usually use the same or very close strikes."},
        {"Iron Condor",
         {leg("buy", "put", 90), leg("sell", "put", 95), leg("sell", "call", 105), leg("buy", "call", 110)},
         head + "Iron Condor looks aligned. Use one expiration across all four legs, with put strikes below call "
                "strikes."},
        {"Iron Condor",
         {leg("buy", "put", 95), leg("sell", "put", 90), leg("sell", "call", 105), leg("buy", "call", 110)},
         head + "Put-side strikes usually step up from long wing to short strike."},
        {"Iron Condor",
         {leg("buy", "put", 90), leg("sell", "put", 106), leg("sell", "call", 105), leg("buy", "call", 110)},
         head + "The short put strike usually stays below the short call strike."},
        {"Iron Condor", {}, head + "Iron Condor usually uses 4 legs."},
        {"Bull Call Spread",
         {leg("buy", "call", 100), leg("sell", "call", 100)},
         head + "Vertical spreads usually use different strikes. For a call spread, leg 1 is usually the lower strike "
                "and leg 2 the higher strike."},
        {"Bull Call Spread",
         {leg("sell", "call", 100), leg("buy", "call", 110)},
         head + "Leg 1 is usually Buy Call. Leg 2 is usually Sell Call."},
        {"Bull Call Spread",
         {leg("buy", "call", 100), leg("sell", "call", 110), leg("buy", "put", 0, "2027-02-19")},
         head + "Bull Call Spread usually uses 2 legs. Vertical spreads usually share one expiration."},
        {"Bull Put Spread",
         {leg("sell", "put", 95), leg("buy", "put", 90)},
         head +
             "Bull Put Spread looks aligned. Credit put spread: same expiration, sell the higher strike put, then buy "
             "the lower strike put."},
        {"Bull Put Spread",
         {leg("sell", "put", 95), leg("buy", "put", 0, "")},
         head +
             "Bull Put Spread looks aligned. Credit put spread: same expiration, sell the higher strike put, then buy "
             "the lower strike put."},
        {"Long Strangle",
         {leg("buy", "call", 95), leg("buy", "put", 105)},
         head + "In this template, leg 1 is usually the higher call strike and leg 2 the lower put strike."},
        {"Long Strangle",
         {leg("buy", "call", 100), leg("buy", "put", 100)},
         head + "Strangles usually separate the call and put strikes. In this template, leg 1 is usually the higher "
                "call strike and leg 2 the lower put strike."},
        {"Long Call", {leg("sell", "put", 100)}, head + "Leg 1 is usually Buy Call."},
        {"Long Call", {leg("buy", "call", 100)}, head + "Long Call looks aligned. These are advisories only."},
        {"Vertical Call Spread",
         {leg("buy", "call", 100), leg("sell", "call", 105, "2027-1-15")},
         head + "Vertical spreads usually share one expiration."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message(c.name, c.legs), c.expected) << c.name;
    }
    // The warning state is derived from the message text alone, so a change to the wording of the
    // aligned messages has to keep this pair of results intact.
    EXPECT_TRUE(kestrava::structure_guard_warns(head + "Leg 1 is usually Buy Call."));
    EXPECT_FALSE(kestrava::structure_guard_warns(message("Long Call", {leg("buy", "call", 100)})));
}

TEST(OptionStructureGuard, PerLegAdvice)
{
    auto advice = [](const char* name, int index, const OptionLegList& legs) {
        const QString n = QString::fromLatin1(name);
        return kestrava::leg_structure_advice(n, index, legs, kestrava::option_template_legs(n));
    };
    // A sell put differs from the expected buy call in both side and right, which sets the warning
    // flag; the text names the expected leg, not the one entered.
    const auto long_call = advice("Long Call", 0, {leg("sell", "put", 1)});
    EXPECT_EQ(long_call.text, QStringLiteral("Usually a Buy Call. Pick the strike you want upside exposure on."));
    EXPECT_TRUE(long_call.warning);
    EXPECT_FALSE(advice("Single Leg", 0, {leg("buy", "call", 1)}).warning);

    // Index 2 lies past the two legs of the spread template, so there is no expected leg to
    // compare with. It warns although the leg itself is a plain buy call.
    const OptionLegList three = {leg("buy", "call", 100), leg("sell", "call", 110), leg("buy", "call", 120)};
    EXPECT_EQ(advice("Bull Call Spread", 2, three).text, QStringLiteral("Extra leg for this strategy."));
    EXPECT_TRUE(advice("Bull Call Spread", 2, three).warning);

    // The legs are judged by position, so a spread entered in reverse gets a correction on both
    // legs rather than being recognised as the same pair.
    const OptionLegList swapped = {leg("sell", "call", 100), leg("buy", "call", 110)};
    EXPECT_EQ(advice("Bull Call Spread", 0, swapped).text, QStringLiteral("Usually Buy Call here."));
    EXPECT_EQ(advice("Bull Call Spread", 1, swapped).text, QStringLiteral("Usually Sell Call here."));

    // Leg 0 has the expected side and right, so it carries no warning even though the other leg
    // expires on a different date. The text only reminds the user of the shared expiration; the
    // mismatch itself is reported by the whole-structure message.
    const OptionLegList split = {leg("buy", "call", 100), leg("sell", "call", 110, "2027-02-19")};
    const auto first = advice("Bull Call Spread", 0, split);
    EXPECT_EQ(first.text,
              QStringLiteral(
                  "Buy Call here. This leg is usually the lower strike call. Keep both legs on the same expiration."));
    EXPECT_FALSE(first.warning);

    const OptionLegList condor = {leg("buy", "put", 90), leg("sell", "put", 95), leg("sell", "call", 105),
                                  leg("buy", "call", 110)};
    EXPECT_EQ(advice("Iron Condor", 3, condor).text,
              QStringLiteral("Buy Call fits the condor. Usually the higher call wing. Same expiration across all four "
                             "legs is standard."));
    EXPECT_EQ(advice("Vertical Call Spread", 0, {leg("buy", "call", 1)}).text,
              QStringLiteral("Buy Call fits Vertical Call Spread."));
}

TEST(OptionStructureGuard, SharedExpirationAndColours)
{
    // An empty expiration is ignored rather than treated as a different date, so a half-filled
    // form does not raise the issue. Two filled dates that differ do.
    EXPECT_FALSE(kestrava::shared_expiration_issue({leg("buy", "call", 1), leg("buy", "put", 1, "")}));
    EXPECT_TRUE(kestrava::shared_expiration_issue({leg("buy", "call", 1), leg("buy", "put", 1, "2027-02-19")}));
    // The first flag picks the hue, amber for a warning and green otherwise; the second picks the
    // dark or the light shades.
    EXPECT_EQ(kestrava::advice_colors(true, true).background, QStringLiteral("#3a2d1f"));
    EXPECT_EQ(kestrava::advice_colors(true, false).border, QStringLiteral("#f3c27a"));
    EXPECT_EQ(kestrava::advice_colors(false, true).border, QStringLiteral("#3f6b50"));
    EXPECT_EQ(kestrava::advice_colors(false, false).background, QStringLiteral("#e7f6ea"));
}
