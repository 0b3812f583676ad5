#pragma once
// The three option lanes a scenario can run: one bought option, a debit vertical and a credit
// vertical, each picked from the chain rows by its own score, sized and described. A builder that
// finds nothing that qualifies returns none.
#include "base/json.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_thesis.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrava::dual_path {

struct LaneRequest {
    QString symbol;
    QString direction;
    double budget = 0.0;
    int horizon_days = 0;
    std::optional<double> spot;
    std::optional<double> target_price;
    std::vector<Json> rows;
    DualPathConvictionProfile profile;
    QStringList fit_summary;
    std::optional<double> target_share_exposure;
};

// (long value - short value - net debit) x 100 at the target, for one spread.
double vertical_target_pnl(const QString& right, double long_strike, double short_strike, double net_debit,
                           double target_price);
// (net credit - (short value - long value)) x 100 at the target, for one spread.
double credit_target_pnl(const QString& right, double short_strike, double long_strike, double net_credit,
                         double target_price);

// Candidate scores, higher is better. Long option: profit at the target per dollar of premium
// (in percent) less half a point per day between expiration and horizon.
double long_option_score(double payoff, double contract_cost, double dte_penalty);
// Debit vertical: target P/L per dollar of cost, 0.4 per day, 0.3 per dollar of sold strike from
// the target.
double debit_spread_score(double target_pnl, double risk_per_contract, double dte_penalty, double short_strike,
                          double target_price);
// Credit vertical: credit per dollar of per-share risk, plus half a point per dollar of safety
// margin, 0.4 per day.
double credit_spread_score(double net_credit, double risk_per_contract, double safety_margin, double dte_penalty);

std::optional<DualPathOptionLaneRecord> build_long_option_lane(const LaneRequest& request);
std::optional<DualPathOptionLaneRecord> build_debit_spread_lane(const LaneRequest& request);
std::optional<DualPathOptionLaneRecord> build_credit_spread_lane(const LaneRequest& request);

}  // namespace kestrava::dual_path
