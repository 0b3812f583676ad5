#pragma once
// The application's appearance settings: the `UiSettings` record (theme key and UI scale) in
// "ui_settings.json" in the data folder. The file rules are shared/ui_settings.h; this component
// creates the file with defaults when it is missing and creates its folder on save.
#include "shared/ui_settings.h"

namespace kestrava {

using shared::ui_theme_keys;
using shared::UiSettings;

// Fixed on first use; not resolved again during the process (not even after an app-data reset).
QString ui_settings_path();
shared::UiSettingsFile ui_settings_file();

// Writes {"ui": defaults} when no file exists; true when the file was created.
bool ensure_ui_settings_exists();
// Creates the file when missing, then reads the "ui" section with the theme and scale guarded.
UiSettings load_ui_settings();
// Rewrites the "ui" section, keeping the file's other sections; false when it could not write.
bool save_ui_settings(const UiSettings& settings);

namespace detail {
// Forgets the fixed path, for tests that move the data folder between cases.
void reset_ui_settings_path_for_tests();
}  // namespace detail

}  // namespace kestrava
