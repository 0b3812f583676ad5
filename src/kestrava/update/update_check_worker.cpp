#include "kestrava/update/update_check_worker.h"

#include "kestrava/update/update_log.h"
#include "kestrava/update/update_workflow_config.h"
#include "upd/update_error.h"

namespace kestrava {

upd::UpdateCheckResult failed_check_result(const QString& reason)
{
    upd::UpdateCheckResult r;
    r.checked = false;
    r.available = false;
    r.message = reason.trimmed().isEmpty() ? QStringLiteral("Update check failed.")
                                           : QStringLiteral("Update check failed: ") + reason.trimmed();
    r.detail = QStringLiteral("exception");
    return r;
}

UpdateCheckWorker::UpdateCheckWorker(const QString& current_version, std::shared_ptr<std::atomic<bool>> cancel)
    : current_version_(current_version.trimmed()), cancel_(std::move(cancel))
{
    qRegisterMetaType<upd::UpdateCheckResult>();
}

void UpdateCheckWorker::run()
{
    upd::UpdateCheckResult result;
    try {
        const UpdateWorkflowConfig config = update_workflow_config();
        upd::UpdateCheckOptions options;
        options.current_version = current_version_;
        options.timeout_s = config.check_timeout_s;
        options.package_prefix = config.package_prefix;
        options.base_url = config.base_url;
        options.base_url_env = config.base_url_env;
        options.user_agent = config.user_agent;
        options.cancel = cancel_.get();
        result = upd::check_for_update(options);
    } catch (...) {
        log_exception(update_log(), "Kestrava update check worker failed");
        result = failed_check_result(upd::error_kind_and_text(std::current_exception()));
    }
    emit finished(result);
}

}  // namespace kestrava
