#pragma once
// The one log of the update workflow: the check worker, the start-up prompt and the coordinator
// write to it.
#include "kestrava/app/app_logging.h"

#include <memory>

namespace kestrava {

inline const std::shared_ptr<spdlog::logger>& update_log()
{
    static const auto logger = get_logger("kestrava.update_support");
    return logger;
}

}  // namespace kestrava
