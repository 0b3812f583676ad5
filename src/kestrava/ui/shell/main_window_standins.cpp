#include "kestrava/ui/shell/main_window_standins.h"

#include "kestrava/app/app_paths.h"

namespace kestrava::main_window_standin {

DualPathStore::DualPathStore(const QString& path)
    : path_(path.isEmpty() ? data_path(QStringLiteral("dual_path_trax.json")) : path)
{
}

UpdateCoordinator::UpdateCoordinator(QObject* window) : QObject(window) {}

bool UpdateCoordinator::shutdown(int timeout_ms)
{
    Q_UNUSED(timeout_ms);
    return true;
}

}  // namespace kestrava::main_window_standin
