#include "kestrava/update/update_status_class.h"

namespace kestrava {

UpdateStatusClass classify_update_status(const QString& status)
{
    const QString state = status.trimmed().toLower();
    if (state.isEmpty() || state == QLatin1String("success")) {
        return UpdateStatusClass::Finished;
    }
    if (state == QLatin1String("pending_next_launch")) {
        return UpdateStatusClass::WaitingForLaunch;
    }
    if (state == QLatin1String("running") || state == QLatin1String("pending")) {
        return UpdateStatusClass::InProgress;
    }
    return UpdateStatusClass::Failed;
}

bool update_status_needs_notice(const upd::UpdateStatus& status)
{
    if (!status.present) {
        return false;
    }
    switch (classify_update_status(status.status)) {
    case UpdateStatusClass::Failed:
        return true;
    case UpdateStatusClass::InProgress:
        return upd::is_update_status_stale(status);
    case UpdateStatusClass::Finished:
    case UpdateStatusClass::WaitingForLaunch:
        return false;
    }
    return false;
}

}  // namespace kestrava
