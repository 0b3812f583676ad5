/*
 * Builds the option side of a scenario as one of three lanes: a bought option, a debit spread or a
 * credit spread. Each builder picks the right and the rows near the horizon, drops rows or pairs
 * that fail its price, budget and profit checks, scores the rest at the thesis target and sizes
 * the winner. The two spread builders share one pair search and differ in the scoring function
 * they pass to it. Prices are per share until multiplied by 100 for a contract, and a builder
 * returns nothing when no candidate survives. Candidates are held as pointers into the chain's
 * rows, so the chain has to outlive the choice.
 */
#include "kestrava/scenarios/dual_path_option_lanes.h"

#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_chain_rows.h"
#include "kestrava/scenarios/dual_path_guards.h"
#include "kestrava/scenarios/dual_path_metrics.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_sizing.h"

#include <algorithm>
#include <cmath>

namespace kestrava::dual_path {

using trade::OptionLegRecord;

namespace {

QString money(double value)
{
    return QString::fromStdString(base::format_thousands(value, 2));
}

double cents(double value)
{
    // Ties go to the even digit: 0.125 becomes 0.12, not 0.13.
    return base::round_half_even(value, 2);
}

QString plural(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

double strike_of(const Json& row)
{
    // An unreadable strike turns into 0.0, which looks like a real number to the arithmetic, so
    // code that prices a row checks the strike itself first.
    return safe_float(member(row, "strike")).value_or(0.0);
}

double mid_of(const Json& row)
{
    return row_mid(row).value_or(0.0);
}

QString expiration_of(const Json& row)
{
    const Json& value = member(row, "expiration");
    // Trimmed for the record, whereas strike_ordered_groups compares the raw text; two spellings
    // that differ only in spaces form separate groups there.
    return base::is_empty_value(value) ? QString() : base::json_to_text(value).trimmed();
}

OptionLegRecord make_leg(const char* side, int contracts, const QString& right, const Json& row, double price)
{
    OptionLegRecord leg;
    leg.side = QString::fromLatin1(side);
    leg.contracts = contracts;
    // The leg stores "call" or "put" in lower case, while target_value compares upper case
    // exactly; pass the chain's right to the pricing, not the leg's.
    leg.right = right.toLower();
    leg.strike = strike_of(row);
    leg.expiration = expiration_of(row);
    leg.entry_price = price;
    return leg;
}

// Rows grouped by their expiration text (untrimmed), groups in first-seen order, each sorted by
// strike (stable).
std::vector<std::vector<const Json*>> strike_ordered_groups(const std::vector<Json>& eligible)
{
    // The two vectors run in parallel: keys[i] is the expiration of groups[i]. The groups hold
    // pointers into `eligible`, so that vector must stay alive and unchanged while they are in
    // use.
    std::vector<QString> keys;
    std::vector<std::vector<const Json*>> groups;
    for (const Json& row : eligible) {
        const Json& value = member(row, "expiration");
        const QString key = base::is_empty_value(value) ? QString() : base::json_to_text(value);
        const auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end()) {
            keys.push_back(key);
            groups.push_back({&row});
        } else {
            groups[static_cast<size_t>(it - keys.begin())].push_back(&row);
        }
    }
    for (auto& group : groups) {
        // Rows with an unreadable strike count as 0.0 here and sort to the low end; for_each_pair
        // passes over them later.
        std::stable_sort(group.begin(), group.end(),
                         [](const Json* a, const Json* b) { return strike_of(*a) < strike_of(*b); });
    }
    return groups;
}

// Visits every strike pair of every group: (low, high) with both strike and mid readable.
template <typename Visit>
void for_each_pair(const std::vector<std::vector<const Json*>>& groups, Visit visit)
{
    for (const auto& ordered : groups) {
        // Written as low + 1 < size because size() - 1 would wrap around for an empty group. Four
        // usable rows give six pairs. Two rows with the same strike are also paired, so the
        // scoring function has to reject a zero width.
        for (size_t low = 0; low + 1 < ordered.size(); ++low) {
            if (!safe_float(member(*ordered[low], "strike")) || !row_mid(*ordered[low])) {
                continue;
            }
            for (size_t high = low + 1; high < ordered.size(); ++high) {
                if (!safe_float(member(*ordered[high], "strike")) || !row_mid(*ordered[high])) {
                    continue;
                }
                visit(*ordered[low], *ordered[high]);
            }
        }
    }
}

// Days between a row's expiration and the horizon; a row without days counts as on it.
double dte_penalty(const Json& row, int horizon_days)
{
    // With a horizon of 10 days, expirations at 7 and at 13 days both cost 3; being early or late
    // makes no difference.
    return std::fabs(static_cast<double>(safe_int(member(row, "dte"), horizon_days) - horizon_days));
}

// What a lane says of itself for a bullish and a bearish thesis: its keys and name, whether it
// sells premium, and the texts that read the same whatever it is priced at but for the numbers.
struct LaneKind {
    // Both entries are indexed by the same side number in lane_record, so the bullish value must
    // stay first in each of these arrays.
    const char* strategy_key[2];  // bullish, bearish
    const char* strategy_code[2];
    const char* label[2];
    // Steers two things: lane_chain flips the right when it is set, and lane_record writes
    // "credit" instead of "debit" as the entry type.
    bool credit;  // sells premium: the other right than the thesis direction's
    const char* profit_window;
    const char* max_risk_text;  // %1: the maximum risk in money
    const char* sizing_reason;  // %1: contracts, %2: plural ending
    const char* pros[3];
    const char* cons[3];
};

// The values are matched to the LaneKind fields by position, so reordering the fields means
// reordering all three tables. The texts must keep their %1 and %2 places, which lane_record fills
// in.
constexpr LaneKind LONG_OPTION{
    {"long_call", "long_put"},
    {"LONG_CALL", "LONG_PUT"},
    {"Long Call", "Long Put"},
    false,
    "Needs the thesis move to happen quickly enough to outrun premium decay.",
    "Maximum loss is the premium paid: $%1.",
    "Sized to %1 contract%2 so the option lane stays closer to the stock lane's share exposure instead of maxing "
    "out cheap premium.",
    {"Highest upside convexity if the move happens quickly.", "Defined max loss equal to premium paid.",
     "Simple one-leg structure to track."},
    {"Time decay is working against the trade every day.",
     "Needs the move to happen with enough speed to clear breakeven.",
     "Can lose the full premium if the thesis is late or too small."},
};

constexpr LaneKind DEBIT_SPREAD{
    {"vertical_call", "vertical_put"},
    {"VERTICAL_CALL", "VERTICAL_PUT"},
    {"Bull Call Spread", "Bear Put Spread"},
    false,
    "Best when the thesis reaches the expected move zone before expiration.",
    "Maximum loss is the total debit paid: $%1.",
    "Sized to %1 spread%2 to stay closer to the stock lane's directional exposure.",
    {"Defined risk with lower cash outlay than an outright long option.",
     "Cleaner breakeven than a naked long option when the move target is known.",
     "Easy to compare against the stock lane on a dollar-at-risk basis."},
    {"Maximum profit is capped.", "Still needs directional follow-through before expiration.",
     "If the move greatly exceeds the target, the stock lane may keep outperforming."},
};

constexpr LaneKind CREDIT_SPREAD{
    {"bull_put_spread", "bear_call_spread"},
    {"BULL_PUT_SPREAD", "BEAR_CALL_SPREAD"},
    {"Bull Put Spread", "Bear Call Spread"},
    true,
    "Can win if price stays on the correct side of the short strike by expiration.",
    "Maximum loss is capped near $%1.",
    "Sized to %1 spread%2 so the option lane stays comparable to the stock lane instead of selling excessive "
    "contract count.",
    {"Defined risk with more room for error than a debit spread.",
     "Can profit even if the move is smaller than the full thesis target.",
     "Often uses less of the risk budget than stock or long-premium trades."},
    {"Maximum profit is capped at the credit received.", "Short option assignment risk exists before expiration.",
     "Can underperform both stock and debit spreads when the move is very strong."},
};

QStringList texts(const char* const (&lines)[3])
{
    return {QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]), QString::fromUtf8(lines[2])};
}

