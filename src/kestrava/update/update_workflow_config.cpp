#include "kestrava/update/update_workflow_config.h"

#include <mutex>
#include <optional>

#include "kestrava/app/app_identity.h"
#include "upd/package_names.h"
#include "upd/pending_launch.h"

namespace kestrava {

namespace {

std::mutex g_mutex;
std::optional<UpdateWorkflowConfig> g_config;

}  // namespace

UpdateWorkflowConfig UpdateWorkflowConfig::standard()
{
    UpdateWorkflowConfig c;
    c.app_version = QString::fromLatin1(APP_VERSION);
    c.app_display_name = QString::fromLatin1(APP_DISPLAY_NAME);
    c.package_prefix = QString::fromLatin1(UPDATE_PACKAGE_PREFIX);
    c.base_url = QString::fromLatin1(UPDATES_BASE_URL);
    c.base_url_env = QString::fromLatin1(UPDATES_BASE_URL_ENV);
    c.user_agent = QString::fromLatin1(UPDATE_USER_AGENT);
    c.launch_pending = [] { return upd::launch_pending_update_direct(true); };
    return c;
}

QString UpdateWorkflowConfig::resolved_base_url() const
{
    return base_url.isEmpty() ? upd::update_base_url(base_url_env) : base_url;
}

UpdateWorkflowConfig update_workflow_config()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_config ? *g_config : UpdateWorkflowConfig::standard();
}

void set_update_workflow_config(const UpdateWorkflowConfig& config)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_config = config;
}

}  // namespace kestrava
