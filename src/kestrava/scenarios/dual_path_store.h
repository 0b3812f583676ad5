#pragma once
// Every "What IF?" scenario in one JSON file ("dual_path_trax.json" in the data folder). Every
// read checks the whole file (dual_path_file_reader: the snapshots stay text until used), every
// change reads it again and rewrites it (the "What IF?" window keeps its own read between its
// writes). The store keeps one thing in memory: the last scenario set it read, which it gives
// again while the file is the version read (FileVersion).
//
// A file that exists but cannot be read is never replaced: reads give an empty list, while every
// write refuses and throws DualPathStoreError. One stored scenario that cannot be read (or an
// element that is no scenario object) is skipped and logged, and carried unchanged through every
// later write. Writes go through a temporary file and a rename, one at a time across the threads
// and the copies of the program (JournalWriteLock, a lock file beside the file, held for the
// read, the change and the rename); one that cannot have its turn within the wait throws
// DualPathStoreError and changes nothing. Reads take no lock.
#include "kestrava/journal/journal_cache.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrava {

class DualPathScenarioSet;

// A write that was refused or failed; what() is a message for the user.
class DualPathStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DualPathStore {
public:
    // An empty path means app_paths().data_path("dual_path_trax.json"). Creates the empty file
    // when it is missing; a failure to do so is logged, never thrown.
    explicit DualPathStore(const QString& path = QString());

    const QString& path() const { return path_; }

    // True only when this call created the file.
    bool ensure_store_exists();
    // Newest first (updated_at, else created_at; stable). Never throws; empty for a missing or
    // unreadable file.
    std::vector<DualPathScenarioRecord> load_scenarios();
    // The same scenarios as one set: the set of the last call while the file is still the version
    // it read, else a new read. Never throws. Any thread; a call while another reads waits for its
    // set.
    std::shared_ptr<const DualPathScenarioSet> load_scenario_set();
    // Writes the scenarios in the order given, followed by the stored elements that could not be
    // read. Throws DualPathStoreError when the existing file cannot be read or the write fails;
    // the file is then unchanged.
    void save_scenarios(const std::vector<DualPathScenarioRecord>& scenarios);
    // Stamps `scenario.updated_at`, replaces every stored scenario with its id (or adds it),
    // sorts newest first and saves. Throws as save_scenarios.
    void upsert_scenario(DualPathScenarioRecord& scenario);
    // One read and at most one write for many changes: for each of `changes` in order, the first
    // stored scenario (newest first) with its id is passed to `merge`, stamped with the current
    // time and put in place of every stored scenario with that id; a change whose scenario is no
    // longer stored is skipped. Sorts newest first and writes when anything was replaced. The ids
    // replaced, in the order of `changes`. Throws as save_scenarios; the file is then unchanged.
    using MergeFn =
        std::function<DualPathScenarioRecord(DualPathScenarioRecord stored, const DualPathScenarioRecord& change)>;
    std::vector<QString> merge_scenarios(const std::vector<DualPathScenarioRecord>& changes, const MergeFn& merge);
    // Removes every scenario with that id (trimmed; blank ids remove nothing and read nothing).
    bool delete_scenario(const QString& scenario_id);
    // Removes every scenario of that market-basket build; the number removed.
    int delete_basket_window(const QString& basket_window_id);
    // The first scenario, newest first, with that id (trimmed), or none.
    std::optional<DualPathScenarioRecord> get_scenario(const QString& scenario_id);

private:
    QString path_;
    std::mutex set_mutex_;
    std::optional<FileVersion> set_version_;  // of the file set_ was read from
    std::shared_ptr<const DualPathScenarioSet> set_;
};

// Stable newest-first order by the text of updated_at, else created_at.
void sort_scenarios_newest_first(std::vector<DualPathScenarioRecord>& scenarios);

}  // namespace kestrava
