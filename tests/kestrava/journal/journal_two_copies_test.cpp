// Two copies of the program on one journal: each write holds the file's write lock across
// processes for its read, merge and rename, so no save of one copy is lost to the other's.
#include "base/json.h"
#include "base/shared_json.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/reports/journal_backup.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/option_leg_record.h"
#include "support/outside_lock.h"
#include "support/scoped_env.h"
#include "support/store_copy.h"
#include "support/temp_tree.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kestrava;
using trade::TradeRecord;

namespace {

constexpr int BASE_TRADES = 2000;
constexpr int DUE_TRADES = 20;
constexpr int SAVES = 100;

TradeRecord base_trade(int i)
{
    TradeRecord t;
    t.trade_id = QStringLiteral("base-%1").arg(i);
    t.created_at = QStringLiteral("2024-01-01T00:00:00Z");
    t.updated_at = t.created_at;
    t.opened_at = QStringLiteral("2024-02-%1T10:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    t.symbol = QStringLiteral("AAPL");
    t.stock_quantity = 100.0;
    t.stock_entry_price = 150.0 + i % 17;
    t.notes = QStringLiteral("base trade %1").arg(i);
    return t;
}

// An option trade whose leg expired on 2025-01-17: the first read settles it.
TradeRecord due_trade(int i)
{
    TradeRecord t;
    t.trade_id = QStringLiteral("due-%1").arg(i);
    t.created_at = QStringLiteral("2025-01-02T00:00:00Z");
    t.updated_at = t.created_at;
    t.opened_at = QStringLiteral("2025-01-02T00:00:00Z");
    t.asset_type = QStringLiteral("option");
    t.symbol = QStringLiteral("AAPL");
    t.option_legs = {test_support::option_leg("sell", 1, "call", 150, "2025-01-17", 3.0)};
    return t;
}

class JournalTwoCopiesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    test_support::FakeQuoteServer quotes;
    ScopedEnv env;

    void SetUp() override
    {
        quotes.serve_history("AAPL", test_support::make_daily_history(
                                         "AAPL", QDate(2025, 1, 24), {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}));
        env.set("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(quotes.base_url()));
    }
    void TearDown() override
    {
        JournalWriteLock::set_wait(std::chrono::milliseconds(5000));
        JournalWriteLock::set_taken_hook({});
    }

    void write_journal(int base, int due)
    {
        std::vector<TradeRecord> trades;
        for (int i = 0; i < due; ++i) {
            trades.push_back(due_trade(i));
        }
        for (int i = 0; i < base; ++i) {
            trades.push_back(base_trade(i));
        }
        TradeStore(path).save_trades(trades);
    }

    // The stored trades by id.
    std::multimap<std::string, Json> stored() { return test_support::stored_by_id(path, "trades", "trade_id"); }
};

}  // namespace

// Two copies save 100 trades each into a 2,000-trade journal at the same time, one of them while
// its first read settles the trades that are due (prices from the loopback quote service) and its
// open-time refresh stores live snapshots: every save is stored once, and nothing else is lost.
TEST_F(JournalTwoCopiesTest, TwoCopiesSavingAtOnceKeepEverySave)
{
    write_journal(BASE_TRADES, DUE_TRADES);
    const test_support::TwoCopiesRun copies = test_support::run_two_copies_at_once(
        {QStringLiteral("journal"), path, QStringLiteral("A"), QString::number(SAVES), "--settle", "--refresh"},
        {QStringLiteral("journal"), path, QStringLiteral("B"), QString::number(SAVES)});
    ASSERT_TRUE(copies.started);
    EXPECT_TRUE(copies.first_ok) << copies.first_errors.toStdString();
    EXPECT_TRUE(copies.second_ok) << copies.second_errors.toStdString();

    const std::multimap<std::string, Json> by_id = stored();
    EXPECT_EQ(by_id.size(), size_t(BASE_TRADES + DUE_TRADES + 2 * SAVES));
    EXPECT_EQ(test_support::saves_not_stored_once(by_id, {"A", "B"}, SAVES), 0)
        << "saves lost or stored twice, of " << 2 * SAVES;
    int unsettled = 0;
    for (int i = 0; i < DUE_TRADES; ++i) {
        const auto found = by_id.find("due-" + std::to_string(i));
        unsettled += by_id.count("due-" + std::to_string(i)) == 1 && found->second["status"] == "closed" ? 0 : 1;
    }
    EXPECT_EQ(unsettled, 0) << "settled trades lost";
    int unrefreshed = 0;
    for (int i = 0; i < BASE_TRADES; ++i) {
        const auto found = by_id.find("base-" + std::to_string(i));
        unrefreshed += by_id.count("base-" + std::to_string(i)) == 1 &&
                               found->second["live_snapshot"].value("refreshed_by", "") == "A"
                           ? 0
                           : 1;
    }
    EXPECT_EQ(unrefreshed, 0) << "live snapshots lost";
    EXPECT_GT(quotes.request_count("/v8/finance/chart/AAPL"), 0);  // the prices came from the service
}

// A copy killed while it holds the lock in the middle of a write: the other waits for it until
// then, and then gets the lock and saves.
TEST_F(JournalTwoCopiesTest, ACopyKilledWhileItHoldsTheLockLetsTheOtherSave)
{
    write_journal(10, 0);
    JournalWriteLock::set_wait(std::chrono::seconds(30));
    TradeRecord mine = base_trade(99);
    mine.trade_id = QStringLiteral("saved-after-the-kill");
    const test_support::SaveAfterKill save =
        test_support::save_while_a_killed_copy_holds_the_lock({QStringLiteral("hold-journal"), path}, [&] {
            TradeStore(path, TradeStore::Clock(), PriceSearches::InBackground).upsert_trade(mine);
        });
    ASSERT_TRUE(save.held) << save.holder_errors.toStdString();
    EXPECT_TRUE(save.waited) << "the save did not wait for the copy that holds the lock";
    ASSERT_TRUE(save.ended) << "the lock was not let go";
    EXPECT_NO_THROW(if (save.error) { std::rethrow_exception(save.error); });
    EXPECT_LT(save.elapsed_ms, 10000);

    const std::multimap<std::string, Json> by_id = stored();
    EXPECT_EQ(by_id.count("saved-after-the-kill"), 1u);
    EXPECT_EQ(by_id.count("held-by-the-killed-copy"), 0u);
    EXPECT_EQ(by_id.size(), 11u);
}

// Every writer of the journal, while another copy keeps the lock past the wait: the store's
// error (or, for settlement's write-back, the trades read, settled in memory only), the reason
// for the user, and the file as it was.
TEST_F(JournalTwoCopiesTest, ALockHeldPastTheWaitFailsEveryWriteAndChangesNothing)
{
    write_journal(3, 1);
    const QByteArray before = read_text_file(path);
    const QString missing = dir.filePath(QStringLiteral("new/trade_journal.json"));
    const QString backup = dir.filePath(QStringLiteral("backup.json"));
    ASSERT_EQ(export_json_backup({base_trade(7)}, backup), 1);
    const auto windows = [this] { return TradeStore(path, TradeStore::Clock(), PriceSearches::InBackground); };
    struct Write {
        const char* name;
        QString file;
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"a dialog's save", path,
         [&] {
             TradeRecord t = base_trade(50);
             windows().upsert_trade(t);
         }},
        {"a worker's save", path,
         [&] {
             TradeRecord t = base_trade(1);
             t.notes = QStringLiteral("edited");
             TradeStore(path).upsert_trade(t);
         }},
        {"a merge import's rewrite", path, [&] { windows().save_trades({base_trade(60)}); }},
        {"the refresh's store", path,
         [&] {
             std::vector<LiveSnapshotUpdate> updates;
             for (const auto& t : windows().load_shared_trades()) {
                 updates.push_back({t, base::SharedJson(Json{{"spot_price", 1.0}})});
             }
             windows().store_live_snapshots(std::move(updates));
         }},
        {"a restore", path, [&] { restore_store_backup(backup, path); }},
    };
    const test_support::OutsideLock held(path);
    ASSERT_TRUE(held.locked());
    const test_support::ShortLockWait short_wait;
    for (const Write& w : writes) {
        try {
            w.write();
            ADD_FAILURE() << w.name << ": written while another copy held the lock";
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("is being saved by another copy of Kestrava"), std::string::npos)
                << w.name << ": " << what;
            EXPECT_NE(what.find("try again"), std::string::npos) << w.name << ": " << what;
        }
        EXPECT_TRUE(read_text_file(path) == before) << w.name << ": the journal changed";
    }

    // Settlement's write-back: the trades are read and settled in memory, and settle again later.
    const std::vector<TradeRecord> read = TradeStore(path).load_trades();
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read.front().trade_id, QStringLiteral("due-0"));
    EXPECT_EQ(read.front().status, QStringLiteral("closed"));
    EXPECT_TRUE(read_text_file(path) == before) << "the journal changed";

    // The first run's empty journal is not made while its lock is kept (logged, not thrown).
    const test_support::OutsideLock held_new(missing);
    ASSERT_TRUE(held_new.locked());
    EXPECT_FALSE(TradeStore(missing).ensure_store_exists());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The program's own wait: a save on the GUI thread gives up after about 5 s.
