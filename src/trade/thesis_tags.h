#pragma once
// The quick thesis tags a trade can carry, and the display text of any stored tag key.
#include "base/json.h"

#include <QString>

#include <array>

namespace trade {

struct ThesisTag {
    const char* label;
    const char* key;
};

inline constexpr std::array<ThesisTag, 10> THESIS_TAGS{{
    {"Trend Continuation", "trend_continuation"},
    {"Breakout", "breakout"},
    {"Mean Reversion", "mean_reversion"},
    {"Earnings", "earnings"},
    {"Support / Resistance", "support_resistance"},
    {"Volatility Play", "volatility_play"},
    {"Income", "income"},
    {"Hedge", "hedge"},
    {"Swing Trade", "swing_trade"},
    {"Scalp", "scalp"},
}};

// Label of a listed key (exact match), "Plan Group • <Name>" for "plan_group:<name>" keys, else
// the key with "_" as blanks in title case. Empty for an empty or absent key.
QString thesis_label(const QString& key);
QString thesis_label(const Json& key);

}  // namespace trade
