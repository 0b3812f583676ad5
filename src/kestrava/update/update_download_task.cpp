#include "kestrava/update/update_download_task.h"

namespace kestrava {

upd::DownloadResult run_update_download(const QString& package_url, const UpdateWorkflowConfig& config,
                                        const std::shared_ptr<UpdateDownloadState>& state)
{
    upd::DownloadOptions options;
    options.timeout_s = config.download_timeout_s;
    options.user_agent = config.user_agent;
    options.stall_seconds = config.download_stall_seconds;
    options.stall_min_bytes_per_s = config.download_stall_min_bytes_per_s;
    options.cancel = &state->cancel;
    options.progress = [state](std::int64_t received, std::int64_t total) {
        state->total.store(total);
        state->received.store(received);
    };
    upd::DownloadResult result = upd::download_update_package(package_url, options);
    if (state->cancel.load() && !result.cancelled) {
        // Cancelled after the last byte: whoever asked is gone or no longer wants it.
        upd::discard_download(result);
        result = upd::DownloadResult{};
        result.cancelled = true;
        result.message = QStringLiteral("Download cancelled.");
    }
    return result;
}

}  // namespace kestrava
