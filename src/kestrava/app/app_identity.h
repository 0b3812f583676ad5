#pragma once
// The application's identity: names, version, data-folder settings and the paths under them,
// update addresses and the sibling product's texts. Fixed at build time; the update address comes
// from build facts, and the sibling's pages lie under the site root (shared/site_address.h), which
// a build may leave out.
#include "kestrava_build_facts.h"

namespace shared {
class AppPaths;
}

namespace kestrava {

inline constexpr char APP_NAME[] = "Kestrava";
inline constexpr char APP_DISPLAY_NAME[] = "Kestrava";
inline constexpr char APP_TAGLINE[] = "Journal. Review. Improve.";
inline constexpr char APP_DATA_FOLDER_NAME[] = "Kestrava";
inline constexpr char APP_DATA_DIR_ENV[] = "KESTRAVA_DATA_DIR";
inline constexpr char PORTABLE_DATA_ENV[] = "KESTRAVA_PORTABLE_DATA";
// The application's data folder and the files in it (journal, scenarios, settings, exports,
// backups, logs) under the variable and folder names above (shared/app_paths.h).
const shared::AppPaths& app_paths();
inline constexpr char APP_VERSION[] = "1.1.21";
inline constexpr char UPDATE_PACKAGE_PREFIX[] = "kestrava";
inline constexpr char UPDATES_BASE_URL[] = KESTRAVA_BUILD_UPDATES_BASE_URL;
inline constexpr char UPDATES_BASE_URL_ENV[] = "KESTRAVA_UPDATES_BASE_URL";
inline constexpr char UPDATE_USER_AGENT[] = "Kestrava-Updater/1.0";
inline constexpr char VANTRELISK_NAME[] = "Vantrelisk";
inline constexpr char VANTRELISK_FEATURES_PAGE[] = "features.html";
inline constexpr char VANTRELISK_HOOK_TITLE[] =
    "Kestrava is the free journal. Vantrelisk is the deeper trading workspace.";
inline constexpr char VANTRELISK_HOOK_BODY[] =
    "Use Kestrava to journal and review trades. If you want strategy analysis, paper trading, "
    "guided learning, and in depth option trading training, try Vantrelisk.";

// Windows taskbar grouping identity; a no-op elsewhere.
inline constexpr char APP_USER_MODEL_ID[] = "Kestrava.Kestrava";
// The Linux desktop's identity: the base name of the installed desktop entry and icon
// (resources/kestrava.desktop), which groups the windows and gives them the logo.
inline constexpr char APP_DESKTOP_FILE_NAME[] = "kestrava";

}  // namespace kestrava
