#pragma once
// The strategy picker's thesis, its seventeen strategy profiles (each held by its strategy's
// catalogue row), and the builder that turns loosely typed inputs into a valid thesis (never
// rejecting a value, only replacing it by its default).
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace strategies {

struct StrategyPickerThesis {
    QString symbol;
    QString direction;               // "up", "down", "flat" or "volatile"
    std::int64_t horizon_days = 45;  // within horizon_min_days..horizon_max_days
    QString thesis_text;
    std::int64_t horizon_min_days = 1;
    std::int64_t horizon_max_days = 45;
    double target_move_low = 0.0;
    double target_move_high = 0.0;
    QString target_move_unit = QStringLiteral("pct");     // "pct" or "usd"
    QString risk_preference = QStringLiteral("defined");  // defined, flexible, undefined_ok, stock_ok
    QString short_options = QStringLiteral("ok");         // ok, avoid, prefer
    QString volatility_view = QStringLiteral("unknown");  // high, unknown, contracting, low, normal, expanding
    QString score_priority =
        QStringLiteral("balanced");  // upside, risk_reward, income, balanced, lower_cost, probability
    bool owns_shares = false;

    bool operator==(const StrategyPickerThesis&) const = default;
};

struct StrategyPickerProfile {
    QString code{};
    QString key{};  // normalised strategy key ("vertical_call", not "bull_call_spread")
    QString label{};
    QStringList directions{};
    QString volatility_bias{};  // long, short, neutral
    QString risk_type{};        // defined, stock, cash_secured
    QString reward_type{};      // uncapped, high, capped, stock_with_floor
    QString entry_type{};       // debit, credit
    QString complexity{};       // beginner, intermediate, advanced
    std::pair<int, int> typical_dte{};
    bool uses_short_options = false;
    bool requires_shares = false;
    QStringList pros{};
    QStringList cons{};
    QString contract_style{};  // single, pair

    bool operator==(const StrategyPickerProfile&) const = default;
};

struct StrategyPickerRecommendation {
    StrategyPickerProfile profile;
    int score = 0;
    QString verdict;
    QStringList reasons;   // at most five, in the order found
    QStringList cautions;  // at most four, in the order found
};

// A scored strategy choice with its texts and payload.
struct StrategyContractChoice {
    StrategyPickerProfile strategy;
    int score = 0;
    QString title;
    QString summary;
    Json payload = Json::object();
    QStringList reasons;
};

// The seventeen profiles in the picker's order, as a fresh list.
std::vector<StrategyPickerProfile> strategy_picker_profiles();

// "up", "down", "flat" or "volatile": the direction word through its alias table, else the
// direction whose words occur most often in the word and the thesis text (earlier direction
// on ties), else "up".
QString normalize_picker_direction(const Json& direction, const Json& thesis_text = "");

// Loose inputs of the thesis builder; numbers may come as numbers or numeric text.
struct StrategyPickerInputs {
    Json symbol;
    Json direction;
    Json horizon_days;
    Json thesis_text = "";
    Json horizon_min_days;  // null: no window
    Json horizon_max_days;
    Json target_move_low = 0.0;
    Json target_move_high = 0.0;
    Json target_move_unit = "pct";
    Json risk_preference = "defined";
    Json short_options = "ok";
    Json volatility_view = "unknown";
    Json score_priority = "balanced";
    bool owns_shares = false;
};

StrategyPickerThesis build_strategy_picker_thesis(const StrategyPickerInputs& inputs);

}  // namespace strategies
