/*
 * Reads and writes the "ui" and "onboarding" sections of one JSON settings file. Each save loads
 * the whole object, replaces its own section and writes everything back, while each load starts
 * from defaults and takes over stored values only after checking them. The free functions at the
 * end do the same through a UiSettingsFile built afresh per call over one path that is resolved
 * once.
 */
#include "shared/ui_settings.h"

#include "base/json_io.h"
#include "shared/settings_paths.h"
#include "base/values.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace shared {

namespace {

// Applied when a scale is loaded; saving writes the scale as given, so a saved 2.0 stays 2.0 in
// the file and loads as 1.4.
constexpr double MIN_SCALE = 0.8;
constexpr double MAX_SCALE = 1.4;

Json ui_section(const UiSettings& settings)
{
    Json ui = Json::object();
    ui["theme"] = settings.theme.toStdString();
    ui["scale"] = settings.scale;
    return ui;
}

// Emptiness decides, not the JSON type: whatever base::is_empty_value does not count as empty
// reads as true.
bool truth_value(const Json& v)
{
    return !base::is_empty_value(v);
}

// Only tidies the text, so " Brand_New " becomes "brand_new"; the caller must still check the
// result against experience_levels().
QString normalised_level(const Json& v)
{
    if (base::is_empty_value(v)) {
        return QStringLiteral("somewhat_familiar");
    }
    return base::json_to_text(v).trimmed().toLower();
}

}  // namespace

// guarded_ui_theme accepts just these keys, so a theme not listed here can be saved but loads as
// the default.
const QStringList& ui_theme_keys()
{
    static const QStringList keys = {
        QStringLiteral("dark_night"),  QStringLiteral("dark_slate"), QStringLiteral("dark_graphite"),
        QStringLiteral("dark_forest"), QStringLiteral("light_day"),  QStringLiteral("light_warm"),
        QStringLiteral("light_ocean"), QStringLiteral("light_sand"),
    };
    return keys;
}

const QStringList& experience_levels()
{
    static const QStringList levels = {QStringLiteral("brand_new"), QStringLiteral("somewhat_familiar"),
                                       QStringLiteral("highly_experienced")};
    return levels;
}

double guarded_ui_scale(const Json& stored)
{
    if (base::is_empty_value(stored)) {
        return 1.0;
    }
    if (!stored.is_number() && !stored.is_boolean() && !stored.is_string()) {
        return 1.0;
    }
    const std::optional<double> value = base::json_to_float(stored);
    if (!value) {
        return 1.0;
    }
    // The clamp below would also give 1.4, but only because std::min returns its first argument
    // when a comparison with NaN is false; this branch keeps the result independent of the
    // argument order.
    if (std::isnan(*value)) {
        return MAX_SCALE;  // not-a-number never compares below the upper bound
    }
    // For example, 0.5 gives 0.8, 1.2 stays 1.2 and 3 gives 1.4.
    return std::max(MIN_SCALE, std::min(MAX_SCALE, *value));
}

QString guarded_ui_theme(const Json& stored)
{
    if (stored.is_string()) {
        const QString key = QString::fromStdString(stored.get<std::string>());
        // The match is exact, with no trimming or lower-casing, so "Dark_Slate" falls through to
        // the default.
        if (ui_theme_keys().contains(key)) {
            return key;
        }
    }
    return UiSettings{}.theme;
}

UiSettingsFile::UiSettingsFile(QString path, UiSettingsFileOptions options) : path_(std::move(path)), options_(options)
{}

Json UiSettingsFile::load_raw() const
{
    base::FileResult<Json> parsed = base::read_json_file(path_);
    // Callers look up and assign sections by name, so they need an object even when the file
    // holds, say, an array. A save that starts from this empty object writes its own section
    // alone.
    if (!parsed || !parsed->is_object()) {
        return Json::object();
    }
    return std::move(parsed).value();
}

