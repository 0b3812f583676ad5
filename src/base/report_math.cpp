#include "base/report_math.h"

#include <cmath>
#include <limits>

namespace base {

void NeumaierAccumulator::add(double x)
{
    const double t = sum + x;
    if (std::fabs(sum) >= std::fabs(x)) {
        correction += (sum - t) + x;
    } else {
        correction += (x - t) + sum;
    }
    sum = t;
}

double neumaier_sum(const std::vector<double>& values)
{
    NeumaierAccumulator acc;
    for (double x : values) {
        acc.add(x);
    }
    // An infinite or NaN correction comes from infinite inputs; the plain sum already says it.
    if (acc.correction != 0.0 && std::isfinite(acc.correction)) {
        return acc.sum + acc.correction;
    }
    return acc.sum;
}

Json report_sum(const std::vector<double>& values)
{
    if (values.empty()) {
        return Json(0);
    }
    return Json(neumaier_sum(values));
}

Json report_mean(const std::vector<double>& values)
{
    if (values.empty()) {
        return Json(nullptr);
    }
    return Json(neumaier_sum(values) / static_cast<double>(values.size()));
}

double report_number(const Json& value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace base
