#pragma once
// Content of the strategy-cycle picture of the strategies managed over time, from the cycle of
// the strategy's catalogue row: the legs that play its roles, the strikes its headings show and
// its texts.
#include "trade/payoff_curve.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace trade {

struct SnapshotOutcome {
    QString title;
    QStringList lines;
    QString tone;  // "green", "amber", "red"; anything else is drawn neutral blue

    bool operator==(const SnapshotOutcome&) const = default;
};

struct SnapshotCycleSpec {
    QString title;
    QString subtitle;
    QString setup_title;
    QStringList setup_lines;
    QString focus_title;
    QStringList focus_lines;
    std::vector<SnapshotOutcome> outcomes;  // only the first three are drawn
    QString footer;

    bool operator==(const SnapshotCycleSpec&) const = default;
};

struct SnapshotContext {
    QString strategy_key;  // normalised here
    QString strategy_label;
    QString symbol;
    std::optional<double> spot;
    std::vector<SnapshotOptionLeg> option_legs;
    std::int64_t stock_shares = 0;
};

// The picture's content, or no value when the key's row has no cycle picture.
// Legs with a right other than exactly "CALL"/"PUT" or a side other than "BUY"/"SELL" are
// ignored; a missing role shows "—" and its heading falls back to a fixed text.
std::optional<SnapshotCycleSpec> build_cycle_spec(const SnapshotContext& ctx);

}  // namespace trade
