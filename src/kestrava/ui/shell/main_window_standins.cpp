/*
 * Performs no update work: construction just sets the QObject owner, and shutdown succeeds without
 * waiting.
 */
#include "kestrava/ui/shell/main_window_standins.h"

namespace kestrava::main_window_standin {

UpdateCoordinator::UpdateCoordinator(QObject* window) : QObject(window) {}

bool UpdateCoordinator::shutdown(int timeout_ms)
{
    Q_UNUSED(timeout_ms);
    return true;
}

}  // namespace kestrava::main_window_standin
