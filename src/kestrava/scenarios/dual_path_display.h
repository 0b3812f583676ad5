#pragma once
// How the "What IF?" window writes its figures: money, quantities, time stamps, the one-word
// leader and the comparison tones of the lane panes. This window has its own forms ("-" for no
// value, "∞" for an unbounded amount, the minus after the dollar sign), unlike other windows.
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>

#include <optional>

namespace kestrava::dual_path {

using MaybeMoney = std::optional<double>;

QString fmt_money(MaybeMoney value);                             // "$-1,234.50", "∞", "-"
QString fmt_qty(MaybeMoney value);                               // "12.5", "1,000", "1,234.5679"
QString fmt_stamp(const QString& value);                         // "2024-05-03 14:30" or the trimmed text
QString signed_money(MaybeMoney value);                          // "+$1,234.50", "-$12.00"
QString metric_money(MaybeMoney value, bool is_signed = false);  // whole dollars: "$12,346", "+$0"

bool is_closed_scenario(const DualPathScenarioRecord& scenario);
// "Pending", "Option", "Stock" or "Tied".
QString leader_short_text(const DualPathScenarioRecord& scenario);

// "positive", "negative" or an empty text (no tone), seen from `value`.
QString comparison_tone(MaybeMoney value, MaybeMoney other, bool higher_is_better);
// A rounded pill coloured by the tone; an empty or unknown tone draws the neutral pair.
QString tone_block(const QString& text, const QString& tone);
QString comparative_money(MaybeMoney value, MaybeMoney other, bool higher_is_better);
QString comparative_text(const QString& text, MaybeMoney value, MaybeMoney other, bool higher_is_better);

std::optional<double> stock_max_risk_value(const DualPathStockLaneRecord& lane);

}  // namespace kestrava::dual_path
