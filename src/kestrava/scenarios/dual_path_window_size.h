#pragma once
// The "What IF?" window's size at a UI scale, before any screen limits it.
#include <QSize>

namespace kestrava::dual_path {

struct DualPathWindowSize {
    QSize initial;
    QSize minimum;
};

// A scale of zero or less, or not a number, sizes the window as 1.0 does; each side is truncated.
DualPathWindowSize dual_path_window_size(double scale);

}  // namespace kestrava::dual_path
