#pragma once
// Installs the application style sheet on the running application. The sheet replaces the previous
// one whole, so open windows restyle at once.
#include "kestrava/app/ui_settings.h"

class QApplication;

namespace kestrava {

// Does nothing when `app` is null.
void apply_app_style(QApplication* app, const UiSettings& settings);

}  // namespace kestrava
