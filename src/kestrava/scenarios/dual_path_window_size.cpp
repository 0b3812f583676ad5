/*
 * Scales two fixed base sizes, the opening size and the minimum, by one factor.
 */
#include "kestrava/scenarios/dual_path_window_size.h"

#include <cmath>

namespace kestrava::dual_path {

DualPathWindowSize dual_path_window_size(double scale)
{
    const double s = (std::isfinite(scale) && scale > 0.0) ? scale : 1.0;
    // At 1.25 a side of 930 gives 1162.5, returned as 1162.
    auto side = [s](double base) { return static_cast<int>(std::trunc(base * s)); };
    return {QSize(side(1380), side(930)), QSize(side(1280), side(860))};
}

}  // namespace kestrava::dual_path
