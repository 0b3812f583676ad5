/*
 * Drives the scenario store against a real file in a temporary folder and checks both the records
 * it returns and the bytes it leaves on disk. Most tests save a few records, sometimes edit the
 * file's JSON behind the store's back, then make one change and read back through the store and
 * directly from the file. Time comes from a settable clock, so stamps are exact and moving it
 * forward exposes an unwanted write. The last tests cover two writers at once, paced by a hook on
 * the write lock, and the set the store hands out again while the file is unchanged.
 */
#include "kestrava/scenarios/dual_path_store.h"

#include "base/json_io.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

// Gives a marker text instead of empty bytes when the file cannot be opened, so an absent file is
// told apart from the zero-length file that one of the unreadable cases uses.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds a record whose fixed members test the file's text form: a name with an accent and an
// emoji for escaping, and a price of 1e-07 for the exponent form. The collection key stays at its
// default, which the tests on scenario sets rely on to find these records under
// DUAL_PATH_MY_TRADES. An empty `updated` is for records that the store stamps itself.
DualPathScenarioRecord scenario(const char* id, const char* updated, const char* basket = "")
{
    DualPathScenarioRecord s;
    s.scenario_id = id;
    s.created_at = "2024-01-01T00:00:00Z";
    s.updated_at = updated;
    s.symbol = "AAPL";
    s.company_name = "Caf\u00e9 \U0001F680";
    s.basket_window_id = basket;
    s.stock_lane.entry_price = 1e-07;
    return s;
}

QStringList ids(const std::vector<DualPathScenarioRecord>& list)
{
    QStringList out;
    for (const auto& s : list) {
        out << s.scenario_id;
    }
    return out;
}

// Gives each test its own folder, file path and clock. `dir` must stay declared before `path`,
// because members are initialised in declaration order and `path` is built from it. The `nested`
// folder does not exist at the start, so the store has to create it.
class DualPathStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("nested/dual_path_trax.json"));
    QDateTime now = QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC);

    void SetUp() override
    {
        // The clock reads `now` at each call through the captured fixture, so a test moves time
        // just by assigning to `now`.
        trade::set_utc_clock([this] { return now; });
    }
    // The clock is shared by the whole process and its lambda points at this fixture, so it has to
    // be taken out before the fixture is destroyed.
    void TearDown() override { trade::set_utc_clock({}); }

    // Parses the file without the store's reader, so a test also sees elements and members that
    // load_scenarios leaves out.
    Json stored() { return base::parse_json_text(read_bytes(path).toStdString()); }
};

}  // namespace

// Constructing the store is enough to create the folder and the file; no save comes before the
// first check. The expected bytes fix the indentation, the member order and the lack of a newline
// at the end.
TEST_F(DualPathStoreTest, FirstRunWritesTheFiveLineFile)
{
    DualPathStore store(path);
    EXPECT_EQ(store.path(), path);
    EXPECT_EQ(read_bytes(path),
              QByteArray("{\n  \"version\": 1,\n  \"updated_at\": \"2025-01-20T12:00:00Z\",\n  \"scenarios\": []\n}"));
    now = now.addSecs(5);
    // With the file already there the call returns false and writes nothing. The clock now stands
    // at 12:00:05Z, so a rewrite would have changed the stamp that the next line looks for.
    EXPECT_FALSE(store.ensure_store_exists());
    EXPECT_TRUE(read_bytes(path).contains("12:00:00Z"));
    EXPECT_TRUE(store.load_scenarios().empty());
}

