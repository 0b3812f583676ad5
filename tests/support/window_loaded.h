#pragma once
// Waits for a window that shows at once and fills in from a read on a pool thread (the journal
// window, "What IF?") until it shows what it read. Include as "support/window_loaded.h".
#include "support/event_pump.h"

namespace test_support {

// Processes events until `window.loading()` is false (then true), at most `timeout_ms`.
template <typename Window>
bool loaded(const Window& window, int timeout_ms = 10000)
{
    return pump_until([&] { return !window.loading(); }, timeout_ms);
}

}  // namespace test_support
