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
namespace {

QString money(double value)
{
    return QString::fromStdString(base::format_thousands(value, 2));
}

double cents(double value)
{
    return base::round_half_even(value, 2);
}

QString plural(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

double strike_of(const Json& row)
{
    return safe_float(member(row, "strike")).value_or(0.0);
}

double mid_of(const Json& row)
{
    return row_mid(row).value_or(0.0);
}

QString expiration_of(const Json& row)
{
    const Json& value = member(row, "expiration");
    return base::is_empty_value(value) ? QString() : base::json_to_text(value).trimmed();
}

OptionLegRecord make_leg(const char* side, int contracts, const QString& right, const Json& row, double price)
{
    OptionLegRecord leg;
    leg.side = QString::fromLatin1(side);
    leg.contracts = contracts;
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
        std::stable_sort(group.begin(), group.end(),
                         [](const Json* a, const Json* b) { return strike_of(*a) < strike_of(*b); });
    }
    return groups;
}

struct PairCandidate {
    double score;
    const Json* first;  // the bought row (debit) or the sold row (credit)
    const Json* second;
    double target_pnl;
};

// Visits every strike pair of every group: (low, high) with both strike and mid readable.
template <typename Visit>
void for_each_pair(const std::vector<std::vector<const Json*>>& groups, Visit visit)
{
    for (const auto& ordered : groups) {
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

QStringList lane_reasons(const LaneRequest& request, const QString& sizing_text)
{
    QStringList reasons = request.fit_summary;
    reasons << request.profile.copy << sizing_text;
    return reasons;
}

}  // namespace

double vertical_target_pnl(const QString& right, double long_strike, double short_strike, double net_debit,
                           double target_price)
{
    return (target_value(right, long_strike, target_price) - target_value(right, short_strike, target_price) -
            net_debit) *
           100.0;
}

double credit_target_pnl(const QString& right, double short_strike, double long_strike, double net_credit,
                         double target_price)
{
    return (net_credit -
            (target_value(right, short_strike, target_price) - target_value(right, long_strike, target_price))) *
           100.0;
}

double long_option_score(double payoff, double contract_cost, double dte_penalty)
{
    return (payoff / std::max(1.0, contract_cost)) * 100.0 - dte_penalty * 0.5;
}

double debit_spread_score(double target_pnl, double risk_per_contract, double dte_penalty, double short_strike,
                          double target_price)
{
    const double strike_bonus = -0.3 * std::fabs(short_strike - target_price);
    return (target_pnl / std::max(risk_per_contract, 1.0)) * 100.0 - dte_penalty * 0.4 + strike_bonus;
}

double credit_spread_score(double net_credit, double risk_per_contract, double safety_margin, double dte_penalty)
{
    return (net_credit / std::max(risk_per_contract / 100.0, 0.01)) * 100.0 + safety_margin * 0.5 - dte_penalty * 0.4;
}

std::optional<DualPathOptionLaneRecord> build_long_option_lane(const LaneRequest& request)
{
    const bool bearish = is_bearish(request.direction);
    const QString right = bearish ? QStringLiteral("PUT") : QStringLiteral("CALL");
    const std::vector<Json> eligible = expiration_rows(request.rows, right, request.horizon_days);
    if (!request.target_price) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    struct Candidate {
        double score;
        const Json* row;
        double payoff;
    };
    std::vector<Candidate> scored;
    for (const Json& row : eligible) {
        const std::optional<double> mid = row_mid(row);
        const std::optional<double> strike = safe_float(member(row, "strike"));
        if (!mid || *mid <= 0.0 || !strike) {
            continue;
        }
        if (!single_leg_sane(request.direction, row, request.spot, request.target_price)) {
            continue;
        }
        const double contract_cost = *mid * 100.0;
        if (contract_cost > request.budget) {
            continue;
        }
        const double payoff = (target_value(right, *strike, target) - *mid) * 100.0;
        if (payoff <= 0.0) {
            continue;
        }
        const double dte_penalty =
            std::fabs(static_cast<double>(safe_int(member(row, "dte"), request.horizon_days) - request.horizon_days));
        const double score = long_option_score(payoff, contract_cost, dte_penalty);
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
        return std::fabs(strike_of(*a.row)) < std::fabs(strike_of(*b.row));
    });
    const Candidate& best = scored.front();
    const Json& row = *best.row;
    const double mid = mid_of(row);
    const double delta_abs = std::fabs(row_delta(row).value_or(0.0)) * 100.0;
    const int contracts = recommended_contracts(
        {request.budget, mid * 100.0, request.target_share_exposure, delta_abs, row_liquidity_cap(row)});
    const QString label = bearish ? QStringLiteral("Long Put") : QStringLiteral("Long Call");
    const double risk_cash = cents(mid * contracts * 100.0);

    DualPathOptionLaneRecord lane;
    lane.strategy_key = bearish ? QStringLiteral("long_put") : QStringLiteral("long_call");
    lane.strategy_code = bearish ? QStringLiteral("LONG_PUT") : QStringLiteral("LONG_CALL");
    lane.label = label;
    lane.conviction_profile = request.profile.key;
    lane.conviction_label = request.profile.label;
    lane.entry_type = QStringLiteral("debit");
    lane.contracts = contracts;
    lane.expiration = expiration_of(row);
    lane.entry_net_price = mid;
    lane.current_net_price = mid;
    lane.max_risk = risk_cash;
    lane.target_pnl = cents(best.payoff * contracts);
    lane.current_pnl = 0.0;
    lane.profit_window = QStringLiteral("Needs the thesis move to happen quickly enough to outrun premium decay.");
    lane.max_risk_text = QStringLiteral("Maximum loss is the premium paid: $%1.").arg(money(risk_cash));
    lane.max_profit_text = QStringLiteral("Upside is open-ended above breakeven if the thesis accelerates.");
    lane.summary = QStringLiteral("Buy %1 %2 contract%3 near the thesis window for maximum convexity.")
                       .arg(contracts)
                       .arg(label, plural(contracts));
    lane.reasons =
        lane_reasons(request, QStringLiteral("Sized to %1 contract%2 so the option lane stays closer to the "
                                             "stock lane's share exposure instead of maxing out cheap premium.")
                                  .arg(contracts)
                                  .arg(plural(contracts)));
    lane.pros = {QStringLiteral("Highest upside convexity if the move happens quickly."),
                 QStringLiteral("Defined max loss equal to premium paid."),
                 QStringLiteral("Simple one-leg structure to track.")};
    lane.cons = {QStringLiteral("Time decay is working against the trade every day."),
                 QStringLiteral("Needs the move to happen with enough speed to clear breakeven."),
                 QStringLiteral("Can lose the full premium if the thesis is late or too small.")};
    lane.legs = {make_leg("buy", contracts, right, row, mid)};
    return lane;
}

std::optional<DualPathOptionLaneRecord> build_debit_spread_lane(const LaneRequest& request)
{
    const bool bearish = is_bearish(request.direction);
    const QString right = bearish ? QStringLiteral("PUT") : QStringLiteral("CALL");
    const std::vector<Json> eligible = expiration_rows(request.rows, right, request.horizon_days);
    if (!request.target_price) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    std::vector<PairCandidate> scored;
    for_each_pair(strike_ordered_groups(eligible), [&](const Json& low_row, const Json& high_row) {
        const Json& long_row = bearish ? high_row : low_row;
        const Json& short_row = bearish ? low_row : high_row;
        const double long_strike = strike_of(long_row);
        const double short_strike = strike_of(short_row);
        if (!debit_spread_sane(
                {bearish, long_strike, short_strike, request.spot, request.target_price, &long_row, &short_row})) {
            return;
        }
        const double net_debit = mid_of(long_row) - mid_of(short_row);
        if (net_debit <= 0.0) {
            return;
        }
        const double risk_per_contract = net_debit * 100.0;
        if (risk_per_contract > request.budget) {
            return;
        }
        const double pnl = vertical_target_pnl(right, long_strike, short_strike, net_debit, target);
        if (pnl <= 0.0) {
            return;
        }
        const double dte_penalty = std::fabs(
            static_cast<double>(safe_int(member(long_row, "dte"), request.horizon_days) - request.horizon_days));
        const double score = debit_spread_score(pnl, risk_per_contract, dte_penalty, short_strike, target);
        scored.push_back({score, &long_row, &short_row, pnl});
    });
    if (scored.empty()) {
        return std::nullopt;
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const PairCandidate& a, const PairCandidate& b) { return -a.score < -b.score; });
    const PairCandidate& best = scored.front();
    const Json& long_row = *best.first;
    const Json& short_row = *best.second;
    const double long_mid = mid_of(long_row);
    const double short_mid = mid_of(short_row);
    const double net_debit = long_mid - short_mid;
    const double net_delta_shares =
        std::fabs(row_delta(long_row).value_or(0.0) - row_delta(short_row).value_or(0.0)) * 100.0;
    const int contracts =
        recommended_contracts({request.budget, net_debit * 100.0, request.target_share_exposure, net_delta_shares,
                               std::min(row_liquidity_cap(long_row), row_liquidity_cap(short_row))});
    const OptionLegRecord long_leg = make_leg("buy", contracts, right, long_row, long_mid);
    const OptionLegRecord short_leg = make_leg("sell", contracts, right, short_row, short_mid);
    const QString label = bearish ? QStringLiteral("Bear Put Spread") : QStringLiteral("Bull Call Spread");
    const double width = std::fabs(short_leg.strike - long_leg.strike);
    const double max_profit = std::max(0.0, (width - net_debit) * contracts * 100.0);
    const double max_risk = cents(net_debit * contracts * 100.0);

