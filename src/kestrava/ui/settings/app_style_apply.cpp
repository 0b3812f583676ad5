#include "kestrava/ui/settings/app_style_apply.h"

#include "kestrava/ui/kit/deferred_icon_style.h"
#include "shared/app_style.h"
#include "shared/widgets/app_style_apply.h"
#include "shared/theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace kestrava {

void apply_app_style(QApplication* app, const UiSettings& settings)
{
    if (app == nullptr) {
        return;
    }
    install_deferred_icon_style(app);
    // Built completely before it is set, so a failure keeps the previous sheet.
    const QString sheet = shared::build_app_style_sheet(settings, shared::AppStyleRules::Application);
    app->setStyleSheet(sheet);
    shared::set_installed_style_scale(app, settings);

    // Style sheets do not reach the link colour of rich-text labels; the toolkit's default dark
    // blue is unreadable on the dark themes, so links take the theme's accent.
    const QColor accent(shared::theme_palette(settings.theme).value(QStringLiteral("accent")));
    if (accent.isValid()) {
        QPalette palette = app->palette();
        palette.setColor(QPalette::Link, accent);
        palette.setColor(QPalette::LinkVisited, accent);
        app->setPalette(palette);
    }
}

}  // namespace kestrava