// Follows one list through a save and three upserts, checking the order after each. Records saved
// by save_scenarios keep the stamps they came with, while upsert_scenario sets its record's stamp
// from the clock.
TEST_F(DualPathStoreTest, UpsertSortsNewestFirstAndStampsTheCallersRecord)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("a", "2024-03-01T00:00:00Z"), scenario("b", "2024-05-01T00:00:00Z"),
                          scenario("c", "2023-12-01T00:00:00Z")});
    const QByteArray written = read_bytes(path);
    // The raw string keeps the backslashes, so this looks for the escapes as literal text in the
    // file. The emoji lies beyond U+FFFF and is therefore written as a surrogate pair.
    EXPECT_TRUE(written.contains(R"("company_name": "Caf\u00e9 \ud83d\ude80")"));
    EXPECT_TRUE(written.contains(R"("entry_price": 1e-07,)"));
    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"b", "a", "c"}));

    DualPathScenarioRecord fresh = scenario("d", "2000-01-01T00:00:00Z");
    // The record goes in by reference and comes back stamped: its year 2000 becomes the clock's
    // 2025-01-20T12:00:00Z, which also puts `d` ahead of `b` from May 2024.
    store.upsert_scenario(fresh);
    EXPECT_EQ(fresh.updated_at, "2025-01-20T12:00:00Z");
    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"d", "b", "a", "c"}));

    DualPathScenarioRecord same_second = scenario("e", "");
    store.upsert_scenario(same_second);  // equal stamp: the added record follows
    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"d", "e", "b", "a", "c"}));

    now = now.addSecs(60);
    // The id asked for is trimmed before the look-up, so " a " finds `a`.
    DualPathScenarioRecord edited = store.get_scenario(" a ").value();
    edited.thesis_text = "edited";
    // An upsert of a known id replaces the stored record instead of adding one. Its new stamp of
    // 12:01:00Z beats the 12:00:00Z of `d` and `e`, so `a` moves from fourth place to first.
    store.upsert_scenario(edited);
    const auto all = store.load_scenarios();
    EXPECT_EQ(ids(all), QStringList({"a", "d", "e", "b", "c"}));
    EXPECT_EQ(all[0].thesis_text, "edited");
    EXPECT_EQ(store.load_scenarios()[0].to_dict(), all[0].to_dict());  // reads are fresh values
}

// Each row is id, created_at, updated_at. `p` has no updated_at and so sorts by its created_at of
// 2024-01-01, which ties with the updated_at of `q`; the tie keeps `p` first as in the input. The
// later created_at of `r` puts it on top, and `s` goes by 2023-01-01, not by its creation in 2019.
TEST(DualPathStoreSort, EmptyUpdatedAtSortsByCreatedAtAndEqualKeysKeepTheirOrder)
{
    std::vector<DualPathScenarioRecord> list(4);
    const char* stamps[][3] = {{"p", "2024-01-01T00:00:00Z", ""},
                               {"q", "2020-01-01T00:00:00Z", "2024-01-01T00:00:00Z"},
                               {"r", "2024-06-01T00:00:00Z", ""},
                               {"s", "2019-01-01T00:00:00Z", "2023-01-01T00:00:00Z"}};
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].scenario_id = stamps[i][0];
        list[i].created_at = stamps[i][1];
        list[i].updated_at = stamps[i][2];
    }
    sort_scenarios_newest_first(list);
    EXPECT_EQ(ids(list), QStringList({"r", "p", "q", "s"}));
}

// A list already newest first is left as it is, equal keys included; any other is sorted.
TEST(DualPathStoreSort, SortedListsStayAndOthersAreSorted)
{
    // The last row tells a stable sort from a plain reversal: reversing would give 3, 2, 1, 0, but
    // the two equal keys must stay as 1, 2.
    const struct {
        const char* name;
        std::vector<const char*> updated;  // ids are the positions before the sort
        QStringList expected;
    } cases[] = {
        {"newest first", {"2024-03", "2024-02", "2024-01"}, {"0", "1", "2"}},
        {"equal keys", {"2024-02", "2024-02", "2024-01", "2024-01"}, {"0", "1", "2", "3"}},
        {"last out of place", {"2024-03", "2024-02", "2024-04"}, {"2", "0", "1"}},
        {"oldest first with equal keys", {"2024-01", "2024-02", "2024-02", "2024-03"}, {"3", "1", "2", "0"}},
    };
    for (const auto& c : cases) {
        std::vector<DualPathScenarioRecord> list;
        for (size_t i = 0; i < c.updated.size(); ++i) {
            // Naming each record by its starting position makes the expected lists read as the
            // permutation that the sort applied.
            list.push_back(scenario(std::to_string(i).c_str(), c.updated[i]));
        }
        sort_scenarios_newest_first(list);
        EXPECT_EQ(ids(list), c.expected) << c.name;
    }
}

