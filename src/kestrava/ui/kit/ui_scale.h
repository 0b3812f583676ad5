#pragma once
// The UI scale of a window: the settings' factor, with 1.0 for zero (or a value that is not a
// number), applied to a base size truncated toward zero (46 at 1.25 gives 57).
#include "kestrava/app/ui_settings.h"
#include "shared/app_style.h"

namespace kestrava {

using shared::scaled_px;
using shared::ui_scale_of;

// The height of every row in the tables that give all their rows one height, not measured row by
// row: the report window's tables and the tools' audit table.
inline int report_table_row_px(double scale)
{
    return scaled_px(28, scale);
}

}  // namespace kestrava
