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
