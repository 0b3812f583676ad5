#pragma once
// Orderly end on a termination request from the system (SIGTERM, SIGINT, SIGHUP on Unix): the
// request is turned into a call on the GUI thread, so that the program can close its main window
// through its normal close sequence instead of dying mid-write.
#include <functional>

class QObject;

namespace platform {

// Installs the handlers once; `on_request` runs on the thread that owns `context` (the
// application object), at most once per received signal. Returns false when not supported.
bool install_termination_handler(QObject* context, std::function<void()> on_request);

}  // namespace platform
