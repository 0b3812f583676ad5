#pragma once
// The download of an offered update as background work: what the pool thread runs and what it
// shares with the GUI thread while it runs (the cancel flag and the bytes so far). Staging the
// downloaded package into the update cache is left to the GUI thread.
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "kestrava/update/update_workflow_config.h"
#include "upd/update_download.h"

namespace kestrava {

struct UpdateDownloadState {
    std::atomic<bool> cancel{false};        // set by Cancel, by closing the window, by shutdown
    std::atomic<std::int64_t> received{0};  // package bytes so far
    std::atomic<std::int64_t> total{0};     // the signed size; 0 until the envelope is read
};

// Downloads and verifies the package into the temporary folder with the workflow's limits. When
// the cancel flag is set by the time it ends, nothing is kept and the result says cancelled.
// Blocking; for a pool thread.
upd::DownloadResult run_update_download(const QString& package_url, const UpdateWorkflowConfig& config,
                                        const std::shared_ptr<UpdateDownloadState>& state);

}  // namespace kestrava