// The side of the chain a lane trades: the thesis direction, the right (the direction's own for a
// bought lane, the other for a credit lane) and that right's rows nearest the horizon.
struct LaneChain {
    bool bearish;
    QString right;
    std::vector<Json> rows;
};

LaneChain lane_chain(const LaneRequest& request, const LaneKind& kind)
{
    const bool bearish = is_bearish(request.direction);
    // The inequality acts as an exclusive or: a bullish debit lane takes calls and a bearish one
    // puts, while a bullish credit lane takes puts and a bearish one calls.
    const QString right = bearish != kind.credit ? QStringLiteral("PUT") : QStringLiteral("CALL");
    return {bearish, right, expiration_rows(request.rows, right, request.horizon_days)};
}

// The priced choice a lane records.
struct LaneFill {
    // Mixed units: net_price is per share, but max_risk and target_pnl are money for the whole
    // position, already multiplied by 100 and by the contracts.
    int contracts;
    QString expiration;
    double net_price;  // per share, negative for a credit
    double max_risk;
    double target_pnl;
};

// The lane of `kind` for the chosen contracts; the caller adds its summary, profit text and legs.
DualPathOptionLaneRecord lane_record(const LaneRequest& request, const LaneKind& kind, bool bearish,
                                     const LaneFill& fill)
{
    // Index into the bullish and bearish pairs of LaneKind.
    const int side = bearish ? 1 : 0;
    DualPathOptionLaneRecord lane;
    lane.strategy_key = QString::fromUtf8(kind.strategy_key[side]);
    lane.strategy_code = QString::fromUtf8(kind.strategy_code[side]);
    lane.label = QString::fromUtf8(kind.label[side]);
    lane.conviction_profile = request.profile.key;
    lane.conviction_label = request.profile.label;
    lane.entry_type = kind.credit ? QStringLiteral("credit") : QStringLiteral("debit");
    lane.contracts = fill.contracts;
    lane.expiration = fill.expiration;
    lane.entry_net_price = fill.net_price;
    // The current price starts equal to the entry price, which is why the current P/L below is
    // exactly zero for a new lane.
    lane.current_net_price = fill.net_price;
    lane.max_risk = fill.max_risk;
    lane.target_pnl = fill.target_pnl;
    lane.current_pnl = 0.0;
    lane.profit_window = QString::fromUtf8(kind.profit_window);
    lane.max_risk_text = QString::fromUtf8(kind.max_risk_text).arg(money(fill.max_risk));
    lane.reasons = request.fit_summary;
    // The profile's text and the sizing sentence follow the fit summary. The second arg fills the
    // plural ending, so 1 gives "1 contract" and 3 gives "3 contracts"; an empty ending still has
    // to be passed to remove %2.
    lane.reasons << request.profile.copy
                 << QString::fromUtf8(kind.sizing_reason).arg(fill.contracts).arg(plural(fill.contracts));
    lane.pros = texts(kind.pros);
    lane.cons = texts(kind.cons);
    return lane;
}

