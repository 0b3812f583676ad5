/*
 * Supplies the fixed conviction profiles, turns a time frame into a target date and a horizon in
 * days, and converts a thesis move to percent. Text keys pass through one normalising helper
 * first, so case and outer spaces do not matter, and unknown keys fall back to a default instead
 * of failing. Nothing here keeps state beyond constant tables; the current date is read just when
 * the caller gives none.
 */
#include "kestrava/scenarios/dual_path_thesis.h"

#include "trade/expiry_settlement.h"
#include "trade/trade_models.h"

#include <algorithm>

namespace kestrava::dual_path {

// Built on first use and never changed afterwards, so references and pointers into it stay valid
// for the rest of the run. The "balanced" key must remain in the table, because
// conviction_profile_for falls back to it.
const std::vector<DualPathConvictionProfile>& conviction_profiles()
{
    static const std::vector<DualPathConvictionProfile> profiles{
        {QStringLiteral("aggressive"), QStringLiteral("Very confident, maximize upside"), QStringLiteral("long_option"),
         QStringLiteral("upside"),
         QStringLiteral("Use the most convex defined-risk structure and spend the budget on upside.")},
        {QStringLiteral("directional"), QStringLiteral("Confident, want stronger upside with defined risk"),
         QStringLiteral("debit_spread"), QStringLiteral("risk_reward"),
         QStringLiteral("Use a directional defined-risk spread with cleaner leverage than stock.")},
        {QStringLiteral("balanced"), QStringLiteral("Moderately confident, want balanced risk and return"),
         QStringLiteral("debit_spread"), QStringLiteral("lower_cost"),
         QStringLiteral("Keep risk defined and lower entry cost while still needing the thesis to work.")},
        {QStringLiteral("conservative"),
         QStringLiteral("Somewhat confident, want more room for error and capped return"),
         QStringLiteral("credit_spread"), QStringLiteral("probability"),
         QStringLiteral("Use a defined-risk credit spread that can win without needing the full move immediately.")},
    };
    return profiles;
}

std::vector<std::pair<QString, QString>> conviction_profile_choices()
{
    std::vector<std::pair<QString, QString>> out;
    for (const DualPathConvictionProfile& p : conviction_profiles()) {
        out.emplace_back(p.label, p.key);
    }
    return out;
}

QString normalized_text(const QString& value, const QString& fallback)
{
    const QString text = value.trimmed().toLower();
    return text.isEmpty() ? fallback : text;
}

bool is_bearish(const QString& direction)
{
    return normalized_text(direction, QStringLiteral("up")) == QLatin1String("down");
}

// Returns a copy. The loop notes "balanced" in passing, so an unknown or empty key needs no second
// search; the final dereference relies on that entry being in the table.
DualPathConvictionProfile conviction_profile_for(const QString& key)
{
    const QString wanted = normalized_text(key);
    const DualPathConvictionProfile* balanced = nullptr;
    for (const DualPathConvictionProfile& p : conviction_profiles()) {
        if (p.key == wanted) {
            return p;
        }
        if (p.key == QLatin1String("balanced")) {
            balanced = &p;
        }
    }
    return *balanced;
}

// An empty or unknown override leaves the profile as it is. A valid one replaces strategy_mode
// alone: "aggressive" with "credit_spread" keeps its label, its "upside" priority and its copy
// text.
DualPathConvictionProfile effective_profile(const DualPathConvictionProfile& profile,
                                            const QString& strategy_mode_override)
{
    const QString mode = normalized_text(strategy_mode_override);
    static const QStringList modes{QStringLiteral("long_option"), QStringLiteral("debit_spread"),
                                   QStringLiteral("credit_spread")};
    if (!modes.contains(mode) || mode == profile.strategy_mode) {
        return profile;
    }
    DualPathConvictionProfile out = profile;
    out.strategy_mode = mode;
    return out;
}

QDate next_friday(const QDate& today)
{
    const int weekday = today.dayOfWeek() - 1;  // Monday 0 .. Sunday 6
    // Adding 7 before the second remainder is needed because % keeps the sign in C++. Wednesday
    // gives 4 - 2 = 2 days; Saturday gives 4 - 5 = -1, which becomes 6; Friday gives 0, the same
    // day.
    return today.addDays(((4 - weekday) % 7 + 7) % 7);
}

QDate new_york_today()
{
    return trade::new_york_date(trade::utc_now());
}

// An unknown or empty mode is treated as "end_of_week". The two Friday modes ignore the weeks
// argument and report 1 and 2 weeks.
DualPathTimeWindow resolve_dual_path_window(const QString& mode, int weeks, std::optional<QDate> today)
{
    const QDate base = today ? *today : new_york_today();
    QString key = normalized_text(mode, QStringLiteral("end_of_week"));
    if (key != QLatin1String("end_of_next_week") && key != QLatin1String("weeks")) {
        key = QStringLiteral("end_of_week");
    }
    const QDate this_friday = next_friday(base);
    DualPathTimeWindow window;
    window.mode = key;
    QDate target;
    if (key == QLatin1String("end_of_week")) {
        target = this_friday;
        window.label = QStringLiteral("End of week (%1)").arg(target.toString(Qt::ISODate));
        window.weeks = 1;
    } else if (key == QLatin1String("end_of_next_week")) {
        target = this_friday.addDays(7);
        window.label = QStringLiteral("End of next week (%1)").arg(target.toString(Qt::ISODate));
        window.weeks = 2;
    } else {
        // Counted from the base date, not from Friday: 2 weeks from a Wednesday is the Wednesday
        // 14 days later. Zero or negative weeks become 1.
        const int n = std::max(1, weeks);
        target = base.addDays(7LL * n);
        window.label = QStringLiteral("%1 week%2 (%3)")
                           .arg(n)
                           .arg(n == 1 ? QString() : QStringLiteral("s"), target.toString(Qt::ISODate));
        window.weeks = n;
    }
    window.target_date = target.toString(Qt::ISODate);
    // On a Friday "end_of_week" targets the same day, a distance of 0, so the horizon is raised to
    // 1.
    window.horizon_days = static_cast<int>(std::max<qint64>(1, base.daysTo(target)));
    return window;
}

std::optional<double> move_pct(double move_value, const QString& move_unit, std::optional<double> spot)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative moves.
    if (!(move_value > 0.0)) {
        return std::nullopt;
    }
    if (normalized_text(move_unit, QStringLiteral("pct")) == QLatin1String("usd")) {
        if (!spot || !(*spot > 0.0)) {
            return std::nullopt;
        }
        // A 5 dollar move on a spot of 200 gives 2.5 percent.
        return move_value / *spot * 100.0;
    }
    return move_value;
}

}  // namespace kestrava::dual_path
