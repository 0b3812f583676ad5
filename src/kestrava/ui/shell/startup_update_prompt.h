#pragma once
// The start-up offer of a staged update. Until the self-update workflow exists, no update is ever
// staged, so the prompt shows nothing and start-up always continues.
class QWidget;

namespace kestrava {

// True when start-up may continue; false only after a staged installer was started and the
// application was told to quit.
bool prompt_pending_update_startup(QWidget* parent);

}  // namespace kestrava
