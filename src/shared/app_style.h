#pragma once
// The application style sheet text, built from a theme palette and the UI scale. Installing it on
// the running application is kestrava/ui/settings/app_style_apply.h; this part is plain text building.
#include "shared/ui_settings_record.h"

#include <QString>
#include <QStringList>

namespace shared {

enum class AppStyleRules {
    Application,  // the full rule set every window of the program is styled with
    Shared,       // the shared package's smaller rule set
};

// Where the sheet's arrow images live: a resource folder of the shared widgets library.
inline constexpr char APP_STYLE_IMAGE_ROOT[] = ":/kestrava/style/";

// Scaled design value: n times the scale, truncated toward zero (never rounded).
int scaled_px(int n, double scale);

// Font sizes of the sheet for a scale.
struct AppStyleFontSizes {
    int base;     // int(10 x s)
    int small;    // max(8, int(9 x s))
    int title;    // int(16 x s)
    int section;  // int(12 x s): section headings
    int metric;   // int(18 x s): the metric cards' values
};
AppStyleFontSizes app_style_font_sizes(double scale);

// True only on macOS builds.
bool is_macos();

// The sheet's font families, first choice first; `mac` picks the macOS ones.
QStringList app_font_families(bool mac);
inline QStringList app_font_families()
{
    return app_font_families(is_macos());
}

// The whole style sheet for `settings`; `mac` picks the macOS platform block and font family.
QString build_app_style_sheet(const UiSettings& settings, AppStyleRules rules, bool mac);
inline QString build_app_style_sheet(const UiSettings& settings, AppStyleRules rules)
{
    return build_app_style_sheet(settings, rules, is_macos());
}

}  // namespace shared
