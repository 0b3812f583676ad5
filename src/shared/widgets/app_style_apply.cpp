#include "shared/widgets/app_style_apply.h"

#include "shared/app_style.h"

#include <QApplication>

namespace shared {

void apply_app_style(QApplication* app, const UiSettings& settings)
{
    if (app == nullptr) {
        return;
    }
    const QString sheet = build_app_style_sheet(settings, AppStyleRules::Shared);
    app->setStyleSheet(sheet);
}

}  // namespace shared
