/*
 * Stores graded checks in order and turns them into one weighted percentage. The recorder's floor
 * on weights means any recorded check can move that rate.
 */
#include "strategies/fit_records.h"

#include "base/values.h"

#include <algorithm>

namespace strategies {

QString StrategyFitCheck::display_label() const
{
    const std::optional<QString>& shown = ok ? passed_label : failed_label;
    return shown && !shown->isEmpty() ? *shown : label;
}

void FitCheckRecorder::add(const QString& label, bool ok, int weight, const QString& category,
                           const std::optional<QString>& passed_label, const std::optional<QString>& failed_label)
{
    checks_.push_back({label, ok, std::max(1, weight), category, passed_label, failed_label});
}

namespace detail {

int pct(const std::vector<StrategyFitCheck>& check_list)
{
    long long total = 0;
    long long passed = 0;
    for (const StrategyFitCheck& check : check_list) {
        total += check.weight;
        if (check.ok) {
            passed += check.weight;
        }
    }
    if (total <= 0) {
        return 0;
    }
    // With weights 3, 2 and 3 where the last fails, 5 of 8 is 62.5 and rounds to 62. The early
    // return above keeps the division from a zero total.
    return static_cast<int>(base::round_half_even(double(passed) * 100.0 / double(total)));
}

}  // namespace detail

}  // namespace strategies
