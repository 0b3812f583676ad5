#pragma once
// The boundary of a window's command: an error that no step of the command handles is logged as
// "Unhandled exception" with its report, and the window stays open. No exception may leave a slot.
#include <functional>

namespace kestrava {

void run_slot_guarded(const std::function<void()>& command);

}  // namespace kestrava
