#pragma once
// The shared package's twin of the application style: the smaller rule set installed on the
// running application. The program itself uses kestrava/ui/settings/app_style_apply.h.
#include "shared/ui_settings_record.h"

class QApplication;

namespace shared {

// Does nothing when `app` is null.
void apply_app_style(QApplication* app, const UiSettings& settings);

// The UI scale of the style sheet last installed on the running application (ui_scale_of its
// settings), 1.0 before any. Both installers record it; the toolkit's own dialogs, which are
// given no settings (the file choosers of UiPrompts), grow with it as the sheet's fonts do.
void set_installed_style_scale(QApplication* app, const UiSettings& settings);
double installed_style_scale();

}  // namespace shared