bool UiSettingsFile::save_raw(const Json& data) const
{
    const QString folder = QFileInfo(path_).absolutePath();
    // Without the create option a missing folder ends the save before any write is tried.
    if (!options_.create_folder_on_save && !QFileInfo(folder).isDir()) {
        return false;
    }
    if (options_.create_folder_on_save && !QDir().mkpath(folder)) {
        return false;
    }
    return base::write_json_file_atomic(path_, data).ok();
}

bool UiSettingsFile::ensure_exists() const
{
    if (QFileInfo::exists(path_)) {
        return false;
    }
    Json data = Json::object();
    data["ui"] = ui_section(UiSettings{});
    save_raw(data);
    return QFileInfo::exists(path_);
}

UiSettings UiSettingsFile::load_ui_settings() const
{
    // With this option on, a load can write to disk. The result is ignored because a failed write
    // still leaves load_raw with an empty object, which gives the defaults.
    if (options_.create_missing_on_load) {
        ensure_exists();
    }
    const Json raw = load_raw();
    UiSettings settings;
    const auto ui = raw.find("ui");
    if (ui != raw.end() && ui->is_object()) {
        // Theme and scale are checked separately, so a bad theme does not discard a good scale.
        if (const auto theme = ui->find("theme"); theme != ui->end()) {
            settings.theme = guarded_ui_theme(*theme);
        }
        if (const auto scale = ui->find("scale"); scale != ui->end()) {
            settings.scale = guarded_ui_scale(*scale);
        }
    }
    return settings;
}

bool UiSettingsFile::save_ui_settings(const UiSettings& settings) const
{
    Json raw = load_raw();
    // The section is replaced as a whole: keys inside "ui" other than theme and scale are dropped.
    raw["ui"] = ui_section(settings);
    return save_raw(raw);
}

OnboardingState UiSettingsFile::load_onboarding_state() const
{
    const Json raw = load_raw();
    OnboardingState state;
    const auto section = raw.find("onboarding");
    if (section != raw.end() && section->is_object()) {
        if (const auto seen = section->find("tutorial_seen_once"); seen != section->end()) {
            state.tutorial_seen_once = truth_value(*seen);
        }
        // Stays null when the key is missing, which ends in the default level like an unknown one.
        Json level_value;
        if (const auto level = section->find("experience_level"); level != section->end()) {
            level_value = *level;
        }
        const QString level = normalised_level(level_value);
        if (experience_levels().contains(level)) {
            state.experience_level = level;
        }
    }
    return state;
}

bool UiSettingsFile::save_onboarding_state(const OnboardingState& state) const
{
    Json raw = load_raw();
    QString level = state.experience_level.isEmpty() ? QStringLiteral("somewhat_familiar")
                                                     : state.experience_level.trimmed().toLower();
    // Checked before writing as well as on load, so the file receives one of the listed levels.
    if (!experience_levels().contains(level)) {
        level = QStringLiteral("somewhat_familiar");
    }
    Json section = Json::object();
    section["tutorial_seen_once"] = state.tutorial_seen_once;
    section["experience_level"] = level.toStdString();
    raw["onboarding"] = section;
    return save_raw(raw);
}

QString ui_settings_path()
{
    static const QString path = resolve_settings_path(QStringLiteral("ui_settings.json"), QStringLiteral(__FILE__),
                                                      {QStringLiteral("ui_settings.json")});
    return path;
}

UiSettingsFile ui_settings_file()
{
    // Neither loading nor saving creates anything missing on the way: a load leaves an absent file
    // absent, and a save returns false when the folder does not exist.
    return UiSettingsFile(ui_settings_path(), {false, false});
}

UiSettings load_ui_settings()
{
    return ui_settings_file().load_ui_settings();
}

bool save_ui_settings(const UiSettings& settings)
{
    return ui_settings_file().save_ui_settings(settings);
}

OnboardingState load_onboarding_state()
{
    return ui_settings_file().load_onboarding_state();
}

bool save_onboarding_state(const OnboardingState& state)
{
    return ui_settings_file().save_onboarding_state(state);
}

}  // namespace shared