TEST_F(JournalTwoCopiesTest, ASaveWaitsAboutFiveSecondsForALockHeldElsewhere)
{
    write_journal(2, 0);
    const QByteArray before = read_text_file(path);
    const test_support::OutsideLock held(path);
    ASSERT_TRUE(held.locked());
    QElapsedTimer waited;
    waited.start();
    TradeRecord t = base_trade(9);
    EXPECT_THROW(TradeStore(path).upsert_trade(t), TradeStoreError);
    EXPECT_GE(waited.elapsed(), 4500);
    EXPECT_LT(waited.elapsed(), 7000);
    EXPECT_TRUE(read_text_file(path) == before) << "the journal changed";
}

// A link, a folder or a pipe planted at the lock file's name is never opened through: the write is
// refused with the store's error, and nothing is made where the link points.
TEST_F(JournalTwoCopiesTest, ALockFileThatIsNoRegularFileRefusesTheWrite)
{
    write_journal(2, 0);
    const QByteArray before = read_text_file(path);
    const QString lock_path = write_lock_file_path(path);
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    struct Planted {
        const char* name;
        std::function<bool()> plant;
    };
    const std::vector<Planted> planted = {
        {"a link to a missing file",
         [&] {
             return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(lock_path).constData()) == 0;
         }},
        {"a folder", [&] { return QDir().mkdir(lock_path); }},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(lock_path).constData(), 0600) == 0; }},
    };
    for (const Planted& p : planted) {
        QFile::remove(lock_path);  // as the journal's first write left it
        ASSERT_TRUE(p.plant()) << p.name;
        TradeRecord t = base_trade(5);
        try {
            TradeStore(path).upsert_trade(t);
            ADD_FAILURE() << p.name << ": written";
        } catch (const TradeStoreError& e) {
            EXPECT_NE(std::string(e.what()).find("could not be locked for saving"), std::string::npos)
                << p.name << ": " << e.what();
        }
        EXPECT_TRUE(read_text_file(path) == before) << p.name << ": the journal changed";
        EXPECT_FALSE(QFileInfo::exists(target)) << p.name;
        QDir().rmdir(lock_path);
    }
}

