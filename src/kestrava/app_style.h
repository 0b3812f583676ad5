#pragma once
// The application's style sheet text (full rule set). apply_app_style, which installs it on the
// running QApplication, is in kestrava/ui/app_style_apply.h.
#include "common/app_style.h"
#include "kestrava/ui_settings.h"

namespace kestrava {

inline QString app_style_sheet(const UiSettings& settings)
{
    return common::build_app_style_sheet(settings, common::AppStyleRules::Application);
}

}  // namespace kestrava