// A path that exists but cannot be read as a file reads as no scenarios and refuses every
// write, with the system's reason.
TEST_F(DualPathStoreTest, PathThatIsNoFileIsNeverWritten)
{
    // Makes a folder at the very path where the store expects its file, so the path exists but
    // opening it for reading fails.
    ASSERT_TRUE(QDir().mkpath(path));
    DualPathStore store(path);
    EXPECT_TRUE(store.load_scenarios().empty());
    DualPathScenarioRecord s = scenario("new", "");
    try {
        store.upsert_scenario(s);
        ADD_FAILURE() << "upsert wrote over a folder";
    } catch (const DualPathStoreError& e) {
        const std::string message = e.what();
        // The match stops at the colon after the path, because the system's own wording of the
        // reason follows there and can differ between machines.
        EXPECT_NE(message.find("cannot be read (Cannot read " + path.toStdString() + ": "), std::string::npos)
            << message;
    }
    // Unlike the upsert, a delete on an unreadable path does not throw; it reports that nothing
    // was deleted.
    EXPECT_FALSE(store.delete_scenario("x"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// An id may occur more than once in the file. Look-ups then give the copy that sorts first, while
// upserts and deletes act on each copy.
TEST_F(DualPathStoreTest, DuplicateIdsAndDeletes)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("x", "2024-01-01T00:00:00Z"), scenario("x", "2024-02-01T00:00:00Z"),
                          scenario(" y ", "2024-03-01T00:00:00Z", " w1 "), scenario("z", "2024-04-01T00:00:00Z", "w1"),
                          scenario("q", "2024-04-01T00:00:00Z", "w2")});
    EXPECT_EQ(store.get_scenario("x")->updated_at, "2024-02-01T00:00:00Z");  // the one that sorts first

    DualPathScenarioRecord x = scenario("x", "");
    x.thesis_text = "one";
    store.upsert_scenario(x);
    int copies = 0;
    for (const auto& s : store.load_scenarios()) {
        // The condition counts as 0 or 1, so two stored copies with the new text give 2. An upsert
        // that replaced just the first match would leave 1.
        copies += s.scenario_id == "x" && s.thesis_text == "one";
    }
    EXPECT_EQ(copies, 2);

    const QByteArray before = read_bytes(path);
    // Half a minute passes so that a rewrite with the same scenarios would still differ from
    // `before` in the file's updated_at.
    now = now.addSecs(30);
    EXPECT_FALSE(store.delete_scenario(QString()));
    EXPECT_FALSE(store.delete_scenario("   "));
    EXPECT_FALSE(store.delete_scenario("nope"));
    EXPECT_FALSE(store.delete_scenario("y"));  // the stored id carries blanks
    EXPECT_EQ(store.delete_basket_window("  "), 0);
    EXPECT_EQ(store.delete_basket_window("none"), 0);
    EXPECT_EQ(read_bytes(path), before);  // nothing written, not even the stamp

    // Window ids are trimmed on both sides, unlike stored scenario ids: " w1" matches the stored "
    // w1 " of ` y ` and the plain "w1" of `z`, hence 2. The scenario in `w2` stays.
    EXPECT_EQ(store.delete_basket_window(" w1"), 2);
    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"x", "x", "q"}));
    // One delete removes both copies of `x`; otherwise the list would not be empty once `q` is
    // gone too.
    EXPECT_TRUE(store.delete_scenario(" x "));
    EXPECT_TRUE(store.delete_scenario("q"));
    EXPECT_EQ(stored()["scenarios"], Json::array());
}

// A file the store cannot make sense of may still hold the user's data, so it has to stay byte for
// byte as it was, whichever operation is tried on it.
TEST_F(DualPathStoreTest, UnreadableFileIsNeverReplaced)
{
    // The cases are an empty file, text cut off before its end, a leading byte order mark, a root
    // that is no object, a `scenarios` member that is no array, and a byte that is not valid UTF-8
    // inside a member unrelated to the scenarios.
    const QByteArray cases[] = {
        QByteArray(""),
        QByteArray("{\"version\": 1, \"scenarios\": [{\"scenario_id\": \"x\"}"),
        QByteArray("\xEF\xBB\xBF{\"version\": 1, \"scenarios\": []}"),
        QByteArray("[{\"scenario_id\": \"x\"}]"),
        QByteArray("5"),
        QByteArray("\"text\""),
        QByteArray("{\"scenarios\": 5}"),
        QByteArray("{\"scenarios\": {\"x\": {\"scenario_id\": \"x\"}}}"),
        QByteArray("{\"scenarios\": \"abc\"}"),
        QByteArray("{\"scenarios\": [], \"junk\": \"\xff\"}"),
    };
    for (const QByteArray& bytes : cases) {
        write_file_checked(path, bytes);
        // Opening a store writes the first file when there is none, so the constructor too must
        // leave these existing bytes alone.
        DualPathStore store(path);
        EXPECT_TRUE(store.load_scenarios().empty()) << bytes.toStdString();
        DualPathScenarioRecord s = scenario("new", "");
        try {
            store.upsert_scenario(s);
            ADD_FAILURE() << "upsert wrote over " << bytes.toStdString();
        } catch (const DualPathStoreError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
        }
        // Saving a whole list would not need the old content for its records, yet it is refused as
        // well. Saves, upserts and merges throw, whereas the deletes report zero or false and the
        // reads come back empty.
        EXPECT_THROW(store.save_scenarios({s}), DualPathStoreError) << bytes.toStdString();
        EXPECT_FALSE(store.delete_scenario("x"));
        EXPECT_EQ(store.delete_basket_window("x"), 0);
        EXPECT_FALSE(store.get_scenario("x").has_value());
        EXPECT_THROW(store.merge_scenarios(
                         {s}, [](DualPathScenarioRecord stored, const DualPathScenarioRecord&) { return stored; }),
                     DualPathStoreError)
            << bytes.toStdString();
        EXPECT_EQ(read_bytes(path), bytes);
    }
}

