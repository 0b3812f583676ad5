#pragma once
// The start-up offer of a staged update: asks, hands the package to the installer and lets the
// application quit; drops a staged update that is installed already or whose package is gone.
class QWidget;

namespace kestrava {

// True when start-up may continue; false only after a staged installer was started and the
// application was told to quit.
bool prompt_pending_update_startup(QWidget* parent);

}  // namespace kestrava
