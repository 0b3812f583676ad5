#pragma once
// Short quality badges ("Near Exp", "Est Qts", "Thin"/"Light", "Wide Spr") with one explanatory
// sentence each, for a single option row and merged over the legs of a strategy candidate.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"

namespace option_chain {

// (badges joined with ", ", notes joined with a line feed); both empty when nothing applies.
using QualityBadges = std::pair<QString, QString>;

QualityBadges row_quality_badges(const Json& row);

// One leg of a strategy candidate: its label, its own days to expiration and quote (loose values,
// null when missing) and its raw option chain row (anything but a mapping counts as empty).
struct CandidateLegQuality {
    QString leg_id = QStringLiteral("leg");
    Json dte;
    Json bid;
    Json ask;
    Json raw;
};

// Badges of every leg, repeated badges dropped (first kept); each leg's notes start with its
// label and ": ".
QualityBadges candidate_quality_badges(const std::vector<CandidateLegQuality>& legs);

}  // namespace option_chain