struct SpreadScore {
    double score;
    double target_pnl;
};

// A chosen vertical spread: its bought and sold rows with their mids, and its P/L per contract
// at the target.
struct Spread {
    // Both pointers refer to elements of the rows given to best_spread and are valid only as long
    // as that vector is.
    const Json* long_row;
    const Json* short_row;
    double long_mid;
    double short_mid;
    double target_pnl;
};

// The best vertical spread of the rows: every strike pair of one expiration, bought at the lower
// strike for a bullish thesis and at the higher for a bearish one, scored by `score(long_row,
// short_row)` (none: the pair does not qualify); the highest score wins, the first found among
// equals.
template <typename Score>
std::optional<Spread> best_spread(const std::vector<Json>& rows, bool bearish, Score score)
{
    struct Candidate {
        double score;
        const Json* long_row;
        const Json* short_row;
        double target_pnl;
    };
    std::vector<Candidate> scored;
    for_each_pair(strike_ordered_groups(rows), [&](const Json& low_row, const Json& high_row) {
        // One mapping serves debit and credit spreads alike. A bullish thesis buys the low strike
        // and sells the high one: with calls that costs a debit, with puts it normally brings in a
        // credit, since the higher put is worth more. A bearish thesis mirrors this.
        const Json& long_row = bearish ? high_row : low_row;
        const Json& short_row = bearish ? low_row : high_row;
        if (const std::optional<SpreadScore> s = score(long_row, short_row)) {
            scored.push_back({s->score, &long_row, &short_row, s->target_pnl});
        }
    });
    if (scored.empty()) {
        return std::nullopt;
    }
    // Comparing negated scores sorts in descending order. Stability settles ties by visiting
    // order: expiration group first, then the lower strike, then the higher.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Candidate& a, const Candidate& b) { return -a.score < -b.score; });
    const Candidate& best = scored.front();
    // The mids can be read without another check because for_each_pair visits only rows whose mid
    // is readable.
    return Spread{best.long_row, best.short_row, mid_of(*best.long_row), mid_of(*best.short_row), best.target_pnl};
}