    DualPathOptionLaneRecord lane;
    lane.strategy_key = bearish ? QStringLiteral("vertical_put") : QStringLiteral("vertical_call");
    lane.strategy_code = bearish ? QStringLiteral("VERTICAL_PUT") : QStringLiteral("VERTICAL_CALL");
    lane.label = label;
    lane.conviction_profile = request.profile.key;
    lane.conviction_label = request.profile.label;
    lane.entry_type = QStringLiteral("debit");
    lane.contracts = contracts;
    lane.expiration = expiration_of(long_row);
    lane.entry_net_price = net_debit;
    lane.current_net_price = net_debit;
    lane.max_risk = max_risk;
    lane.target_pnl = cents(best.target_pnl * contracts);
    lane.current_pnl = 0.0;
    lane.profit_window = QStringLiteral("Best when the thesis reaches the expected move zone before expiration.");
    lane.max_risk_text = QStringLiteral("Maximum loss is the total debit paid: $%1.").arg(money(max_risk));
    lane.max_profit_text =
        QStringLiteral("Maximum profit is capped near $%1 if the spread finishes fully in the money.")
            .arg(money(max_profit));
    lane.summary = QStringLiteral("Use a %1 to define risk while targeting the forecast move with less premium than an "
                                  "outright long option.")
                       .arg(label);
    lane.reasons = lane_reasons(
        request, QStringLiteral("Sized to %1 spread%2 to stay closer to the stock lane's directional exposure.")
                     .arg(contracts)
                     .arg(plural(contracts)));
    lane.pros = {QStringLiteral("Defined risk with lower cash outlay than an outright long option."),
                 QStringLiteral("Cleaner breakeven than a naked long option when the move target is known."),
                 QStringLiteral("Easy to compare against the stock lane on a dollar-at-risk basis.")};
    lane.cons = {QStringLiteral("Maximum profit is capped."),
                 QStringLiteral("Still needs directional follow-through before expiration."),
                 QStringLiteral("If the move greatly exceeds the target, the stock lane may keep outperforming.")};
    lane.legs = {long_leg, short_leg};
    return lane;
}