// A copy's save of the same size, its modification time put back as it was: the next write here
// still merges over it, as the file's identity (a renamed file is a new one) tells it apart.
TEST_F(JournalTwoCopiesTest, ACopysWriteOfTheSameSizeAndTimeIsSeenByTheNextWrite)
{
    write_journal(3, 0);
    TradeStore mine(path);
    ASSERT_EQ(mine.load_trades().size(), 3u);  // the journal as this copy keeps it
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);

    test_support::StoreCopy other({QStringLiteral("edit-note"), path, QStringLiteral("base-1"),
                                   QStringLiteral("base trade Z")});  // "base trade 1": the same size
    ASSERT_TRUE(other.finish()) << other.errors().toStdString();
    struct stat is {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &is), 0);
    EXPECT_EQ(is.st_size, was.st_size);
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    TradeRecord added = base_trade(8);
    mine.upsert_trade(added);
    const std::multimap<std::string, Json> by_id = stored();
    ASSERT_EQ(by_id.count("base-1"), 1u);
    EXPECT_EQ(by_id.find("base-1")->second["notes"], "base trade Z");
    EXPECT_EQ(by_id.count("base-8"), 1u);
}

// Reading the journal takes no lock and makes no lock file: only writes do (a start that only
// reads, before the launch agreement is accepted, leaves the data folder as it was).
TEST_F(JournalTwoCopiesTest, ReadsMakeNoLockFile)
{
    write_journal(3, 0);
    QFile::remove(write_lock_file_path(path));
    TradeStore store(path, TradeStore::Clock(), PriceSearches::InBackground);
    JournalRevision revision;
    EXPECT_EQ(store.read_trades(&revision).size(), 3u);
    EXPECT_TRUE(store.is_current(revision));
    EXPECT_EQ(store.load_shared_trades().size(), 3u);
    EXPECT_TRUE(store.get_trade(QStringLiteral("base-1")).has_value());
    EXPECT_FALSE(QFileInfo::exists(write_lock_file_path(path)));
}
