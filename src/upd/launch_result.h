#pragma once
// What an installer hand-over reports: started or not, the user's text, and the paths involved.
#include <QString>

namespace upd {

struct LaunchResult {
    bool ok = false;
    QString message;
    QString installer_path;
    QString log_path;
    QString target_version;
    QString runner_log_path;
    QString script_path;
};

inline constexpr char VERIFICATION_FAILED_MESSAGE[] =
    "Update signature or integrity verification failed. Contact support.";
inline constexpr char NOT_SUPPORTED_MESSAGE[] = "This update step is not supported on this platform.";

}  // namespace upd
