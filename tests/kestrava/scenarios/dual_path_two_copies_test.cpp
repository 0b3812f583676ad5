// Two copies of the program on one "What IF?" file: each write holds the file's write lock across
// processes for its read, merge and rename, so no save of one copy is lost to the other's.
#include "base/json.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/scenarios/dual_path_refresh_store.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "support/outside_lock.h"
#include "support/store_copy.h"
#include "support/temp_tree.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

constexpr int BASE_SCENARIOS = 200;
constexpr int SAVES = 100;

DualPathScenarioRecord base_scenario(int i)
{
    DualPathScenarioRecord s;
    s.scenario_id = QStringLiteral("base-%1").arg(i);
    s.created_at = QStringLiteral("2024-01-01T00:00:00Z");
    s.updated_at = QStringLiteral("2024-01-01T00:00:00Z");
    s.symbol = QStringLiteral("AAPL");
    s.basket_window_id = QStringLiteral("window-1");
    s.thesis_text = QStringLiteral("base scenario %1").arg(i);
    s.budget = 500.0;
    return s;
}

class DualPathTwoCopiesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("dual_path_trax.json"));

    void TearDown() override { JournalWriteLock::set_wait(std::chrono::milliseconds(5000)); }

    void write_scenarios(int count)
    {
        std::vector<DualPathScenarioRecord> scenarios;
        for (int i = 0; i < count; ++i) {
            scenarios.push_back(base_scenario(i));
        }
        DualPathStore(path).save_scenarios(scenarios);
    }

    std::multimap<std::string, Json> stored() { return test_support::stored_by_id(path, "scenarios", "scenario_id"); }
};

}  // namespace

// Two copies save 100 scenarios each at the same time, one of them while its refresh merges
// re-marked values into every stored scenario: every save is stored once, and so is the refresh.
TEST_F(DualPathTwoCopiesTest, TwoCopiesSavingAtOnceKeepEverySave)
{
    write_scenarios(BASE_SCENARIOS);
    const test_support::TwoCopiesRun copies = test_support::run_two_copies_at_once(
        {QStringLiteral("scenarios"), path, QStringLiteral("A"), QString::number(SAVES), "--refresh"},
        {QStringLiteral("scenarios"), path, QStringLiteral("B"), QString::number(SAVES)});
    ASSERT_TRUE(copies.started);
    EXPECT_TRUE(copies.first_ok) << copies.first_errors.toStdString();
    EXPECT_TRUE(copies.second_ok) << copies.second_errors.toStdString();

    const std::multimap<std::string, Json> by_id = stored();
    EXPECT_EQ(by_id.size(), size_t(BASE_SCENARIOS + 2 * SAVES));
    EXPECT_EQ(test_support::saves_not_stored_once(by_id, {"A", "B"}, SAVES), 0)
        << "saves lost or stored twice, of " << 2 * SAVES;
    int unrefreshed = 0;
    for (int i = 0; i < BASE_SCENARIOS; ++i) {
        const std::string id = "base-" + std::to_string(i);
        const auto found = by_id.find(id);
        unrefreshed += by_id.count(id) == 1 && found->second["spot_price"] == 101.5 &&
                               found->second["live_snapshot"].value("refreshed_by", "") == "A"
                           ? 0
                           : 1;
    }
    EXPECT_EQ(unrefreshed, 0) << "refreshed values lost";
}

// A copy killed while it holds the lock in the middle of a write: the other waits for it until
// then, and then gets the lock and saves.
TEST_F(DualPathTwoCopiesTest, ACopyKilledWhileItHoldsTheLockLetsTheOtherSave)
{
    write_scenarios(5);
    JournalWriteLock::set_wait(std::chrono::seconds(30));
    DualPathScenarioRecord mine = base_scenario(99);
    mine.scenario_id = QStringLiteral("saved-after-the-kill");
    const test_support::SaveAfterKill save = test_support::save_while_a_killed_copy_holds_the_lock(
        {QStringLiteral("hold-scenarios"), path}, [&] { DualPathStore(path).upsert_scenario(mine); });
    ASSERT_TRUE(save.held) << save.holder_errors.toStdString();
    EXPECT_TRUE(save.waited) << "the save did not wait for the copy that holds the lock";
    ASSERT_TRUE(save.ended) << "the lock was not let go";
    EXPECT_NO_THROW(if (save.error) { std::rethrow_exception(save.error); });
    EXPECT_LT(save.elapsed_ms, 10000);

    const std::multimap<std::string, Json> by_id = stored();
    EXPECT_EQ(by_id.count("saved-after-the-kill"), 1u);
    EXPECT_EQ(by_id.count("held-by-the-killed-copy"), 0u);
    EXPECT_EQ(by_id.size(), 6u);
}

