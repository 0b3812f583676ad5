#pragma once
// What an update status means to the start-up: nothing to say, a package waiting for the next
// launch, an installation still at work, or a failure the user must hear about.
#include <QString>

#include "upd/update_files.h"

namespace kestrava {

enum class UpdateStatusClass {
    Finished,          // no status word, "success"
    WaitingForLaunch,  // "pending_next_launch"
    InProgress,        // "running", "pending"
    Failed,            // anything else ("failed", or a word this program does not know)
};

// By the status word, trimmed and in any case.
UpdateStatusClass classify_update_status(const QString& status);

// Whether the start-up status notice still has to report this status: a failure, or an
// installation that stopped reporting. Whoever else reads the status leaves such a one in place.
bool update_status_needs_notice(const upd::UpdateStatus& status);

}  // namespace kestrava
