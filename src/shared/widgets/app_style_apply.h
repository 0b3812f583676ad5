#pragma once
// The shared package's twin of the application style: the smaller rule set installed on the
// running application. The program itself uses kestrava/ui/settings/app_style_apply.h.
#include "shared/ui_settings_record.h"

class QApplication;

namespace shared {

// Does nothing when `app` is null.
void apply_app_style(QApplication* app, const UiSettings& settings);

}  // namespace shared