// Every writer of the file, while another copy keeps the lock past the wait: the store's error
// with the reason for the user, and the file as it was.
TEST_F(DualPathTwoCopiesTest, ALockHeldPastTheWaitFailsEveryWriteAndChangesNothing)
{
    write_scenarios(3);
    const QByteArray before = read_text_file(path);
    DualPathStore store(path);
    const auto merge = [](DualPathScenarioRecord stored, const DualPathScenarioRecord& change) {
        stored.spot_price = change.spot_price;
        return stored;
    };
    DualPathScenarioRecord changed = base_scenario(1);
    changed.spot_price = 7.0;
    struct Write {
        const char* name;
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"a quick add's save",
         [&] {
             DualPathScenarioRecord s = base_scenario(50);
             store.upsert_scenario(s);
         }},
        {"a whole save", [&] { store.save_scenarios({base_scenario(60)}); }},
        {"a refresh's merge", [&] { store.merge_scenarios({changed}, merge); }},
        {"a delete", [&] { store.delete_scenario(QStringLiteral("base-0")); }},
        {"a basket's delete", [&] { store.delete_basket_window(QStringLiteral("window-1")); }},
    };
    test_support::OutsideLock held(path);
    ASSERT_TRUE(held.locked());
    const test_support::ShortLockWait short_wait;
    for (const Write& w : writes) {
        try {
            w.write();
            ADD_FAILURE() << w.name << ": written while another copy held the lock";
        } catch (const DualPathStoreError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("The What IF? scenarios file"), std::string::npos) << w.name << ": " << what;
            EXPECT_NE(what.find("is being saved by another copy of Kestrava"), std::string::npos)
                << w.name << ": " << what;
        }
        EXPECT_TRUE(read_text_file(path) == before) << w.name << ": the file changed";
    }
    // The window's refresh reports the reason and saves nothing.
    const dual_path::TrackedRefreshSave saved = dual_path::save_tracked_refresh(store, {changed});
    EXPECT_TRUE(saved.saved_ids.empty());
    EXPECT_TRUE(saved.error.contains(QStringLiteral("another copy of Kestrava"))) << saved.error.toStdString();
    EXPECT_TRUE(read_text_file(path) == before);

    // The first run's empty file is not made while its lock is kept (logged, not thrown).
    const QString missing = dir.filePath(QStringLiteral("new/dual_path_trax.json"));
    test_support::OutsideLock held_new(missing);
    ASSERT_TRUE(held_new.locked());
    EXPECT_FALSE(DualPathStore(missing).ensure_store_exists());
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Once the other copy lets go, the same write goes through.
    held.release();
    DualPathScenarioRecord s = base_scenario(50);
    EXPECT_NO_THROW(store.upsert_scenario(s));
    EXPECT_EQ(stored().count("base-50"), 1u);
}

// Reading the file takes no lock and makes no lock file: only writes do.
TEST_F(DualPathTwoCopiesTest, ReadsMakeNoLockFile)
{
    write_scenarios(2);
    QFile::remove(write_lock_file_path(path));
    DualPathStore store(path);
    EXPECT_EQ(store.load_scenarios().size(), 2u);
    EXPECT_NE(store.load_scenario_set()->find(QStringLiteral("base-0")), nullptr);
    EXPECT_TRUE(store.get_scenario(QStringLiteral("base-1")).has_value());
    EXPECT_FALSE(QFileInfo::exists(write_lock_file_path(path)));
}