// A spread's contracts: the budget over its risk per contract, its net delta against the stock
// lane's share exposure, and the thinner leg's liquidity.
int spread_contracts(const LaneRequest& request, const Spread& spread, double risk_per_contract)
{
    // Deltas of 0.60 bought and 0.35 sold leave 0.25, so one spread moves like 25 shares. The
    // absolute value gives put spreads a positive exposure as well, and a missing delta counts as
    // zero.
    const double net_delta_shares =
        std::fabs(row_delta(*spread.long_row).value_or(0.0) - row_delta(*spread.short_row).value_or(0.0)) * 100.0;
    // Both legs trade the same number of contracts, so the smaller of their liquidity caps applies
    // to the spread.
    return recommended_contracts({request.budget, risk_per_contract, request.target_share_exposure, net_delta_shares,
                                  std::min(row_liquidity_cap(*spread.long_row), row_liquidity_cap(*spread.short_row))});
}

}  // namespace

double vertical_target_pnl(const QString& right, double long_strike, double short_strike, double net_debit,
                           double target_price)
{
    // Calls at 100 and 110 for a debit of 4 with a target of 107: (7 - 0 - 4) * 100 = 300 per
    // contract. At 120 the sold call takes back 10 of the 20, so the result stops at 600.
    return (target_value(right, long_strike, target_price) - target_value(right, short_strike, target_price) -
            net_debit) *
           100.0;
}

double credit_target_pnl(const QString& right, double short_strike, double long_strike, double net_credit,
                         double target_price)
{
    // The credit less what closing the spread costs at expiration. Puts sold at 95 and bought at
    // 90 for a credit of 1.50: at 105 both expire worthless and 150 is kept, at 93 the result is
    // (1.5 - 2) * 100 = -50, and below 90 it stays at -350.
    return (net_credit -
            (target_value(right, short_strike, target_price) - target_value(right, long_strike, target_price))) *
           100.0;
}

double long_option_score(double payoff, double contract_cost, double dte_penalty)
{
    // Return on cost in percent, less half a point per day off the horizon: a payoff of 400 on a
    // cost of 200, 4 days away, scores 200 - 2 = 198. The floor of 1.0 keeps a very cheap contract
    // from inflating the ratio.
    return (payoff / std::max(1.0, contract_cost)) * 100.0 - dte_penalty * 0.5;
}

double debit_spread_score(double target_pnl, double risk_per_contract, double dte_penalty, double short_strike,
                          double target_price)
{
    // Despite its name this term is zero at best: it takes off 0.3 points for each unit of price
    // between the sold strike and the target.
    const double strike_bonus = -0.3 * std::fabs(short_strike - target_price);
    // A P/L of 300 on a risk of 400, 5 days off the horizon and with the sold strike 3 from the
    // target, scores 75 - 2 - 0.9 = 72.1.
    return (target_pnl / std::max(risk_per_contract, 1.0)) * 100.0 - dte_penalty * 0.4 + strike_bonus;
}

double credit_spread_score(double net_credit, double risk_per_contract, double safety_margin, double dte_penalty)
{
    // The credit is per share and the risk per contract, hence the division by 100. A credit of
    // 1.50 against a risk of 350, a margin of 5 and 5 days off score about 42.9 + 2.5 - 2 = 43.4.
    return (net_credit / std::max(risk_per_contract / 100.0, 0.01)) * 100.0 + safety_margin * 0.5 - dte_penalty * 0.4;
}

