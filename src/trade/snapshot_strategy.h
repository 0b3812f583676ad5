#pragma once
// How the snapshot pictures name and sort strategies: the key through the catalogue's alias
// rules, the display name from the key, and the strategies drawn as a management cycle (those
// whose catalogue row has a cycle picture).
#include "base/json.h"

#include <QString>

namespace trade {

// True for the strategies drawn as a management cycle instead of a payoff chart.
bool strategy_uses_cycle_snapshot(const QString& strategy_key);
// "Trade Snapshot" for the empty key, else the normalised key with blanks for underscores,
// title-cased ("iron_condor" -> "Iron Condor", "pmcc" -> "Pmcc").
QString strategy_display_name(const QString& strategy_key);
// The strategy key of a payload value: its text (empty for an empty value), normalised.
QString snapshot_strategy_key(const Json& value);
QString snapshot_strategy_key(const QString& text);

}  // namespace trade
