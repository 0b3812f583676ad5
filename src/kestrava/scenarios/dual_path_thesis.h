#pragma once
// The thesis side of a "What IF?" scenario: the four conviction profiles and their strategy-mode
// override, the target window of a time frame, and the thesis move in percent of spot.
#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestrava::dual_path {

struct DualPathConvictionProfile {
    QString key;
    QString label;
    QString strategy_mode;  // "long_option", "debit_spread" or "credit_spread"
    QString score_priority;
    QString copy;
};

struct DualPathTimeWindow {
    QString mode;  // "end_of_week", "end_of_next_week" or "weeks"
    QString label;
    QString target_date;  // YYYY-MM-DD
    int horizon_days = 1;
    int weeks = 1;
};

// The profiles in table order: aggressive, directional, balanced, conservative.
const std::vector<DualPathConvictionProfile>& conviction_profiles();
// (label, key) per profile, in table order.
std::vector<std::pair<QString, QString>> conviction_profile_choices();
// The profile of a key (trimmed, lower-cased); anything else gives "balanced".
DualPathConvictionProfile conviction_profile_for(const QString& key);
// The profile with a different strategy mode when the override (trimmed, lower-cased) names one.
DualPathConvictionProfile effective_profile(const DualPathConvictionProfile& profile,
                                            const QString& strategy_mode_override);

// The Friday on or after `today`.
QDate next_friday(const QDate& today);
// The calendar date in New York now (the clock of trade/trade_models.h).
QDate new_york_today();
// The target window of a time frame. `today` defaults to new_york_today().
DualPathTimeWindow resolve_dual_path_window(const QString& mode, int weeks = 2,
                                            std::optional<QDate> today = std::nullopt);

// The thesis move in percent: a dollar move ("usd") divided by spot, any other unit as given;
// nothing for a move of 0 or below, or a dollar move without a positive spot.
std::optional<double> move_pct(double move_value, const QString& move_unit, std::optional<double> spot);

// Lower-cased, trimmed text; `fallback` when it is empty.
QString normalized_text(const QString& value, const QString& fallback = QString());
// True when the direction (normalised, default "up") is "down".
bool is_bearish(const QString& direction);

}  // namespace kestrava::dual_path
