/*
 * Writes re-marked scenarios back by handing merge_tracking_fields to the store as the rule for
 * combining a stored record with its refreshed copy. Fields the merge doesn't assign, such as
 * budget and thesis_text, keep their stored values.
 */
#include "kestrava/scenarios/dual_path_refresh_store.h"

namespace kestrava::dual_path {

DualPathScenarioRecord merge_tracking_fields(DualPathScenarioRecord stored, const DualPathScenarioRecord& refreshed)
{
    stored.tracking_status = refreshed.tracking_status;
    stored.closed_at = refreshed.closed_at;
    stored.company_name = refreshed.company_name;
    stored.entry_spot_price = refreshed.entry_spot_price;
    stored.close_spot_price = refreshed.close_spot_price;
    stored.spot_price = refreshed.spot_price;
    stored.previous_close = refreshed.previous_close;
    stored.live_snapshot = refreshed.live_snapshot;
    stored.snapshot_history = refreshed.snapshot_history;
    stored.stock_lane = refreshed.stock_lane;
    stored.option_lane = refreshed.option_lane;
    return stored;
}

TrackedRefreshSave save_tracked_refresh(DualPathStore& store, const std::vector<DualPathScenarioRecord>& refreshed)
{
    TrackedRefreshSave result;
    try {
        result.saved_ids = store.merge_scenarios(refreshed, merge_tracking_fields);
    } catch (const DualPathStoreError& e) {
        // The assignment above never completed, so saved_ids stays empty and skipped stays 0.
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // Five refreshed and three saved give 2 skipped.
    result.skipped = static_cast<int>(refreshed.size() - result.saved_ids.size());
    return result;
}

}  // namespace kestrava::dual_path
