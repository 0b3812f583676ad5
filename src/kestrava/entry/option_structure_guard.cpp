#include "kestrava/entry/option_structure_guard.h"

#include <QSet>

#include <cmath>
#include <map>

namespace kestrava {
namespace {

OptionLegRecord leg_of(const char* side, const char* right)
{
    OptionLegRecord leg;
    leg.side = QString::fromLatin1(side);
    leg.right = QString::fromLatin1(right);
    return leg;
}

const std::map<QString, OptionLegList>& template_table()
{
    static const std::map<QString, OptionLegList> table = {
        {QStringLiteral("Single Leg"), {leg_of("buy", "call")}},
        {QStringLiteral("Long Call"), {leg_of("buy", "call")}},
        {QStringLiteral("Long Put"), {leg_of("buy", "put")}},
        {QStringLiteral("Short Call"), {leg_of("sell", "call")}},
        {QStringLiteral("Short Put"), {leg_of("sell", "put")}},
        {QStringLiteral("Bull Call Spread"), {leg_of("buy", "call"), leg_of("sell", "call")}},
        {QStringLiteral("Bear Call Spread"), {leg_of("sell", "call"), leg_of("buy", "call")}},
        {QStringLiteral("Bull Put Spread"), {leg_of("sell", "put"), leg_of("buy", "put")}},
        {QStringLiteral("Bear Put Spread"), {leg_of("buy", "put"), leg_of("sell", "put")}},
        {QStringLiteral("Vertical Call Spread"), {leg_of("buy", "call"), leg_of("sell", "call")}},
        {QStringLiteral("Vertical Put Spread"), {leg_of("buy", "put"), leg_of("sell", "put")}},
        {QStringLiteral("Long Straddle"), {leg_of("buy", "call"), leg_of("buy", "put")}},
        {QStringLiteral("Long Strangle"), {leg_of("buy", "call"), leg_of("buy", "put")}},
        {QStringLiteral("Iron Condor"),
         {leg_of("buy", "put"), leg_of("sell", "put"), leg_of("sell", "call"), leg_of("buy", "call")}},
    };
    return table;
}

QString capitalized(const QString& word)
{
    const QString lower = word.toLower();
    return lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
}

QString expected_label(const OptionLegRecord& leg)
{
    return capitalized(leg.side) + QLatin1Char(' ') + capitalized(leg.right);
}

bool differs(const OptionLegRecord& leg, const OptionLegRecord& expected)
{
    return leg.side != expected.side || leg.right != expected.right;
}

std::vector<double> strikes_of(const OptionLegList& legs, int first_count)
{
    std::vector<double> strikes;
    for (int i = 0; i < first_count && i < static_cast<int>(legs.size()); ++i) {
        if (legs[i].strike > 0) {
            strikes.push_back(legs[i].strike);
        }
    }
    return strikes;
}

std::vector<double> strikes_with_right(const OptionLegList& legs, const char* right)
{
    std::vector<double> strikes;
    for (const auto& leg : legs) {
        if (leg.right == QLatin1String(right) && leg.strike > 0) {
            strikes.push_back(leg.strike);
        }
    }
    return strikes;
}

const QStringList& fixed_templates()
{
    static const QStringList names = {QStringLiteral("Single Leg"), QStringLiteral("Long Call"),
                                      QStringLiteral("Long Put"), QStringLiteral("Short Call"),
                                      QStringLiteral("Short Put")};
    return names;
}

QString fixed_advice(const QString& name)
{
    if (name == QLatin1String("Single Leg")) {
        return QStringLiteral("Single-leg trade. Match side, right, strike, and expiration to your thesis.");
    }
    if (name == QLatin1String("Long Call")) {
        return QStringLiteral("Usually a Buy Call. Pick the strike you want upside exposure on.");
    }
    if (name == QLatin1String("Long Put")) {
        return QStringLiteral("Usually a Buy Put. Pick the strike you want downside exposure on.");
    }
    if (name == QLatin1String("Short Call")) {
        return QStringLiteral("Usually a Sell Call. Use the strike where you want capped upside risk.");
    }
    return QStringLiteral("Usually a Sell Put. Use the strike where you are willing to take downside risk.");
}

bool is_call_spread(const QString& name)
{
    return name == QLatin1String("Bull Call Spread") || name == QLatin1String("Bear Call Spread") ||
           name == QLatin1String("Vertical Call Spread");
}

bool is_put_spread(const QString& name)
{
    return name == QLatin1String("Bull Put Spread") || name == QLatin1String("Bear Put Spread") ||
           name == QLatin1String("Vertical Put Spread");
}

bool is_vertical(const QString& name)
{
    return is_call_spread(name) || is_put_spread(name);
}

}  // namespace

QStringList option_template_button_names()
{
    return {QStringLiteral("Single Leg"),       QStringLiteral("Long Call"),       QStringLiteral("Long Put"),
            QStringLiteral("Short Call"),       QStringLiteral("Short Put"),       QStringLiteral("Bull Call Spread"),
            QStringLiteral("Bear Call Spread"), QStringLiteral("Bull Put Spread"), QStringLiteral("Bear Put Spread"),
            QStringLiteral("Long Straddle"),    QStringLiteral("Long Strangle"),   QStringLiteral("Iron Condor")};
}

OptionLegList option_template_legs(const QString& name)
{
    const auto& table = template_table();
    const auto it = table.find(name);
    const OptionLegList source =
        it == table.end() ? OptionLegList{OptionLegRecord{}} : it->second;
    OptionLegList legs;
    for (const auto& leg : source) {
        legs.push_back(OptionLegRecord::from_dict(leg.to_dict()));
    }
    return legs;
}

bool shared_expiration_issue(const OptionLegList& legs)
{
    QSet<QString> seen;
    for (const auto& leg : legs) {
        const QString expiration = leg.expiration.trimmed();
        if (!expiration.isEmpty()) {
            seen.insert(expiration);
        }
    }
    return seen.size() > 1;
}

LegAdvice leg_structure_advice(const QString& name, int index, const OptionLegList& legs,
                               const OptionLegList& expected)
{
    auto advice = [](const QString& text) {
        return LegAdvice{text,
                         text.startsWith(QLatin1String("Usually")) || text.startsWith(QLatin1String("Extra leg"))};
    };
    if (fixed_templates().contains(name)) {
        return advice(fixed_advice(name));
    }
    if (index >= static_cast<int>(expected.size())) {
        return advice(QStringLiteral("Extra leg for this strategy."));
    }
    const OptionLegRecord& want = expected[static_cast<std::size_t>(index)];
    const QString label = expected_label(want);
    if (index < static_cast<int>(legs.size()) && differs(legs[static_cast<std::size_t>(index)], want)) {
        return advice(QStringLiteral("Usually ") + label + QStringLiteral(" here."));
    }
    const bool split = shared_expiration_issue(legs);
    const QString e2 = split ? QStringLiteral(" Keep both legs on the same expiration.")
                             : QStringLiteral(" Same expiration across both legs is standard.");
    const QString e4 = split ? QStringLiteral(" Keep all four legs on the same expiration.")
                             : QStringLiteral(" Same expiration across all four legs is standard.");
    const int position = index + 1;
    if (name == QLatin1String("Bull Call Spread")) {
        return advice(position == 1
                          ? QStringLiteral("Buy Call here. This leg is usually the lower strike call.") + e2
                          : QStringLiteral("Sell Call here. This leg is usually the higher strike call.") + e2);
    }
    if (name == QLatin1String("Bear Call Spread")) {
        return advice(position == 1
                          ? QStringLiteral("Sell Call here. This leg is usually the lower strike short call.") + e2
                          : QStringLiteral("Buy Call here. This leg is usually the higher strike protection call.") +
                                e2);
    }
    if (name == QLatin1String("Bull Put Spread")) {
        return advice(position == 1
                          ? QStringLiteral("Sell Put here. This leg is usually the higher strike short put.") + e2
                          : QStringLiteral("Buy Put here. This leg is usually the lower strike protection put.") + e2);
    }
    if (name == QLatin1String("Bear Put Spread")) {
        return advice(position == 1 ? QStringLiteral("Buy Put here. This leg is usually the higher strike put.") + e2
                                    : QStringLiteral("Sell Put here. This leg is usually the lower strike put.") + e2);
    }
    if (name == QLatin1String("Long Straddle")) {
        return advice(label +
                      QStringLiteral(" fits the straddle. Straddles usually use the same or very close strikes.") + e2);
    }
    if (name == QLatin1String("Long Strangle")) {
        return advice(label +
                      (position == 1
                           ? QStringLiteral(" fits the strangle. This leg is usually the higher strike call.")
                           : QStringLiteral(" fits the strangle. This leg is usually the lower strike put.")) +
                      e2);
    }
    if (name == QLatin1String("Iron Condor")) {
        static const char* const roles[] = {"Usually the lower put wing.", "Usually the higher put short strike.",
                                            "Usually the lower call short strike.", "Usually the higher call wing."};
        return advice(label + QStringLiteral(" fits the condor. ") + QString::fromLatin1(roles[index]) + e4);
    }
    return advice(label + QStringLiteral(" fits ") + name + QLatin1Char('.'));
}

QString structure_guard_message(const QString& name, const OptionLegList& legs,
                                const OptionLegList& expected)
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

