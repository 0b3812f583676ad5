#pragma once
// Storing the results of a tracked live refresh. The worker re-marked copies taken when the run
// started; meanwhile the user may have deleted or rebuilt scenarios. Only scenarios still stored
// are written, and only the fields the re-marking produces are taken from the copy.
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QString>

#include <vector>

namespace kestrava::dual_path {

// `stored` with the live snapshot, history, tracking state, spot prices, company name and both
// lanes of `refreshed`.
DualPathScenarioRecord merge_tracking_fields(DualPathScenarioRecord stored, const DualPathScenarioRecord& refreshed);

struct TrackedRefreshSave {
    std::vector<QString> saved_ids;  // in the order stored
    int skipped = 0;                 // no longer in the store
    QString error;                   // the store's message when the write failed; nothing was saved
};

// One read and one write of the store, whatever the number of scenarios. Never throws a
// DualPathStoreError: a refused or failed write is reported and saves nothing.
TrackedRefreshSave save_tracked_refresh(DualPathStore& store, const std::vector<DualPathScenarioRecord>& refreshed);

}  // namespace kestrava::dual_path
