#include "kestrava/ui_settings.h"

#include "kestrava/settings_paths.h"

namespace kestrava {

QString ui_settings_path()
{
    static const QString path = resolve_settings_path(QStringLiteral("ui_settings.json"), {},
                                                      {QStringLiteral("ui_settings.json")});
    return path;
}

const common::UiSettingsFile& ui_settings_file()
{
    static const common::UiSettingsFile file(ui_settings_path(), {true, true});
    return file;
}

bool ensure_ui_settings_exists()
{
    return ui_settings_file().ensure_exists();
}

UiSettings load_ui_settings()
{
    return ui_settings_file().load_ui_settings();
}

bool save_ui_settings(const UiSettings& settings)
{
    return ui_settings_file().save_ui_settings(settings);
}

}  // namespace kestrava
