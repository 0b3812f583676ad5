#pragma once
// The appearance settings file "ui_settings.json": one JSON object whose "ui" section holds the
// theme and scale; every other section survives a save. One implementation serves the
// application's component (kestrava/app/ui_settings.h) and the shared package's twin below; they
// differ only in their parameters.
//
// Reading never fails: a missing, unreadable or corrupt file (a byte-order mark included) reads
// as an empty object, and nothing is written back until the next save. Saves are atomic, so a
// failed write leaves the previous file intact.
#include "base/json.h"
#include "shared/ui_settings_record.h"

#include <QString>
#include <QStringList>

namespace shared {

// The eight theme keys a loaded setting may hold.
const QStringList& ui_theme_keys();
// The three onboarding experience levels.
const QStringList& experience_levels();

struct OnboardingState {
    bool tutorial_seen_once = false;
    QString experience_level = QStringLiteral("somewhat_familiar");

    bool operator==(const OnboardingState&) const = default;
};

struct UiSettingsFileOptions {
    bool create_missing_on_load = true;  // the application's loader writes defaults when missing
    bool create_folder_on_save = true;   // the shared twin does not create a missing folder
};

// The guarded scale of a stored value: empty values give 1.0, numbers and numeric texts are
// clamped to 0.8..1.4 (not-a-number gives 1.4), anything else 1.0.
double guarded_ui_scale(const Json& stored);
// A theme key of the eight, exactly as stored; anything else "dark_graphite".
QString guarded_ui_theme(const Json& stored);

class UiSettingsFile {
public:
    UiSettingsFile(QString path, UiSettingsFileOptions options);

    const QString& path() const { return path_; }

    // The whole file as an object; an empty object when missing, unreadable or not an object.
    Json load_raw() const;
    // Writes `data` as the whole file, atomically. False when the write failed.
    bool save_raw(const Json& data) const;

    // Writes {"ui": defaults} when no file exists; true only when it wrote one that now exists.
    bool ensure_exists() const;
    UiSettings load_ui_settings() const;
    // Rewrites the "ui" section (theme, scale) and keeps every other section. False on failure.
    bool save_ui_settings(const UiSettings& settings) const;

    OnboardingState load_onboarding_state() const;
    bool save_onboarding_state(const OnboardingState& state) const;

private:
    QString path_;
    UiSettingsFileOptions options_;
};

// The shared package's component over its own data folder.
QString ui_settings_path();
UiSettingsFile ui_settings_file();
UiSettings load_ui_settings();
bool save_ui_settings(const UiSettings& settings);
OnboardingState load_onboarding_state();
bool save_onboarding_state(const OnboardingState& state);

}  // namespace shared
