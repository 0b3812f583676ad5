#pragma once
// Theme palettes for the application's windows; one implementation shared with shared/.
#include "shared/theme.h"

namespace kestrava {

using common::is_dark_theme;
using common::theme_choices;
using common::theme_palette;
using common::theme_palette_roles;
using common::ThemeChoice;
using common::ThemePalette;

}  // namespace kestrava