// Many changes in one read and one write: every stored copy of an id takes the merge of the first
// (newest) one, a change whose scenario is gone is skipped, the kept elements stay, and nothing is
// written when nothing was replaced.
TEST_F(DualPathStoreTest, MergeReplacesStoredScenariosInOneWrite)
{
    DualPathStore store(path);
    DualPathScenarioRecord old_x = scenario("x", "2024-01-01T00:00:00Z");
    old_x.thesis_text = "older copy";
    DualPathScenarioRecord new_x = scenario("x", "2024-02-01T00:00:00Z");
    new_x.thesis_text = "newer copy";
    store.save_scenarios({old_x, new_x, scenario("y", "2024-03-01T00:00:00Z"), scenario("z", "2024-04-01T00:00:00Z")});
    Json doc = stored();
    // A bare number is no scenario; it stands in the list to show that a merge carries such
    // elements along.
    doc["scenarios"].push_back(42);
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    // The stored record comes first and the change second. The result is the stored one with a
    // single member taken over, so the thesis text in the change must not reach the file.
    const auto keep_thesis_take_pnl = [](DualPathScenarioRecord stored_one, const DualPathScenarioRecord& change) {
        stored_one.stock_lane.current_pnl = change.stock_lane.current_pnl;
        return stored_one;
    };
    DualPathScenarioRecord x_change = scenario("x", "");
    x_change.thesis_text = "from the change";
    x_change.stock_lane.current_pnl = 12.5;
    DualPathScenarioRecord y_change = scenario("y", "");
    y_change.stock_lane.current_pnl = -3.0;
    // The ids come back in the order of the changes, not of the file, where `y` stands before `x`.
    // `x` is named once although two copies were replaced, and `gone` is left out.
    const std::vector<QString> replaced =
        store.merge_scenarios({x_change, scenario("gone", ""), y_change}, keep_thesis_take_pnl);
    EXPECT_EQ(replaced, (std::vector<QString>{"x", "y"}));

    const std::vector<DualPathScenarioRecord> after = store.load_scenarios();
    ASSERT_EQ(after.size(), 4u);
    // Before the merge the order was z, y, x, x. The replaced records now share the clock's 2025
    // stamp and keep their order among themselves, while `z` keeps its 2024 stamp and drops to the
    // end.
    EXPECT_EQ(ids(after), QStringList({"y", "x", "x", "z"}));  // equal stamps keep their order
    for (const auto& s : after) {
        if (s.scenario_id == "x") {
            // Both copies now hold the newer one's thesis, so the text "older copy" is no longer
            // in the file.
            EXPECT_EQ(s.thesis_text, "newer copy");
            EXPECT_EQ(s.stock_lane.current_pnl, 12.5);
            EXPECT_EQ(s.updated_at, "2025-01-20T12:00:00Z");
        }
    }
    EXPECT_EQ(after[0].stock_lane.current_pnl, -3.0);
    EXPECT_EQ(after[3].updated_at, "2024-04-01T00:00:00Z");
    EXPECT_EQ(stored()["scenarios"].back(), Json(42));

    const QByteArray before = read_bytes(path);
    now = now.addSecs(30);
    EXPECT_TRUE(store.merge_scenarios({scenario("gone", "")}, keep_thesis_take_pnl).empty());
    EXPECT_TRUE(store.merge_scenarios({}, keep_thesis_take_pnl).empty());
    EXPECT_EQ(read_bytes(path), before);
}

