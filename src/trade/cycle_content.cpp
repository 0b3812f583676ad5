#include "trade/cycle_content.h"

#include "trade/snapshot_payload.h"
#include "trade/snapshot_strategy.h"

#include <algorithm>

namespace trade {

namespace {

using Role = std::optional<SnapshotOptionLeg>;
using LegList = std::vector<SnapshotOptionLeg>;

struct SortedLegs {
    LegList long_calls;
    LegList short_calls;
    LegList long_puts;
    LegList short_puts;
};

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

Role first_of(const LegList& list)
{
    return list.empty() ? Role() : Role(list.front());
}

Role last_of(const LegList& list)
{
    return list.empty() ? Role() : Role(list.back());
}

// The heading with the role's strike when it has one other than 0, else the fixed fallback.
QString heading(const char* prefix, const Role& role, const char* fallback)
{
    if (role && role->strike && *role->strike != 0.0) {
        return QString::fromUtf8(prefix) + general_number(*role->strike);
    }
    return QString::fromUtf8(fallback);
}

SnapshotOutcome outcome(const QString& title, QStringList lines, const char* tone)
{
    return {title, std::move(lines), QString::fromLatin1(tone)};
}

}  // namespace

std::optional<SnapshotCycleSpec> build_cycle_spec(const SnapshotContext& ctx)
{
    const QString key = snapshot_strategy_key(ctx.strategy_key);
    const SortedLegs legs = sort_legs(ctx.option_legs);
    const QString spot_text = ctx.spot && *ctx.spot > 0 ? QStringLiteral("Spot ~ ") + snapshot_money(*ctx.spot)
                                                        : ctx.symbol + QStringLiteral(" current structure");
    SnapshotCycleSpec spec;
    spec.title = ctx.strategy_label + QStringLiteral(" Snapshot");

    if (key == QLatin1String("pmcc")) {
        const Role long_call = first_of(legs.long_calls);
        const Role short_call = first_of(legs.short_calls);
        spec.subtitle =
            ctx.symbol + QStringLiteral(" cycle view built from the current long-call anchor and income leg.");
        spec.setup_title = QStringLiteral("Current Setup");
        spec.setup_lines = {spot_text, fmt_leg_summary(long_call), fmt_leg_summary(short_call)};
        spec.focus_title = QStringLiteral("Why the Structure Works");
        spec.focus_lines = {QStringLiteral("The long call is the stock-replacement anchor."),
                            QStringLiteral("The short call is the recurring income leg."),
                            QStringLiteral("Main job: manage the short call before it caps or assigns.")};
        spec.outcomes = {
            outcome(
                heading("Below ", short_call, "Below short call"),
                {"Short call can decay away", "Long call still carries the thesis", "Often sell another short call"},
                "green"),
            outcome("Near short strike",
                    {"Income is working", "Upside starts to cap", "Roll if the thesis still holds"}, "amber"),
            outcome("Sharp drop", {"Long call loses value", "Premium softens the hit", "Risk control still matters"},
                    "red"),
        };
        spec.footer =
            QStringLiteral("PMCC behaves more like a managed income cycle than a single expiration payoff line.");
        return spec;
    }
    if (key == QLatin1String("wheel")) {
        const Role short_put = first_of(legs.short_puts);
        const Role short_call = first_of(legs.short_calls);
        spec.setup_title = QStringLiteral("Current Phase");
        spec.focus_title = QStringLiteral("What Matters Now");
        if (ctx.stock_shares > 0 || short_call) {
            spec.subtitle = ctx.symbol + QStringLiteral(" wheel view in covered-call phase.");
            spec.setup_lines = {spot_text, QStringLiteral("Shares open: ") + QString::number(ctx.stock_shares),
                                fmt_leg_summary(short_call)};
            spec.focus_lines = {QStringLiteral("The stock position is the anchor now."),
                                QStringLiteral("The short call is the current income leg."),
                                QStringLiteral("Main job: manage call pressure versus call-away risk.")};
            spec.outcomes = {
                outcome(heading("Below ", short_call, "Below short call"),
                        {"Call can expire", "Income stays booked", "Often sell another call"}, "green"),
                outcome("Near short call",
                        {"Upside is getting capped", "Watch assignment timing", "Roll if you still want the shares"},
                        "amber"),
                outcome("Hard drop",
                        {"Stock dominates the risk", "Call premium helps only a little", "Recheck basis and thesis"},
                        "red"),
            };
            spec.footer = QStringLiteral(
                "Wheel trades are best read as phase-by-phase decisions instead of one static payoff picture.");
            return spec;
        }
        spec.subtitle = ctx.symbol + QStringLiteral(" wheel view in put-entry phase.");
        spec.setup_lines = {spot_text, fmt_leg_summary(short_put),
                            QStringLiteral("Goal: get paid to wait for entry or assignment")};
        spec.focus_lines = {QStringLiteral("The short put is the active income leg."),
                            QStringLiteral("Assignment is a phase change, not an automatic failure."),
                            QStringLiteral("Main job: decide whether you still want the stock at that basis.")};
        spec.outcomes = {
            outcome(heading("Above ", short_put, "Above short put"),
                    {"Put can expire worthless", "Premium stays booked", "Sell another CSP if the thesis remains"},
                    "green"),
            outcome("Near strike",
                    {"Assignment odds rise", "Review desired stock basis", "Prepare for covered-call phase"}, "amber"),
            outcome("Breakdown",
                    {"Downside keeps growing", "Assignment may no longer be attractive", "Risk plan matters"}, "red"),
        };
        spec.footer = QStringLiteral("Wheel entry is the opening phase of a longer income cycle.");
        return spec;
    }
    if (key == QLatin1String("calendar_call") || key == QLatin1String("calendar_put")) {
        const bool calls = key == QLatin1String("calendar_call");
        const Role short_leg = first_of(calls ? legs.short_calls : legs.short_puts);
        const Role long_leg = last_of(calls ? legs.long_calls : legs.long_puts);
        spec.subtitle = ctx.symbol + QStringLiteral(" timing view built from the short/long expiry pair.");
        spec.setup_title = QStringLiteral("Current Setup");
        spec.setup_lines = {spot_text, fmt_leg_summary(short_leg), fmt_leg_summary(long_leg)};
        spec.focus_title = QStringLiteral("What Matters Now");
        spec.focus_lines = {QStringLiteral("The near leg should decay faster than the back leg."),
                            QStringLiteral("The sweet spot is usually near the short strike."),
                            QStringLiteral("Main job: judge the position before the front expiry arrives.")};
        spec.outcomes = {
            outcome(heading("Near ", short_leg, "Near target strike"),
                    {"Front leg decays", "Back leg can keep value", "This is usually the cleanest zone"}, "green"),
            outcome("Moderate drift", {"Partial gain or scratch is still possible", "Many calendars are closed early"},
                    "amber"),
            outcome("Sharp move", {"Both legs can misbehave together", "Loss still stays limited to the debit"}, "red"),
        };
        spec.footer = QStringLiteral(
            "Calendars are easier to read as a timing structure than as a final-expiration payoff chart.");
        return spec;
    }
    if (key == QLatin1String("diagonal_spread")) {
        const Role primary_long = !legs.long_calls.empty() ? last_of(legs.long_calls) : last_of(legs.long_puts);
        const Role primary_short = !legs.short_calls.empty() ? first_of(legs.short_calls) : first_of(legs.short_puts);
        spec.subtitle =
            ctx.symbol + QStringLiteral(" directional timing view from the current long/short diagonal legs.");
        spec.setup_title = QStringLiteral("Current Setup");
        spec.setup_lines = {spot_text, fmt_leg_summary(primary_long), fmt_leg_summary(primary_short)};
        spec.focus_title = QStringLiteral("What Matters Now");
        spec.focus_lines = {QStringLiteral("The long leg is the directional anchor."),
                            QStringLiteral("The short leg is the income leg."),
                            QStringLiteral("Main job: avoid letting the short leg outrun the thesis.")};
        spec.outcomes = {
            outcome(heading("Toward ", primary_short, "Toward target"),
                    {"Slow movement usually helps", "Short leg can decay", "Long leg keeps directional value"},
                    "green"),
            outcome("Mostly flat", {"Income can offset some drag", "Often a manageable outcome"}, "amber"),
            outcome("Too fast", {"Short leg pressure rises", "Roll or reduce if the thesis still holds"}, "red"),
        };
        spec.footer = QStringLiteral(
            "Diagonals are managed over time, so the cycle view is usually more honest than a static payoff line.");
        return spec;
    }
    if (key == QLatin1String("synthetic_covered_call") || key == QLatin1String("synthetic_put")) {
        const bool covered_call = key == QLatin1String("synthetic_covered_call");
        const Role income_leg = first_of(covered_call ? legs.short_calls : legs.short_puts);
        const Role anchor_a = first_of(covered_call ? legs.long_calls : legs.long_puts);
        const Role anchor_b = first_of(covered_call ? legs.short_puts : legs.short_calls);
        spec.subtitle =
            ctx.symbol + QStringLiteral(" stock-like income view built from the synthetic anchor plus the income leg.");
        spec.setup_title = QStringLiteral("Current Setup");
        spec.setup_lines = {spot_text, fmt_leg_summary(anchor_a), fmt_leg_summary(anchor_b),
                            fmt_leg_summary(income_leg)};
        spec.focus_title = QStringLiteral("What Matters Now");
        spec.focus_lines = {QStringLiteral("The synthetic pair creates stock-like exposure."),
                            QStringLiteral("The third option is the income leg."),
                            QStringLiteral("Main job: watch assignment timing and structure drift.")};
        spec.outcomes = {
            outcome("Thesis holds",
                    {"Income stays central", "Exposure behaves roughly stock-like",
                     "Rolling the income leg is often the next move"},
                    "green"),
            outcome("Choppy tape", {"Income can soften the drift", "Structure still needs monitoring"}, "amber"),
            outcome("Adverse move",
                    {"Stock-like risk starts to dominate", "Assignment or adjustment can matter quickly"}, "red"),
        };
        spec.footer = QStringLiteral(
            "Synthetic income trades are usually clearer as a structure cycle than as a simple payoff picture.");
        return spec;
    }
    return std::nullopt;
}

}  // namespace trade
