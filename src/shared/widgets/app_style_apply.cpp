/*
 * Installs the shared style sheet on the application and records its UI scale as a dynamic
 * property of the application object, where it can be read back without the settings.
 */
#include "shared/widgets/app_style_apply.h"

#include "shared/app_style.h"

#include <QApplication>
#include <QCoreApplication>
#include <QVariant>

namespace shared {

namespace {

const char* const STYLE_SCALE_PROPERTY = "_installed_style_scale";

}  // namespace

void set_installed_style_scale(QApplication* app, const UiSettings& settings)
{
    if (app != nullptr) {
        app->setProperty(STYLE_SCALE_PROPERTY, ui_scale_of(settings));
    }
}

double installed_style_scale()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return 1.0;
    }
    bool ok = false;
    const double scale = app->property(STYLE_SCALE_PROPERTY).toDouble(&ok);
    return ok && scale > 0.0 ? scale : 1.0;
}

void apply_app_style(QApplication* app, const UiSettings& settings)
{
    if (app == nullptr) {
        return;
    }
    const QString sheet = build_app_style_sheet(settings, AppStyleRules::Shared);
    app->setStyleSheet(sheet);
    set_installed_style_scale(app, settings);
}

}  // namespace shared
