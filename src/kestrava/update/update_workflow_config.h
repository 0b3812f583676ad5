#pragma once
// What the application's update workflow passes to the updater: its identity constants, the time
// limits, and the hand-over of a staged package. One process-wide set that tests may adjust.
#include <QString>

#include <functional>

#include "upd/launch_result.h"
#include "upd/update_download.h"

namespace kestrava {

struct UpdateWorkflowConfig {
    QString app_version;
    QString app_display_name;
    QString package_prefix;
    QString base_url;      // the update folder
    QString base_url_env;  // read only when base_url is empty
    QString user_agent;
    double check_timeout_s = 3.0;
    double download_timeout_s = 90.0;  // each connection of the download; no limit on the whole
    long download_stall_seconds = upd::DOWNLOAD_STALL_SECONDS;
    long download_stall_min_bytes_per_s = upd::DOWNLOAD_STALL_MIN_BYTES_PER_S;
    std::function<upd::LaunchResult()> launch_pending;  // starts the staged package's installation

    // The application's constants and the updater's own hand-over.
    static UpdateWorkflowConfig standard();

    // The update folder the check asks: `base_url`, else the one named by `base_url_env`, else the
    // updater's default; empty in a build without update settings.
    QString resolved_base_url() const;
};

UpdateWorkflowConfig update_workflow_config();
// Tests only.
void set_update_workflow_config(const UpdateWorkflowConfig& config);

}  // namespace kestrava