std::optional<DualPathOptionLaneRecord> build_long_option_lane(const LaneRequest& request)
{
    if (!request.target_price) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    const LaneChain chain = lane_chain(request, LONG_OPTION);
    struct Candidate {
        double score;
        const Json* row;
        double payoff;
    };
    std::vector<Candidate> scored;
    for (const Json& row : chain.rows) {
        const std::optional<double> mid = row_mid(row);
        const std::optional<double> strike = safe_float(member(row, "strike"));
        // A zero or negative mid would make the option look free, and a missing strike cannot be
        // priced, so both are dropped before any arithmetic.
        if (!mid || *mid <= 0.0 || !strike) {
            continue;
        }
        if (!single_leg_sane(request.direction, row, request.spot, request.target_price)) {
            continue;
        }
        const double contract_cost = *mid * 100.0;
        // Tests a single contract against the budget; the number of contracts is settled only
        // after the best row is known.
        if (contract_cost > request.budget) {
            continue;
        }
        // A call struck at 100 with a mid of 3 and a target of 108 pays (8 - 3) * 100 = 500. Only
        // the value at expiration counts, so a row that merely breaks even at the target is
        // dropped below.
        const double payoff = (target_value(chain.right, *strike, target) - *mid) * 100.0;
        if (payoff <= 0.0) {
            continue;
        }
        const double score = long_option_score(payoff, contract_cost, dte_penalty(row, request.horizon_days));
        scored.push_back({score, &row, payoff});
    }
    if (scored.empty()) {
        return std::nullopt;
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Candidate& a, const Candidate& b) {
        const double sa = -a.score;
        const double sb = -b.score;
        if (sa != sb) {
            return sa < sb;
        }
        // Equal scores go to the lower strike, and rows that tie on both keep the order of the
        // chain.
        return std::fabs(strike_of(*a.row)) < std::fabs(strike_of(*b.row));
    });
    const Candidate& best = scored.front();
    const Json& row = *best.row;
    const double mid = mid_of(row);
    // Put deltas are negative, so the absolute value is taken before scaling to shares: -0.45
    // becomes 45. A missing delta gives 0.
    const double delta_abs = std::fabs(row_delta(row).value_or(0.0)) * 100.0;
    const int contracts = recommended_contracts(
        {request.budget, mid * 100.0, request.target_share_exposure, delta_abs, row_liquidity_cap(row)});

    DualPathOptionLaneRecord lane = lane_record(
        request, LONG_OPTION, chain.bearish,
        {contracts, expiration_of(row), mid, cents(mid * contracts * 100.0), cents(best.payoff * contracts)});
    lane.max_profit_text = QStringLiteral("Upside is open-ended above breakeven if the thesis accelerates.");
    lane.summary = QStringLiteral("Buy %1 %2 contract%3 near the thesis window for maximum convexity.")
                       .arg(contracts)
                       .arg(lane.label, plural(contracts));
    lane.legs = {make_leg("buy", contracts, chain.right, row, mid)};
    return lane;
}

std::optional<DualPathOptionLaneRecord> build_debit_spread_lane(const LaneRequest& request)
{
    if (!request.target_price) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    const LaneChain chain = lane_chain(request, DEBIT_SPREAD);
    const std::optional<Spread> best = best_spread(
        chain.rows, chain.bearish, [&](const Json& long_row, const Json& short_row) -> std::optional<SpreadScore> {
            const double long_strike = strike_of(long_row);
            const double short_strike = strike_of(short_row);
            // The guard runs before the price checks and receives both the strikes and the rows
            // themselves.
            if (!debit_spread_sane({chain.bearish, long_strike, short_strike, request.spot, request.target_price,
                                    &long_row, &short_row})) {
                return std::nullopt;
            }
            const double net_debit = mid_of(long_row) - mid_of(short_row);
            if (net_debit <= 0.0) {
                return std::nullopt;
            }
            const double risk_per_contract = net_debit * 100.0;
            if (risk_per_contract > request.budget) {
                return std::nullopt;
            }
            const double pnl = vertical_target_pnl(chain.right, long_strike, short_strike, net_debit, target);
            // This also removes pairs with equal strikes: their values at the target cancel out
            // and leave only the debit as a loss.
            if (pnl <= 0.0) {
                return std::nullopt;
            }
            // The legs share one expiration text, so the days of the bought row stand for the
            // spread.
            const double dte = dte_penalty(long_row, request.horizon_days);
            return SpreadScore{debit_spread_score(pnl, risk_per_contract, dte, short_strike, target), pnl};
        });
    if (!best) {
        return std::nullopt;
    }
    // Recomputed from the same mids the scoring used, so the recorded price, the risk and the
    // entry prices of the legs agree.
    const double net_debit = best->long_mid - best->short_mid;
    const int contracts = spread_contracts(request, *best, net_debit * 100.0);
    const OptionLegRecord long_leg = make_leg("buy", contracts, chain.right, *best->long_row, best->long_mid);
    const OptionLegRecord short_leg = make_leg("sell", contracts, chain.right, *best->short_row, best->short_mid);
    const double width = std::fabs(short_leg.strike - long_leg.strike);
    // With strikes 10 apart, a debit of 4 and 2 contracts this is (10 - 4) * 2 * 100 = 1200. The
    // floor at zero covers a debit larger than the width.
    const double max_profit = std::max(0.0, (width - net_debit) * contracts * 100.0);

    DualPathOptionLaneRecord lane =
        lane_record(request, DEBIT_SPREAD, chain.bearish,
                    {contracts, expiration_of(*best->long_row), net_debit, cents(net_debit * contracts * 100.0),
                     cents(best->target_pnl * contracts)});
    lane.max_profit_text =
        QStringLiteral("Maximum profit is capped near $%1 if the spread finishes fully in the money.")
            .arg(money(max_profit));
    lane.summary = QStringLiteral("Use a %1 to define risk while targeting the forecast move with less premium than an "
                                  "outright long option.")
                       .arg(lane.label);
    lane.legs = {long_leg, short_leg};
    return lane;
}

