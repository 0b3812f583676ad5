/*
 * Runs a command and logs whatever it throws, of any type, including std::bad_function_call from
 * an empty command.
 */
#include "kestrava/ui/kit/slot_guard.h"

#include "kestrava/app/app_logging.h"

namespace kestrava {

void run_slot_guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (...) {
        shared::log_exception(get_logger("kestrava"), "Unhandled exception", std::current_exception());
    }
}

}  // namespace kestrava
