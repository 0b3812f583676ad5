#pragma once
// The catalogue of option strategies the program knows: names and descriptive texts under a
// stable snake_case id. Read-only; safe to call from any thread.
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace strategies {

// Describes an option strategy in a way the UI can use. The texts are informational only.
struct StrategyInfo {
    QString id;
    QString name;
    QString short_label;
    QString description;
    QStringList benefits;
    QStringList risks;
    QStringList typical_goals;

    bool operator==(const StrategyInfo&) const = default;
};

// The 24 current strategies in menu order, as a fresh list (the legacy id is never listed).
std::vector<StrategyInfo> get_all_strategies();

// The strategy whose id equals the trimmed text (case kept), else the legacy strategy of that
// id ("ratio_spread"), else nothing.
std::optional<StrategyInfo> get_strategy_by_id(const QString& strategy_id);
std::optional<StrategyInfo> get_strategy_by_id(const Json& strategy_id);

}  // namespace strategies
