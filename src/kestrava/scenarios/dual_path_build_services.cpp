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
    // Rounded up, so that work handed this budget never ends before the build's own deadline and
    // a load cut short by it is seen as a stopped build.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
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
