/*
 * Fills a row's cycle content with the facts of one position. The option legs are first sorted
 * into four lists by side and right, each ordered by strike and date. The row's roles then pick a
 * leg from either end of a list, and the setup lines and outcome headings are written from those
 * picks. A position that already holds shares or certain legs can switch the whole text to the
 * row's second phase.
 */
#include "trade/cycle_content.h"

#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"
#include "trade/snapshot_payload.h"
#include "trade/snapshot_strategy.h"

#include <algorithm>
#include <variant>

namespace trade {

namespace {

using Role = std::optional<SnapshotOptionLeg>;
using LegList = std::vector<SnapshotOptionLeg>;

// The lists hold copies, so a reference from legs_of stays valid only as long as this object
// lives.
struct SortedLegs {
    LegList long_calls;
    LegList short_calls;
    LegList long_puts;
    LegList short_puts;
};

// A leg without a strike sorts as 0, ahead of the legs with a positive strike.
double order_strike(const SnapshotOptionLeg& leg)
{
    return leg.strike.value_or(0.0);
}

SortedLegs sort_legs(const std::vector<SnapshotOptionLeg>& legs)
{
    SortedLegs s;
    for (const SnapshotOptionLeg& leg : legs) {
        const bool call = leg.right == QLatin1String("CALL");
        if (!call && leg.right != QLatin1String("PUT")) {
            continue;
        }
        if (leg.side == QLatin1String("BUY")) {
            (call ? s.long_calls : s.long_puts).push_back(leg);
        } else if (leg.side == QLatin1String("SELL")) {
            (call ? s.short_calls : s.short_puts).push_back(leg);
        }
    }
    // Lowest strike first, then the earliest date; an undated leg ("—") after the dated ones.
    const auto by_order_key = [](const SnapshotOptionLeg& a, const SnapshotOptionLeg& b) {
        const double ka = order_strike(a);
        const double kb = order_strike(b);
        // The date decides only between equal strikes. Legs equal in both keep their incoming
        // order through the stable sort, so a role picks the same leg for the same input.
        if (ka != kb) {
            return ka < kb;
        }
        return snapshot_date(a.expiration) < snapshot_date(b.expiration);
    };
    for (LegList* list : {&s.long_calls, &s.short_calls, &s.long_puts, &s.short_puts}) {
        std::stable_sort(list->begin(), list->end(), by_order_key);
    }
    return s;
}

const LegList& legs_of(const SortedLegs& legs, strategies::CycleLegs which)
{
    switch (which) {
    case strategies::CycleLegs::LongCalls:
        return legs.long_calls;
    case strategies::CycleLegs::ShortCalls:
        return legs.short_calls;
    case strategies::CycleLegs::LongPuts:
        return legs.long_puts;
    case strategies::CycleLegs::ShortPuts:
        break;
    }
    return legs.short_puts;
}

Role role_leg(const SortedLegs& legs, const strategies::CycleRole& role)
{
    const LegList* list = &legs_of(legs, role.legs);
    // The second list is a substitute, not an addition: it is read only when the first one is
    // empty.
    if (list->empty() && role.or_else) {
        list = &legs_of(legs, *role.or_else);
    }
    if (list->empty()) {
        return Role();
    }
    // With short calls at 105 and 110, a role with `last` set gives the 110 leg and one without it
    // the 105 leg. A single leg serves both.
    return Role(role.last ? list->back() : list->front());
}

// The heading with the role's strike when it has one other than 0, else the fixed fallback.
QString outcome_title(const SortedLegs& legs, const strategies::CycleOutcome& outcome)
{
    if (outcome.heading) {
        const Role role = role_leg(legs, outcome.heading->role);
        if (role && role->strike && *role->strike != 0.0) {
            return outcome.heading->prefix + general_number(*role->strike);
        }
    }
    return outcome.title;
}

}  // namespace

std::optional<SnapshotCycleSpec> build_cycle_spec(const SnapshotContext& ctx)
{
    const strategies::StrategyRow* row =
        strategies::find_strategy(snapshot_strategy_key(ctx.strategy_key), strategies::StrategyNameForm::Key).row;
    // The row is null when no key matches, so it must be tested before its cycle is read.
    if (!row || !row->cycle) {
        return std::nullopt;
    }
    const strategies::CycleContent& content = *row->cycle;
    const SortedLegs legs = sort_legs(ctx.option_legs);
    // A row without a holding phase keeps its ordinary phase whatever is held. A zero or negative
    // share count does not switch the phase by itself, but a leg in the holding list does.
    const bool holding =
        content.holding_phase && (ctx.stock_shares > 0 || !legs_of(legs, content.holding_legs).empty());
    const strategies::CyclePhase& phase = holding ? *content.holding_phase : content.phase;
    const QString spot_text = ctx.spot && *ctx.spot > 0 ? QStringLiteral("Spot ~ ") + snapshot_money(*ctx.spot)
                                                        : ctx.symbol + QStringLiteral(" current structure");

    SnapshotCycleSpec spec;
    spec.title = ctx.strategy_label + QStringLiteral(" Snapshot");
    spec.subtitle = ctx.symbol + phase.subtitle;
    spec.setup_title = phase.setup_title;
    // Each line is one of four kinds; the last branch takes the fixed text, so a new kind in the
    // variant needs its own branch before it, or std::get throws.
    for (const strategies::CycleSetupLine& line : phase.setup_lines) {
        if (std::holds_alternative<strategies::CycleSpotLine>(line)) {
            spec.setup_lines << spot_text;
        } else if (const auto* role = std::get_if<strategies::CycleRole>(&line)) {
            spec.setup_lines << fmt_leg_summary(role_leg(legs, *role));
        } else if (std::holds_alternative<strategies::CycleSharesLine>(line)) {
            spec.setup_lines << QStringLiteral("Shares open: ") + QString::number(ctx.stock_shares);
        } else {
            spec.setup_lines << std::get<QString>(line);
        }
    }
    spec.focus_title = phase.focus_title;
    spec.focus_lines = phase.focus_lines;
    for (const strategies::CycleOutcome& outcome : phase.outcomes) {
        spec.outcomes.push_back({outcome_title(legs, outcome), outcome.lines, outcome.tone});
    }
    spec.footer = phase.footer;
    return spec;
}

}  // namespace trade
