#pragma once
// The tracked live refresh of the "What IF?" window: re-marks copies of a scope's scenarios (or
// of the selected one) on the thread pool, shown on the tracker's banner, then stores the results
// of the scenarios still stored and says what happened. A run of a closed window stores nothing.
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kestrava {

class BackgroundRefreshController;
class RefreshStatusBanner;

// What a finished run stored.
struct DualPathRefreshOutcome {
    QString scope_key;            // the scope the run was started for
    QString select_id;            // the scenario to select when that scope is still shown
    bool select_current = false;  // select_id is empty: keep the selection, else the first saved
    QString first_saved_id;
    bool wrote = false;  // the store was written (or a write was tried)
    QString status;      // the status line's new text; empty: leave it
    QString error;       // the store's message when saving failed
};

class DualPathRefreshRunner : public QObject {
public:
    enum class Mode { Scope, Current };

    // `banner` is not owned; `finished` runs on the GUI thread after the results are stored.
    DualPathRefreshRunner(std::shared_ptr<DualPathStore> store, dual_path::ScenarioMarket market,
                          RefreshStatusBanner* banner, std::function<void(const DualPathRefreshOutcome&)> finished,
                          QObject* parent = nullptr);

    // The scenarios stay in `owner` (never changed once made); the worker takes its own copies
    // of them on its thread, so starting a run copies nothing here.
    void start(Mode mode, const std::shared_ptr<const DualPathScenarioSet>& owner,
               const std::vector<const DualPathScenarioRecord*>& scenarios, const QString& scope_key,
               const QString& focus_id);
    // The window closes: the run in flight stops and its results are dropped.
    void shutdown();

private:
    void store_results(Mode mode, const QString& scope_key, const QString& focus_id,
                       const std::vector<std::shared_ptr<const DualPathScenarioRecord>>& refreshed,
                       const QStringList& failures);

    std::shared_ptr<DualPathStore> store_;
    dual_path::ScenarioMarket market_;
    BackgroundRefreshController* controller_ = nullptr;
    std::function<void(const DualPathRefreshOutcome&)> finished_;
    bool closed_ = false;
};

}  // namespace kestrava
