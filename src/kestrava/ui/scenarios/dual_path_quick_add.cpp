/*
 * Runs a scenario build on a pool thread and reports its outcome through callbacks. Each build
 * owns a shared flag, and cancel_ points to the current one's. A result counts only while its flag
 * is still that one.
 */
#include "kestrava/ui/scenarios/dual_path_quick_add.h"

#include "base/pool_task.h"

#include <utility>

namespace kestrava {

using namespace dual_path;

DualPathQuickAdd::DualPathQuickAdd(ScenarioBuildServices services, std::chrono::milliseconds time_limit,
                                   DualPathQuickAddCallbacks callbacks, QObject* parent)
    : QObject(parent), services_(std::move(services)), time_limit_(time_limit), callbacks_(std::move(callbacks))
{}

void DualPathQuickAdd::start(const ScenarioBuildRequest& request)
{
    if (running()) {
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), this,
        [request, services = services_, cancel, limit = time_limit_] {
            // The captured shared_ptr keeps the flag alive for this raw pointer, even after
            // cancel_ lets go.
            const BuildControl control(cancel.get(), limit);
            return build_dual_path_scenario(request, services, control);
        },
        [this, cancel](DualPathScenarioRecord scenario) {
            // Start A, cancel, start B: A's late result finds B's flag here and leaves B alone.
            if (cancel != cancel_) {
                return;  // a build cancelled meanwhile
            }
            // Reset before the callbacks, or a build started inside ended() would lose its flag.
            cancel_.reset();
            callbacks_.ended();
            if (!cancel->load()) {
                callbacks_.built(std::move(scenario));
            }
        },
        [this, cancel](const QString& message) {
            if (cancel != cancel_) {
                return;
            }
            cancel_.reset();
            callbacks_.ended();
            if (!cancel->load()) {
                callbacks_.failed(message);
            }
        });
}

void DualPathQuickAdd::cancel()
{
    if (!cancel_) {
        return;
    }
    cancel_->store(true);
    cancel_.reset();
}

// Unlike cancel(), keeps cancel_, so a result delivered later still calls ended(), but neither
// built() nor failed().
void DualPathQuickAdd::stop()
{
    if (cancel_) {
        cancel_->store(true);
    }
}

}  // namespace kestrava
