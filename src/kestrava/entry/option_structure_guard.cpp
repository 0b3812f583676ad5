/*
 * Compares entered option legs with a named template and turns the differences into advice texts.
 * The name is resolved through the strategy catalogue on each call, so no state is kept between
 * calls. Callers pass the expected legs in themselves, while the catalogue entry supplies the
 * template's own texts and checks. Whether a text is a warning is read back from its wording,
 * which ties the phrases built here to the tests on them.
 */
#include "kestrava/entry/option_structure_guard.h"

#include "strategies/entry_checks.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

namespace kestrava {

using trade::OptionLegList;
using trade::OptionLegRecord;

namespace {

// The result may be null for a name without an entry template, so each caller tests it before use.
const strategies::EntryTemplate* template_named(const QString& name)
{
    return strategies::find_strategy(name, strategies::StrategyNameForm::TemplateName).entry_template;
}

// Reduces the records to the four values handed to the catalogue's checks. Leg order is kept, so a
// position means the same leg on both sides.
std::vector<strategies::EntryLeg> entry_legs(const OptionLegList& legs)
{
    std::vector<strategies::EntryLeg> out;
    out.reserve(legs.size());
    for (const auto& leg : legs) {
        out.push_back({leg.side, leg.right, leg.strike, leg.expiration});
    }
    return out;
}

// Lower-cases the whole word before raising its first letter: "BUY" and "buy" both become "Buy".
// The empty word is returned as it is.
QString capitalized(const QString& word)
{
    const QString lower = word.toLower();
    return lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
}

QString expected_label(const OptionLegRecord& leg)
{
    return capitalized(leg.side) + QLatin1Char(' ') + capitalized(leg.right);
}

// Only side and right count as structure, compared exactly and with case. A different strike or
// expiration is not a difference here.
bool differs(const OptionLegRecord& leg, const OptionLegRecord& expected)
{
    return leg.side != expected.side || leg.right != expected.right;
}

// The note on keeping the template's legs ("both legs", "all four legs") on one expiration.
QString expiration_note(const QString& legs_phrase, bool split)
{
    return split ? QStringLiteral(" Keep ") + legs_phrase + QStringLiteral(" on the same expiration.")
                 : QStringLiteral(" Same expiration across ") + legs_phrase + QStringLiteral(" is standard.");
}

}  // namespace

QStringList option_template_button_names()
{
    return strategies::entry_template_buttons();
}

OptionLegList option_template_legs(const QString& name)
{
    const strategies::EntryTemplate* entry = template_named(name);
    if (!entry) {
        return {OptionLegRecord{}};
    }
    OptionLegList legs;
    for (const auto& [side, right] : entry->legs) {
        OptionLegRecord leg;
        leg.side = side;
        leg.right = right;
        // The leg goes through its dict form and back, so the list holds what from_dict makes of
        // the side and right rather than the record filled in above.
        legs.push_back(OptionLegRecord::from_dict(leg.to_dict()));
    }
    return legs;
}

bool shared_expiration_issue(const OptionLegList& legs)
{
    return strategies::shared_expiration_issue(entry_legs(legs));
}

LegAdvice leg_structure_advice(const QString& name, int index, const OptionLegList& legs, const OptionLegList& expected)
{
    // The warning flag follows from the first words of the text, for catalogue texts as well as
    // those built below. Rewording "Usually" or "Extra leg" at the start of a text therefore also
    // changes its flag.
    auto advice = [](const QString& text) {
        return LegAdvice{text,
                         text.startsWith(QLatin1String("Usually")) || text.startsWith(QLatin1String("Extra leg"))};
    };
    const strategies::EntryTemplate* entry = template_named(name);
    // Fixed advice wins over everything else, including the check for an extra leg, so such a
    // template gives the same text at every index.
    if (entry && !entry->fixed_advice.isEmpty()) {
        return advice(entry->fixed_advice);
    }
    // This must come before `expected` is indexed. `index` itself must not be negative, as it is
    // cast to an unsigned type below.
    if (index >= static_cast<int>(expected.size())) {
        return advice(QStringLiteral("Extra leg for this strategy."));
    }
    const OptionLegRecord& want = expected[static_cast<std::size_t>(index)];
    const QString label = expected_label(want);
    // An index past the entered legs skips the comparison and gets the advice for a fitting leg.
    if (index < static_cast<int>(legs.size()) && differs(legs[static_cast<std::size_t>(index)], want)) {
        return advice(QStringLiteral("Usually ") + label + QStringLiteral(" here."));
    }
    // Reached by a leg that matches but has no advice for its position, or whose template name is
    // unknown: "Buy Call fits <name>."
    if (!entry || index >= static_cast<int>(entry->position_advice.size())) {
        return advice(label + QStringLiteral(" fits ") + name + QLatin1Char('.'));
    }
    const strategies::PositionAdvice& own = entry->position_advice[static_cast<std::size_t>(index)];
    return advice((own.after_label ? label : QString()) + own.text +
                  expiration_note(entry->legs_phrase, shared_expiration_issue(legs)));
}

// Collects issues from the general rules first and the template's own checks last, then joins them
// into one line. With two expected legs and three entered, the count is reported once and only the
// first two legs are compared, since the loop stops at the shorter list.
QString structure_guard_message(const QString& name, const OptionLegList& legs, const OptionLegList& expected)
{
    QStringList issues;
    const int expected_count = static_cast<int>(expected.size());
    if (static_cast<int>(legs.size()) != expected_count) {
        issues << name + QStringLiteral(" usually uses ") + QString::number(expected_count) + QStringLiteral(" leg") +
                      (expected_count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
    }
    for (int i = 0; i < static_cast<int>(legs.size()) && i < expected_count; ++i) {
        if (differs(legs[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])) {
            issues << QStringLiteral("Leg ") + QString::number(i + 1) + QStringLiteral(" is usually ") +
                          expected_label(expected[static_cast<std::size_t>(i)]) + QLatin1Char('.');
        }
    }
    const strategies::EntryTemplate* entry = template_named(name);
    // The template's checks get all entered legs, even when the count is already off, and append
    // to the same list. One issue from them is enough to suppress the "looks aligned" text.
    if (entry && entry->checks) {
        entry->checks(entry_legs(legs), issues);
    }
    if (!issues.isEmpty()) {
        return QStringLiteral("Structure guard: ") + issues.join(QLatin1Char(' '));
    }
    const QString summary =
        entry && !entry->summary.isEmpty() ? entry->summary : QStringLiteral("These are advisories only.");
    return QStringLiteral("Structure guard: ") + name + QStringLiteral(" looks aligned. ") + summary;
}

// Relies on the exact phrase written by structure_guard_message. Change both together, and keep
// the phrase out of issue texts, or a message with issues would no longer count as a warning.
bool structure_guard_warns(const QString& message)
{
    return !message.contains(QLatin1String("looks aligned"));
}

AdviceColors advice_colors(bool warning, bool dark_theme)
{
    if (warning) {
        return dark_theme ? AdviceColors{QStringLiteral("#3a2d1f"), QStringLiteral("#7a5a32")}
                          : AdviceColors{QStringLiteral("#fff2dd"), QStringLiteral("#f3c27a")};
    }
    return dark_theme ? AdviceColors{QStringLiteral("#1f3328"), QStringLiteral("#3f6b50")}
                      : AdviceColors{QStringLiteral("#e7f6ea"), QStringLiteral("#9fd3aa")};
}

}  // namespace kestrava