std::optional<DualPathOptionLaneRecord> build_credit_spread_lane(const LaneRequest& request)
{
    // Unlike the other two builders this one also needs the spot, which the safety margin is
    // measured from.
    if (!request.target_price || !request.spot) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    const double spot = *request.spot;
    const LaneChain chain = lane_chain(request, CREDIT_SPREAD);
    const bool bearish = chain.bearish;
    const std::optional<Spread> best = best_spread(
        chain.rows, bearish, [&](const Json& long_row, const Json& short_row) -> std::optional<SpreadScore> {
            const double short_strike = strike_of(short_row);
            const double long_strike = strike_of(long_row);
            if (!credit_spread_sane(
                    {bearish, long_strike, short_strike, request.spot, request.target_price, &long_row, &short_row})) {
                return std::nullopt;
            }
            const double net_credit = mid_of(short_row) - mid_of(long_row);
            const double width = std::fabs(short_strike - long_strike);
            if (net_credit <= 0.0 || width <= 0.0) {
                return std::nullopt;
            }
            // The loss when the spread finishes fully against the position: a width of 5 less a
            // credit of 1.50 leaves 350. A credit as large as the width would leave no risk to
            // divide by or size against, so such quotes are rejected.
            const double risk_per_contract = (width - net_credit) * 100.0;
            if (risk_per_contract <= 0.0 || risk_per_contract > request.budget) {
                return std::nullopt;
            }
            const double pnl = credit_target_pnl(chain.right, short_strike, long_strike, net_credit, target);
            if (pnl <= 0.0) {
                return std::nullopt;
            }
            // Stricter than a positive P/L. With puts sold at 95 for a net credit of 1.50 and a
            // target of 94, the lane would still make 50, yet it is dropped because the target has
            // passed the sold strike. The pairs that remain keep their full credit at the target.
            if (bearish ? target >= short_strike : target <= short_strike) {
                return std::nullopt;
            }
            const double dte = dte_penalty(short_row, request.horizon_days);
            // The distance from spot to the sold strike on the losing side: spot 100 and a put
            // sold at 95 give 5. It turns negative, and lowers the score, once the spot is already
            // beyond that strike.
            const double safety_margin = bearish ? short_strike - spot : spot - short_strike;
            return SpreadScore{credit_spread_score(net_credit, risk_per_contract, safety_margin, dte), pnl};
        });
    if (!best) {
        return std::nullopt;
    }
    const Json& short_row = *best->short_row;
    const Json& long_row = *best->long_row;
    const double net_credit = best->short_mid - best->long_mid;
    const double width = std::fabs(strike_of(short_row) - strike_of(long_row));
    const double max_risk_per_contract = (width - net_credit) * 100.0;
    const int contracts = spread_contracts(request, *best, max_risk_per_contract);
    const double max_profit = cents(net_credit * contracts * 100.0);

    DualPathOptionLaneRecord lane =
        lane_record(request, CREDIT_SPREAD, bearish,
                    {contracts, expiration_of(short_row), -net_credit, cents(max_risk_per_contract * contracts),
                     cents(best->target_pnl * contracts)});
    lane.max_profit_text = QStringLiteral("Maximum profit is the collected credit, about $%1.").arg(money(max_profit));
    lane.summary = QStringLiteral("Use a %1 to give the thesis more room for error while keeping risk fully defined.")
                       .arg(lane.label);
    // The sold leg comes first here, whereas the debit spread lists its bought leg first; code
    // reading the legs should go by their side, not by position.
    lane.legs = {make_leg("sell", contracts, chain.right, short_row, best->short_mid),
                 make_leg("buy", contracts, chain.right, long_row, best->long_mid)};
    return lane;
}

}  // namespace kestrava::dual_path