std::optional<DualPathOptionLaneRecord> build_credit_spread_lane(const LaneRequest& request)
{
    const bool bearish = is_bearish(request.direction);
    const QString right = bearish ? QStringLiteral("CALL") : QStringLiteral("PUT");
    const std::vector<Json> eligible = expiration_rows(request.rows, right, request.horizon_days);
    if (!request.target_price || !request.spot) {
        return std::nullopt;
    }
    const double target = *request.target_price;
    const double spot = *request.spot;
    std::vector<PairCandidate> scored;
    for_each_pair(strike_ordered_groups(eligible), [&](const Json& low_row, const Json& high_row) {
        const Json& short_row = bearish ? low_row : high_row;
        const Json& long_row = bearish ? high_row : low_row;
        const double short_strike = strike_of(short_row);
        const double long_strike = strike_of(long_row);
        if (!credit_spread_sane(
                {bearish, long_strike, short_strike, request.spot, request.target_price, &long_row, &short_row})) {
            return;
        }
        const double net_credit = mid_of(short_row) - mid_of(long_row);
        const double width = std::fabs(short_strike - long_strike);
        if (net_credit <= 0.0 || width <= 0.0) {
            return;
        }
        const double risk_per_contract = (width - net_credit) * 100.0;
        if (risk_per_contract <= 0.0 || risk_per_contract > request.budget) {
            return;
        }
        const double pnl = credit_target_pnl(right, short_strike, long_strike, net_credit, target);
        if (pnl <= 0.0) {
            return;
        }
        if (bearish ? target >= short_strike : target <= short_strike) {
            return;
        }
        const double dte_penalty = std::fabs(
            static_cast<double>(safe_int(member(short_row, "dte"), request.horizon_days) - request.horizon_days));
        const double safety_margin = bearish ? short_strike - spot : spot - short_strike;
        const double score = credit_spread_score(net_credit, risk_per_contract, safety_margin, dte_penalty);
        scored.push_back({score, &short_row, &long_row, pnl});
    });
    if (scored.empty()) {
        return std::nullopt;
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const PairCandidate& a, const PairCandidate& b) { return -a.score < -b.score; });
    const PairCandidate& best = scored.front();
    const Json& short_row = *best.first;
    const Json& long_row = *best.second;
    const double short_mid = mid_of(short_row);
    const double long_mid = mid_of(long_row);
    const double net_credit = short_mid - long_mid;
    const double width = std::fabs(strike_of(short_row) - strike_of(long_row));
    const double max_risk_per_contract = (width - net_credit) * 100.0;
    const double net_delta_shares =
        std::fabs(row_delta(short_row).value_or(0.0) - row_delta(long_row).value_or(0.0)) * 100.0;
    const int contracts =
        recommended_contracts({request.budget, max_risk_per_contract, request.target_share_exposure, net_delta_shares,
                               std::min(row_liquidity_cap(short_row), row_liquidity_cap(long_row))});
    const QString label = bearish ? QStringLiteral("Bear Call Spread") : QStringLiteral("Bull Put Spread");
    const double max_profit = cents(net_credit * contracts * 100.0);
    const double max_risk = cents(max_risk_per_contract * contracts);

    DualPathOptionLaneRecord lane;
    lane.strategy_key = bearish ? QStringLiteral("bear_call_spread") : QStringLiteral("bull_put_spread");
    lane.strategy_code = bearish ? QStringLiteral("BEAR_CALL_SPREAD") : QStringLiteral("BULL_PUT_SPREAD");
    lane.label = label;
    lane.conviction_profile = request.profile.key;
    lane.conviction_label = request.profile.label;
    lane.entry_type = QStringLiteral("credit");
    lane.contracts = contracts;
    lane.expiration = expiration_of(short_row);
    lane.entry_net_price = -net_credit;
    lane.current_net_price = -net_credit;
    lane.max_risk = max_risk;
    lane.target_pnl = cents(best.target_pnl * contracts);
    lane.current_pnl = 0.0;
    lane.profit_window =
        QStringLiteral("Can win if price stays on the correct side of the short strike by expiration.");
    lane.max_risk_text = QStringLiteral("Maximum loss is capped near $%1.").arg(money(max_risk));
    lane.max_profit_text = QStringLiteral("Maximum profit is the collected credit, about $%1.").arg(money(max_profit));
    lane.summary =
        QStringLiteral("Use a %1 to give the thesis more room for error while keeping risk fully defined.").arg(label);
    lane.reasons =
        lane_reasons(request, QStringLiteral("Sized to %1 spread%2 so the option lane stays comparable to the "
                                             "stock lane instead of selling excessive contract count.")
                                  .arg(contracts)
                                  .arg(plural(contracts)));
    lane.pros = {QStringLiteral("Defined risk with more room for error than a debit spread."),
                 QStringLiteral("Can profit even if the move is smaller than the full thesis target."),
                 QStringLiteral("Often uses less of the risk budget than stock or long-premium trades.")};
    lane.cons = {QStringLiteral("Maximum profit is capped at the credit received."),
                 QStringLiteral("Short option assignment risk exists before expiration."),
                 QStringLiteral("Can underperform both stock and debit spreads when the move is very strong.")};
    lane.legs = {make_leg("sell", contracts, right, short_row, short_mid),
                 make_leg("buy", contracts, right, long_row, long_mid)};
    return lane;
}

}  // namespace kestrava::dual_path
