#pragma once
// One "What IF?" quick add at a time: builds the scenario of a request on the thread pool under a
// cancel flag and a time limit, and reports the result on the GUI thread while it is still wanted.
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrava {

struct DualPathQuickAddCallbacks {
    std::function<void()> ended;                        // the run is over (not after cancel())
    std::function<void(DualPathScenarioRecord)> built;  // then, unless it was stopped
    std::function<void(const QString& message)> failed;
};

class DualPathQuickAdd : public QObject {
public:
    DualPathQuickAdd(dual_path::ScenarioBuildServices services, std::chrono::milliseconds time_limit,
                     DualPathQuickAddCallbacks callbacks, QObject* parent = nullptr);

    bool running() const { return cancel_ != nullptr; }
    // Starts a build; does nothing while one runs.
    void start(const dual_path::ScenarioBuildRequest& request);
    // Stops the build and forgets it: nothing of it is reported.
    void cancel();
    // Stops the build of a closing window: its end is still reported, its result is not.
    void stop();

private:
    dual_path::ScenarioBuildServices services_;
    std::chrono::milliseconds time_limit_;
    DualPathQuickAddCallbacks callbacks_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace kestrava