// Elements that cannot be read as scenarios are invisible to readers but still belong to the file,
// so writes have to put them back.
TEST_F(DualPathStoreTest, BadElementsAreSkippedOnReadAndKeptByEveryWrite)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("good1", "2024-02-01T00:00:00Z"), scenario("good2", "2024-01-01T00:00:00Z")});
    Json doc = stored();
    // This one is an object with an id, but its `pros` is a number where a list belongs, which
    // makes the whole element unreadable.
    const Json bad = {{"scenario_id", "bad"}, {"stock_lane", {{"pros", 5}}}};
    doc["scenarios"].insert(doc["scenarios"].begin() + 1, bad);
    doc["scenarios"].push_back("not a scenario");
    doc["scenarios"].push_back(7);
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"good1", "good2"}));

    DualPathScenarioRecord added = scenario("new", "");
    store.upsert_scenario(added);
    Json after = stored()["scenarios"];
    // Six elements are the new record, the two good ones and the three unreadable ones. A write
    // puts the readable scenarios first and the others after them in their old order, so `bad`
    // moves from index 1 to index 3.
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[0]["scenario_id"], "new");
    EXPECT_EQ(after[3], bad);
    EXPECT_EQ(after[4], "not a scenario");
    EXPECT_EQ(after[5], 7);

    EXPECT_TRUE(store.delete_scenario("good1"));
    EXPECT_EQ(store.delete_basket_window("nothing"), 0);
    // Saving an empty list removes the remaining scenarios, but not the elements the store could
    // not read.
    store.save_scenarios({});
    after = stored()["scenarios"];
    EXPECT_EQ(after, Json::array({bad, "not a scenario", 7}));
    EXPECT_TRUE(store.load_scenarios().empty());
}

// JSON has no form for raw bytes, so this upsert fails while its text is being made. The old file
// must survive whole, and a later read must still give the old list.
TEST_F(DualPathStoreTest, FailedWriteLeavesTheOldFileIntact)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("a", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_bytes(path);
    DualPathScenarioRecord broken = scenario("b", "");
    broken.entry_snapshot["blob"] = Json::binary({1, 2, 3});
    EXPECT_ANY_THROW(store.upsert_scenario(broken));
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(ids(store.load_scenarios()), QStringList({"a"}));
}

// A scenario written by a newer version keeps the members this one does not know, in the
// scenario and in both lanes, through a read and the writes of other scenarios.
TEST_F(DualPathStoreTest, MembersThisVersionDoesNotKnowAreKeptByEveryWrite)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("newer", "2024-02-01T00:00:00Z")});
    Json doc = stored();
    Json& newer = doc["scenarios"][0];
    newer["review_score"] = 4.5;
    newer["stock_lane"]["broker_account"] = "IRA";
    newer["option_lane"]["greeks"] = {{"delta", 0.31}, {"theta", -0.02}};
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    const std::vector<DualPathScenarioRecord> read = store.load_scenarios();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].clone(), read[0]);
    DualPathScenarioRecord added = scenario("other", "");
    store.upsert_scenario(added);

    const Json after = stored()["scenarios"];
    ASSERT_EQ(after.size(), 2u);
    // The added scenario carries the 2025 stamp and sorts first, which leaves the older record at
    // index 1.
    const Json& kept = after[1];
    EXPECT_EQ(kept["scenario_id"], "newer");
    EXPECT_EQ(kept["review_score"], 4.5);
    EXPECT_EQ(kept["stock_lane"]["broker_account"], "IRA");
    EXPECT_EQ(kept["option_lane"]["greeks"], newer["option_lane"]["greeks"]);
    EXPECT_FALSE(after[0].contains("review_score"));
}

