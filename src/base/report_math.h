#pragma once
// Small numeric helpers shared by the report builders: compensated sums and the "integer 0 when
// nothing was summed" rule that the report and the summary CSV make visible.
#include <optional>
#include <vector>

#include <QString>

#include "base/json.h"
#include "base/values.h"

namespace base {

// Running Neumaier compensated sum: the plain sum and the low-order part it lost, kept apart so
// that each caller decides how to combine them.
struct NeumaierAccumulator {
    double sum = 0.0;
    double correction = 0.0;

    void add(double x);
};

// Neumaier compensated sum in list order; 0.0 for an empty list. Ten values of 0.1 give 1.0.
double neumaier_sum(const std::vector<double>& values);

// The sum as a report value: the integer 0 when the list is empty, else the real sum.
Json report_sum(const std::vector<double>& values);

// Mean with the compensated sum; none (null) for an empty list.
Json report_mean(const std::vector<double>& values);

// A report value as a double (integers and reals); NaN for anything else.
double report_number(const Json& value);

// A text as a report value.
inline Json json_text(const QString& text)
{
    return Json(text.toStdString());
}

// An optional number as a report value: null when missing.
inline Json json_optional(const std::optional<double>& value)
{
    return base::json_or_null(value);
}

}  // namespace base