    const bool split = shared_expiration_issue(legs);
    const std::vector<double> pair = strikes_of(legs, 2);
    const bool two = pair.size() == 2;
    QString summary = QStringLiteral("These are advisories only.");
    if (is_vertical(name)) {
        if (split) {
            issues << QStringLiteral("Vertical spreads usually share one expiration.");
        }
        if (two && std::fabs(pair[0] - pair[1]) < 0.0001) {
            issues << QStringLiteral("Vertical spreads usually use different strikes.");
        }
        if (is_call_spread(name) && two && pair[0] >= pair[1]) {
            issues << QStringLiteral(
                "For a call spread, leg 1 is usually the lower strike and leg 2 the higher strike.");
        }
        if (is_put_spread(name) && two && pair[0] <= pair[1]) {
            issues << QStringLiteral(
                "For a put spread, leg 1 is usually the higher strike and leg 2 the lower strike.");
        }
    } else if (name == QLatin1String("Long Straddle")) {
        if (split) {
            issues << QStringLiteral("Straddles usually share one expiration.");
        }
        if (two && std::fabs(pair[0] - pair[1]) > 0.01) {
            issues << QStringLiteral("Straddles usually use the same or very close strikes.");
        }
        summary = QStringLiteral("Use the same expiration and usually the same or very close strikes.");
    } else if (name == QLatin1String("Long Strangle")) {
        if (split) {
            issues << QStringLiteral("Strangles usually share one expiration.");
        }
        if (two && std::fabs(pair[0] - pair[1]) < 0.0001) {
            issues << QStringLiteral("Strangles usually separate the call and put strikes.");
        }
        if (two && pair[0] <= pair[1]) {
            issues << QStringLiteral(
                "In this template, leg 1 is usually the higher call strike and leg 2 the lower put strike.");
        }
        summary = QStringLiteral("Use the same expiration, with the call strike above the put strike.");
    } else if (name == QLatin1String("Iron Condor")) {
        if (split) {
            issues << QStringLiteral("Iron condors usually share one expiration across all four legs.");
        }
        const std::vector<double> puts = strikes_with_right(legs, "put");
        const std::vector<double> calls = strikes_with_right(legs, "call");
        if (puts.size() == 2 && puts[0] >= puts[1]) {
            issues << QStringLiteral("Put-side strikes usually step up from long wing to short strike.");
        }
        if (calls.size() == 2 && calls[0] >= calls[1]) {
            issues << QStringLiteral("Call-side strikes usually step up from short strike to long wing.");
        }
        if (puts.size() == 2 && calls.size() == 2 && puts[1] >= calls[0]) {
            issues << QStringLiteral("The short put strike usually stays below the short call strike.");
        }
        summary = QStringLiteral("Use one expiration across all four legs, with put strikes below call strikes.");
    }
    if (name == QLatin1String("Bull Call Spread")) {
        summary = QStringLiteral(
            "Debit call spread: same expiration, buy the lower strike call, then sell the higher strike call.");
    } else if (name == QLatin1String("Bear Call Spread")) {
        summary = QStringLiteral(
            "Credit call spread: same expiration, sell the lower strike call, then buy the higher strike call.");
    } else if (name == QLatin1String("Bull Put Spread")) {
        summary = QStringLiteral(
            "Credit put spread: same expiration, sell the higher strike put, then buy the lower strike put.");
    } else if (name == QLatin1String("Bear Put Spread")) {
        summary = QStringLiteral(
            "Debit put spread: same expiration, buy the higher strike put, then sell the lower strike put.");
    } else if (name == QLatin1String("Vertical Call Spread")) {
        summary = QStringLiteral("Use the same expiration, keep leg 1 lower than leg 2, and keep both legs as calls.");
    } else if (name == QLatin1String("Vertical Put Spread")) {
        summary = QStringLiteral("Use the same expiration, keep leg 1 higher than leg 2, and keep both legs as puts.");
    }

    if (!issues.isEmpty()) {
        return QStringLiteral("Structure guard: ") + issues.join(QLatin1Char(' '));
    }
    return QStringLiteral("Structure guard: ") + name + QStringLiteral(" looks aligned. ") + summary;
}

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