// Two writers of one file, as the window's refresh (on a pool thread) and a delete in the window:
// the second waits for the first and merges over what it wrote, so neither change is lost.
TEST_F(DualPathStoreTest, AWriteWhileAnotherHoldsTheFileWaitsForItAndKeepsBoth)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("x", "2024-01-01T00:00:00Z"), scenario("y", "2024-02-01T00:00:00Z")});

    std::promise<void> taken;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook runs for each taking of a write lock. The counter lets just the first one on this
    // file block, so the delete is not held up by the hook once it gets its turn, and `taken` is
    // not set twice, which would throw.
    std::atomic<int> takers{0};
    JournalWriteLock::set_taken_hook([&](const QString& taken_path) {
        if (QFileInfo(taken_path).absoluteFilePath() == QFileInfo(path).absoluteFilePath() && takers++ == 0) {
            taken.set_value();
            released.wait();
        }
    });
    DualPathScenarioRecord change = scenario("x", "");
    change.stock_lane.current_pnl = 7.5;
    // The async policy matters: a deferred task would not start until get(), and the wait below
    // would never see the lock taken.
    auto refresh = std::async(std::launch::async, [&] {
        return store.merge_scenarios({change}, [](DualPathScenarioRecord stored_one, const DualPathScenarioRecord& c) {
            stored_one.stock_lane.current_pnl = c.stock_lane.current_pnl;
            return stored_one;
        });
    });
    ASSERT_EQ(taken.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the merge did not take the file's write lock";
    // The delete goes through a second store object on the same path, so what keeps it waiting has
    // to be shared by both objects, not a member of one.
    auto deletion = std::async(std::launch::async, [&] { return DualPathStore(path).delete_scenario("y"); });
    EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the delete wrote while the merge held the file";
    // Has to come before refresh.get(), since the merge is still blocked inside the hook and get()
    // would wait for ever.
    release.set_value();
    EXPECT_EQ(refresh.get(), std::vector<QString>{"x"});
    EXPECT_TRUE(deletion.get());
    // The hook captures this test's locals by reference and must not outlive them.
    JournalWriteLock::set_taken_hook({});

    const std::vector<DualPathScenarioRecord> after = store.load_scenarios();
    ASSERT_EQ(ids(after), QStringList{"x"});
    EXPECT_EQ(after[0].stock_lane.current_pnl, 7.5);
}

// The window opens on the store's last set: it must be the file as it is now, whoever changed it.
TEST_F(DualPathStoreTest, TheSetReadLastIsGivenAgainOnlyWhileTheFileIsUnchanged)
{
    DualPathStore store(path);
    store.save_scenarios({scenario("a", "2024-03-01T00:00:00Z"), scenario("b", "2024-05-01T00:00:00Z")});
    const auto scope_ids = [](const std::shared_ptr<const DualPathScenarioSet>& set) {
        return ids(set->in_scope(DUAL_PATH_MY_TRADES));
    };
    const std::shared_ptr<const DualPathScenarioSet> first = store.load_scenario_set();
    EXPECT_EQ(scope_ids(first), QStringList({"b", "a"}));
    // Compares the pointers, not the contents: an unchanged file has to give the very same set.
    EXPECT_EQ(store.load_scenario_set(), first);
    // Two readers at once share one read.
    auto other = std::async(std::launch::async, [&] { return store.load_scenario_set(); });
    EXPECT_EQ(store.load_scenario_set(), first);
    EXPECT_EQ(other.get(), first);

    DualPathScenarioRecord added = scenario("c", "");
    store.upsert_scenario(added);
    const std::shared_ptr<const DualPathScenarioSet> after_write = store.load_scenario_set();
    EXPECT_NE(after_write, first);
    EXPECT_EQ(scope_ids(after_write), QStringList({"c", "b", "a"}));

    // Another program rewrites it in place at its size and puts its modification time back.
    struct stat before {};
    // Keeps the modification time so that it can be put back after the rewrite.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray bytes = read_bytes(path);
    ASSERT_TRUE(bytes.contains("\"symbol\": \"AAPL\""));
    bytes.replace("\"symbol\": \"AAPL\"", "\"symbol\": \"MSFT\"");
    {
        // The file is opened without truncation and overwritten in place with text of equal
        // length. The inner scope closes it, and so flushes the data, before the time is restored;
        // a later flush would move the time again.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Access time is left alone and the old modification time set. Size, inode and modification
    // time now match the earlier state, so none of them can reveal the change; the status change
    // time still moves.
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const std::shared_ptr<const DualPathScenarioSet> rewritten = store.load_scenario_set();
    ASSERT_EQ(scope_ids(rewritten), QStringList({"c", "b", "a"}));
    EXPECT_EQ(rewritten->in_scope(DUAL_PATH_MY_TRADES)[0].symbol, "MSFT");

    // An unreadable file gives an empty set and is read again once repaired; a missing one is empty.
    write_file_checked(path, "{\"scenarios\": [");
    // The set pointer is used without a null check, as a damaged or missing file gives an empty
    // set, not a null pointer.
    EXPECT_EQ(store.load_scenario_set()->count(DUAL_PATH_MY_TRADES), 0);
    write_file_checked(path, bytes);
    EXPECT_EQ(scope_ids(store.load_scenario_set()), QStringList({"c", "b", "a"}));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(store.load_scenario_set()->count(DUAL_PATH_MY_TRADES), 0);
}
