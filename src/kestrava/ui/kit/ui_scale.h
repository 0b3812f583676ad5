#pragma once
// The UI scale of a window: the settings' factor, with 1.0 for zero (or a value that is not a
// number), applied to a base size truncated toward zero (46 at 1.25 gives 57).
#include "kestrava/app/ui_settings.h"

#include <cmath>

namespace kestrava {

using common::ui_scale_of;

inline int scaled_px(double base, double scale)
{
    return static_cast<int>(base * scale);
}

}  // namespace kestrava
