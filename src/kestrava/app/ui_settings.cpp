/*
 * Keeps one resolved path for the settings file and builds a new shared::UiSettingsFile on it for
 * each create, load or save, so these calls share the path but no file object.
 */
#include "kestrava/app/ui_settings.h"

#include "kestrava/app/settings_paths.h"

#include <optional>

namespace kestrava {

namespace {

// An empty optional means not resolved yet. The reference lets ui_settings_path() fill it and the
// test hook clear it.
std::optional<QString>& cached_path()
{
    static std::optional<QString> path;
    return path;
}

}  // namespace

QString ui_settings_path()
{
    std::optional<QString>& path = cached_path();
    if (!path) {
        path = resolve_settings_path(QStringLiteral("ui_settings.json"), QStringLiteral(__FILE__),
                                     {QStringLiteral("ui_settings.json")});
    }
    return *path;
}

shared::UiSettingsFile ui_settings_file()
{
    return shared::UiSettingsFile(ui_settings_path(), {true, true});
}

namespace detail {

void reset_ui_settings_path_for_tests()
{
    cached_path().reset();
}

}  // namespace detail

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
