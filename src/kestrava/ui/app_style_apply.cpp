#include "kestrava/ui/app_style_apply.h"

#include "kestrava/app_style.h"

#include <QApplication>

namespace kestrava {

void apply_app_style(QApplication* app, const UiSettings& settings)
{
    if (app == nullptr) {
        return;
    }
    // Built completely before it is set, so a failure keeps the previous sheet.
    const QString sheet = app_style_sheet(settings);
    app->setStyleSheet(sheet);
}

}  // namespace kestrava

namespace common {

void apply_app_style(QApplication* app, const UiSettings& settings)
{
    if (app == nullptr) {
        return;
    }
    const QString sheet = build_app_style_sheet(settings, AppStyleRules::Shared);
    app->setStyleSheet(sheet);
}

}  // namespace common
