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
    for (const DualPathScenarioRecord& copy : refreshed) {
        std::optional<DualPathScenarioRecord> stored = store.get_scenario(copy.scenario_id);
        if (!stored) {
            ++result.skipped;
            continue;
        }
        DualPathScenarioRecord merged = merge_tracking_fields(std::move(*stored), copy);
        try {
            store.upsert_scenario(merged);
        } catch (const DualPathStoreError& e) {
            result.error = QString::fromUtf8(e.what());
            return result;
        }
        result.saved_ids.push_back(merged.scenario_id);
    }
    return result;
}

}  // namespace kestrava::dual_path
