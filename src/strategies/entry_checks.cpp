/*
 * Turns the entered legs into advisory sentences appended to the caller's issue list. Each
 * template's function extracts strikes by leg position or by right, then compares them only when
 * exactly two were entered, so a half-filled form raises no strike remarks. Expirations are
 * compared separately as text. Nothing here sorts the legs, so their order is part of what is
 * judged, and a leg's side is not read.
 */
#include "strategies/entry_checks.h"

#include <QSet>

#include <cmath>

namespace strategies {

namespace {

// The entered strikes (above 0) of the first `first_count` legs.
std::vector<double> strikes_of(const std::vector<EntryLeg>& legs, int first_count)
{
    // Strikes not entered are dropped rather than kept as 0, so strikes of 0 and 105 give a single
    // value. Callers test for size 2 before they index, which also proves that pair[0] is leg 1
    // and pair[1] is leg 2.
    std::vector<double> strikes;
    for (int i = 0; i < first_count && i < static_cast<int>(legs.size()); ++i) {
        if (legs[static_cast<std::size_t>(i)].strike > 0) {
            strikes.push_back(legs[static_cast<std::size_t>(i)].strike);
        }
    }
    return strikes;
}

// Keeps leg order, which the condor's ladder relies on. The right must match exactly, in lower
// case as the callers pass it.
std::vector<double> strikes_with_right(const std::vector<EntryLeg>& legs, const char* right)
{
    std::vector<double> strikes;
    for (const EntryLeg& leg : legs) {
        if (leg.right == QLatin1String(right) && leg.strike > 0) {
            strikes.push_back(leg.strike);
        }
    }
    return strikes;
}

void vertical_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    const std::vector<double> pair = strikes_of(legs, 2);
    if (shared_expiration_issue(legs)) {
        issues << QStringLiteral("Vertical spreads usually share one expiration.");
    }
    if (pair.size() == 2 && std::fabs(pair[0] - pair[1]) < 0.0001) {
        issues << QStringLiteral("Vertical spreads usually use different strikes.");
    }
}

}  // namespace

// True signals the problem, not the shared state. Blank texts are ignored, so one dated leg beside
// an undated one gives false, but the same day written in two ways counts as two.
bool shared_expiration_issue(const std::vector<EntryLeg>& legs)
{
    QSet<QString> seen;
    for (const EntryLeg& leg : legs) {
        const QString expiration = leg.expiration.trimmed();
        if (!expiration.isEmpty()) {
            seen.insert(expiration);
        }
    }
    return seen.size() > 1;
}

namespace detail {

void call_spread_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    vertical_checks(legs, issues);
    const std::vector<double> pair = strikes_of(legs, 2);
    // Equal strikes count as the wrong order too, so 100 and 100 add this remark after the one
    // from vertical_checks.
    if (pair.size() == 2 && pair[0] >= pair[1]) {
        issues << QStringLiteral("For a call spread, leg 1 is usually the lower strike and leg 2 the higher strike.");
    }
}

void put_spread_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    vertical_checks(legs, issues);
    const std::vector<double> pair = strikes_of(legs, 2);
    if (pair.size() == 2 && pair[0] <= pair[1]) {
        issues << QStringLiteral("For a put spread, leg 1 is usually the higher strike and leg 2 the lower strike.");
    }
}

void straddle_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    const std::vector<double> pair = strikes_of(legs, 2);
    if (shared_expiration_issue(legs)) {
        issues << QStringLiteral("Straddles usually share one expiration.");
    }
    // The tolerance is wider than the 0.0001 used for equality elsewhere: 100 and 100.005 pass,
    // 100 and 101 are remarked on.
    if (pair.size() == 2 && std::fabs(pair[0] - pair[1]) > 0.01) {
        issues << QStringLiteral("Straddles usually use the same or very close strikes.");
    }
}

void strangle_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    const std::vector<double> pair = strikes_of(legs, 2);
    if (shared_expiration_issue(legs)) {
        issues << QStringLiteral("Strangles usually share one expiration.");
    }
    if (pair.size() == 2 && std::fabs(pair[0] - pair[1]) < 0.0001) {
        issues << QStringLiteral("Strangles usually separate the call and put strikes.");
    }
    // Position alone decides which strike is taken for the call; the legs' rights are not checked
    // here.
    if (pair.size() == 2 && pair[0] <= pair[1]) {
        issues << QStringLiteral(
            "In this template, leg 1 is usually the higher call strike and leg 2 the lower put strike.");
    }
}

void iron_condor_checks(const std::vector<EntryLeg>& legs, QStringList& issues)
{
    if (shared_expiration_issue(legs)) {
        issues << QStringLiteral("Iron condors usually share one expiration across all four legs.");
    }
    const std::vector<double> puts = strikes_with_right(legs, "put");
    const std::vector<double> calls = strikes_with_right(legs, "call");
    // The ladder is read by position: long put, short put, short call, long call. Strikes 90, 95,
    // 105, 110 raise nothing, while puts 90 and 105 with calls 100 and 110 trip only the last
    // test, as 105 is not below 100.
    if (puts.size() == 2 && puts[0] >= puts[1]) {
        issues << QStringLiteral("Put-side strikes usually step up from long wing to short strike.");
    }
    if (calls.size() == 2 && calls[0] >= calls[1]) {
        issues << QStringLiteral("Call-side strikes usually step up from short strike to long wing.");
    }
    if (puts.size() == 2 && calls.size() == 2 && puts[1] >= calls[0]) {
        issues << QStringLiteral("The short put strike usually stays below the short call strike.");
    }
}

}  // namespace detail

}  // namespace strategies
