#pragma once
// The application's style sheet text (full rule set). apply_app_style, which installs it on the
// running QApplication, is in kestrava/ui/settings/app_style_apply.h.
#include "shared/app_style.h"
#include "kestrava/app/ui_settings.h"

namespace kestrava {

inline QString app_style_sheet(const UiSettings& settings)
{
    return common::build_app_style_sheet(settings, common::AppStyleRules::Application);
}

}  // namespace kestrava
