#include "kestrava/scenarios/dual_path_build_services.h"

#include <algorithm>

namespace kestrava::dual_path {

BuildControl::BuildControl(const std::atomic<bool>* cancel, std::optional<std::chrono::milliseconds> total)
    : cancel_(cancel)
{
    if (total) {
        deadline_ = Clock::now() + *total;
    }
}

std::optional<std::chrono::milliseconds> BuildControl::remaining() const
{
    if (!deadline_) {
        return std::nullopt;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void BuildControl::check() const
{
    if (cancelled()) {
        throw ScenarioBuildStopped("The build was cancelled.");
    }
    if (timed_out()) {
        throw ScenarioBuildStopped("The build ran out of time.");
    }
}

}  // namespace kestrava::dual_path
