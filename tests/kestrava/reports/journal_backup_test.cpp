/*
 * Covers the two ways a journal is saved and the way back: a JSON export built from trades, a file
 * copy of the store's journal, and a restore that checks a backup before replacing the journal
 * with it. Most tests put a known journal on disk, run one operation and compare bytes, so a
 * refused restore must leave the old bytes and an accepted one must bring in the new. Several also
 * list the folder afterwards to show that no temporary file stays behind. The default folders
 * depend on environment variables, which are shared by the whole process and are therefore
 * overridden within a test's scope.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <tuple>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/json_io.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/reports/export_file.h"
#include "kestrava/reports/journal_backup.h"
#include "kestrava/reports/trade_import.h"
#include "report_test_fixtures.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

using report_fixtures::error_text;
using trade::TradeRecord;

namespace {

// The stand-by content of the journal. Restore tests write it just before restoring, so that
// finding it afterwards means nothing was replaced. It must differ from each backup that is
// expected to be accepted.
const QByteArray JOURNAL = R"({
  "version": 1,
  "updated_at": "2024-01-01T00:00:00Z",
  "trades": [
    {
      "trade_id": "a1",
      "symbol": "AAA"
    }
  ]
})";

// Points the data folder at `folder` for the life of the object.
class DataDirOverride {
public:
    // The old value is read in the initializer list, which runs before the body overwrites the
    // variable. Reading it later would save the new folder instead.
    explicit DataDirOverride(const QString& folder) : previous_(qgetenv("KESTRAVA_DATA_DIR"))
    {
        qputenv("KESTRAVA_DATA_DIR", folder.toUtf8());
    }
    // Runs when the test's scope ends, also after a failed ASSERT, so the override does not leak
    // into tests that run later in the same process.
    ~DataDirOverride() { qputenv("KESTRAVA_DATA_DIR", previous_); }

private:
    QByteArray previous_;
};

}  // namespace

TEST(JsonBackup, WritesTheJournalLayoutAndReadsBack)
{
    QTemporaryDir dir;
    // Neither folder in this path exists yet, so the export has to create both.
    const QString path = dir.filePath("not/yet/kestrava_backup.json");
    EXPECT_EQ(kestrava::export_json_backup({}, path), 0);
    const Json empty = base::parse_json_text(read_text_file(path).toStdString());
    EXPECT_EQ(empty["version"], 1);
    EXPECT_TRUE(empty["trades"].is_array() && empty["trades"].empty());
    EXPECT_TRUE(read_text_file(path).contains("\"trades\": []"));
    // The layout ends at the closing brace with no final line feed, as the JOURNAL text above
    // does.
    EXPECT_FALSE(read_text_file(path).endsWith('\n'));

    TradeRecord trade = report_fixtures::journal_trade({{"trade_id", "u1"},
                                                        {"company_name", "Soci\u00e9t\u00e9 G\u00e9n\u00e9rale"},
                                                        {"notes", "na\u00efve \u2603"},
                                                        {"stock_quantity", 100.0}});
    EXPECT_EQ(kestrava::export_json_backup({trade}, path), 1);
    const QByteArray bytes = read_text_file(path);
    EXPECT_TRUE(bytes.contains("Soci\\u00e9t\\u00e9"));
    EXPECT_TRUE(bytes.contains("\"stock_quantity\": 100.0"));
    // The file must be plain ASCII, with the line feed (0x0a) as its lowest byte, which also rules
    // out tabs. The cast matters where char is signed: the UTF-8 byte 0xc3 would otherwise compare
    // as -61.
    for (char ch : bytes) {
        EXPECT_GE(static_cast<unsigned char>(ch), 0x0a);
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    }
    const std::vector<TradeRecord> back = kestrava::load_trades_from_json(path);
    ASSERT_EQ(back.size(), 1u);
    // Comparing dictionaries covers the whole record, so a field lost or changed on the way
    // through the file would show here.
    EXPECT_EQ(back[0].to_dict(), trade.to_dict());
}

TEST(JsonBackup, IsTheWholeDocumentWrittenInTheJournalLayout)
{
    // Enough trades to be written side by side: trades read back from a journal (their
    // dictionaries still the text they were read as), trades made in memory and a raw record
    // the store kept, in their order, as the document of all of them would be written.
    QTemporaryDir dir;
    std::vector<TradeRecord> made;
    // The trades vary in symbol, price and payload step, so one written in the wrong place changes
    // the bytes. The accented note and the not-a-number value bring in the escaping and number
    // rules as well.
    for (int i = 0; i < 1800; ++i) {
        made.push_back(
            report_fixtures::journal_trade({{"trade_id", QStringLiteral("m%1").arg(i).toStdString()},
                                            {"symbol", i % 2 ? "AAA" : "BBB"},
                                            {"notes", "caf\u00e9"},
                                            {"entry_snapshot", {{"spot_price", i * 0.5}, {"iv", std::nan("")}}},
                                            {"journal_entries", {{{"entry_id", "e"}, {"payload", {{"step", i}}}}}}}));
    }
    const QString journal = dir.filePath("trade_journal.json");
    // The first 900 trades go through the store and come back as read records, while the other 900
    // stay as made in memory. The combined list keeps the original order, m0 to m1799.
    kestrava::TradeStore(journal).save_trades(std::vector<TradeRecord>(made.begin(), made.begin() + 900));
    std::vector<TradeRecord> trades = kestrava::TradeStore(journal).read_trades();
    trades.insert(trades.end(), made.begin() + 900, made.end());
    // Its option_legs is a number where a list belongs, so it cannot become a TradeRecord and is
    // handed over as raw JSON.
    const std::vector<Json> kept = {Json{{"trade_id", "raw"}, {"option_legs", 5}}};

    const QString path = dir.filePath("kestrava_backup.json");
    // The result counts the 1800 trades and leaves out the kept raw record, although that record
    // is written too.
    ASSERT_EQ(kestrava::export_json_backup(trades, path, kept), 1800);
    const QByteArray written = read_text_file(path);

    Json document = Json::object();
    document["version"] = 1;
    // Copied from the written file, so that the timestamp cannot make the two texts differ. All
    // other content is built independently of the export.
    document["updated_at"] = base::parse_json_text(written.toStdString())["updated_at"];
    document["trades"] = Json::array();
    for (const TradeRecord& trade : trades) {
        document["trades"].push_back(trade.to_dict());
    }
    // Raw records follow the readable trades, whatever place they once had in the journal.
    document["trades"].push_back(kept.front());
    EXPECT_EQ(written.toStdString(), base::dump_json_file_text(document));
}

TEST(StoreBackup, NeverReplacesABackupTakenInTheSameSecond)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QDateTime modified(QDate(2023, 6, 1), QTime(8, 0, 0));
    {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // A fixed stamp makes the file name predictable and lets two backups fall in the same second:
    // 14:29:07 on 15 March 2024 gives 20240315_142907.
    const QDateTime stamp(QDate(2024, 3, 15), QTime(14, 29, 7));
    const QString folder = dir.filePath("fresh/backups");
    const QString first = kestrava::create_store_backup(journal, folder, stamp);
    EXPECT_EQ(QFileInfo(first).fileName(), "trade_journal_backup_20240315_142907.json");
    // The extra space is still valid JSON but makes the second copy differ from the first, so the
    // checks below can tell which content went into which file.
    write_file_checked(journal, JOURNAL + " ");
    const QString second = kestrava::create_store_backup(journal, folder, stamp);
    EXPECT_EQ(QFileInfo(second).fileName(), "trade_journal_backup_20240315_142907_1.json");
    EXPECT_EQ(read_text_file(first), JOURNAL);
    EXPECT_EQ(read_text_file(second), JOURNAL + " ");
    // Two backups, two files: anything more would be a leftover from the copying.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Times and permission bits travel with the copy.
    ASSERT_TRUE(QFile::setPermissions(journal, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        // The rewrite above gave the journal a new modification time, so the old one is set again.
        // Qt needs the file open to change its times.
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // One second later the name is free again, so this copy needs no counter.
    const QString third = kestrava::create_store_backup(journal, folder, stamp.addSecs(1));
    EXPECT_EQ(QFileInfo(third).lastModified(), modified);
    EXPECT_EQ(QFileInfo(third).permissions(), QFileInfo(journal).permissions());
}

#ifdef Q_OS_LINUX
TEST(StoreBackup, AReadErrorFailsTheBackupInsteadOfCopyingWhatWasRead)
{
    // Reading this file fails with an input/output error, as a failing disk would.
    QTemporaryDir dir;
    // Opening /proc/self/mem succeeds, but a read from its start hits an address with no memory
    // mapped and fails. The error therefore comes after the open, when a copy loop could mistake
    // it for the end of the file.
    const QString folder = dir.filePath("backups");
    EXPECT_FALSE(error_text([&] { kestrava::create_store_backup("/proc/self/mem", folder); }).isEmpty());
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the folder was made before the failure.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
}
#endif

TEST(StoreBackup, DefaultsToTheBackupsFolderOfTheDataFolder)
{
    QTemporaryDir dir;
    // Declared after the temporary folder and so destroyed before it: the variable is put back
    // while the folder still exists.
    const DataDirOverride data(dir.filePath("data"));
    const QString journal = dir.filePath("data/trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QString copy = kestrava::create_store_backup(journal);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(dir.filePath("data/backups")).absoluteFilePath());
    // No stamp is passed here, so just the fixed start of the name can be checked.
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("trade_journal_backup_"));
    EXPECT_EQ(read_text_file(copy), JOURNAL);
}

TEST(StoreBackup, MissingJournalFailsWithoutCreatingTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("backups");
    const QString missing = dir.filePath("trade_journal.json");
    EXPECT_EQ(error_text([&] { kestrava::create_store_backup(missing, folder); }),
              QStringLiteral("Journal file not found: ") + QDir::toNativeSeparators(missing));
    // The source has to be looked at before the folder is made, otherwise a failed backup would
    // leave an empty folder behind.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_THROW(kestrava::create_store_backup(missing, folder), kestrava::FileNotFoundError);
}

#ifdef Q_OS_UNIX
TEST(StoreBackup, LinksAtTheBackupNamesAreNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QString folder = dir.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QDateTime stamp(QDate(2024, 3, 15), QTime(14, 29, 7));
    const QString base = QStringLiteral("trade_journal_backup_20240315_142907");

    // Dangling links at the name and at its first three counters, each aimed at a file outside
    // the backups folder that does not exist yet.
    QStringList targets;
    // QFileInfo::exists follows links and says false for a dangling one, so a plain existence
    // check would take these four names for free. Creating a file through such a link would then
    // make the file it points at.
    for (const QString& suffix : {QString(), QStringLiteral("_1"), QStringLiteral("_2"), QStringLiteral("_3")}) {
        const QString target = QDir(outside).filePath(QStringLiteral("planted") + suffix + QStringLiteral(".json"));
        ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(base + suffix + QStringLiteral(".json"))));
        targets << target;
    }
    const QString copy = kestrava::create_store_backup(journal, folder, stamp);

    // The plain name and counters 1 to 3 are held by links, so the first name left is the one with
    // counter 4.
    EXPECT_EQ(QFileInfo(copy).fileName(), base + QStringLiteral("_4.json"));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(read_text_file(copy), JOURNAL);
    for (const QString& target : targets) {
        EXPECT_FALSE(QFileInfo::exists(target)) << target.toStdString();
    }
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // The links stay as they were and no staging file is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 5);

    // A link to an existing file also takes its name, and that file is left alone.
    const QString kept = QDir(outside).filePath("kept.json");
    write_file_checked(kept, "keep me");
    ASSERT_TRUE(QFile::link(kept, QDir(folder).filePath(base + QStringLiteral("_5.json"))));
    // The same stamp starts the search over from the plain name: links hold that one and 1 to 3,
    // the earlier backup holds 4 and the new link holds 5, which leaves 6.
    const QString next = kestrava::create_store_backup(journal, folder, stamp);
    EXPECT_EQ(QFileInfo(next).fileName(), base + QStringLiteral("_6.json"));
    EXPECT_EQ(read_text_file(kept), "keep me");
}
#endif

TEST(StoreRestore, ReplacesTheJournalWithACheckedBackup)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("data/trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QString backup = dir.filePath("backup.json");
    std::vector<TradeRecord> trades{report_fixtures::journal_trade({{"trade_id", "r1"}}),
                                    report_fixtures::journal_trade({{"trade_id", "r2"}})};
    kestrava::export_json_backup(trades, backup);
    kestrava::restore_store_backup(backup, journal);
    // The restored journal has the backup's exact bytes, so it is not parsed and written out again
    // in another form.
    EXPECT_EQ(read_text_file(journal), read_text_file(backup));
    // No temporary file is left: the journal and the lock its writers take.
    EXPECT_EQ(QDir(QFileInfo(journal).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"trade_journal.json", "trade_journal.json.lock"}));
}

TEST(StoreRestore, AReadOnlyBackupLeavesAWritableJournal)
{
    // Backups are often kept read-only; the restored journal must still take the next save.
    QTemporaryDir dir;
    const QString journal = dir.filePath("data/trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QString backup = dir.filePath("backup.json");
    kestrava::export_json_backup({report_fixtures::journal_trade({{"trade_id", "r1"}})}, backup);
    // The backup loses its owner write bit. Taking over the source's permissions, as a store
    // backup does in the other direction, would leave a journal that its owner cannot save to.
    QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    kestrava::restore_store_backup(backup, journal);

    const auto permissions = QFile::permissions(journal);
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
    EXPECT_TRUE(permissions & QFileDevice::WriteOwner);
    // Being writable for the owner must not be reached by opening the file to everybody.
    EXPECT_FALSE(permissions & QFileDevice::WriteOther);
    EXPECT_EQ(read_text_file(journal), read_text_file(backup));
}

TEST(StoreRestore, RestoresAStoreBackupHoldingARecordTheStoreCannotRead)
{
    // The store keeps a trade or an entry it cannot read in the journal file, so its backups
    // hold them too; such a backup must still restore.
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    // Two kinds of damage at different depths: a readable trade with an entry whose payload is
    // text, and a whole trade whose option_legs is a number. The good trade is what makes this
    // backup worth restoring.
    const QByteArray kept = R"({
  "version": 1,
  "updated_at": "2024-01-01T00:00:00Z",
  "trades": [
    {
      "trade_id": "good",
      "symbol": "AAA",
      "journal_entries": [
        {
          "entry_id": "e1",
          "payload": "not a mapping"
        }
      ]
    },
    {
      "trade_id": "bad",
      "option_legs": 5
    }
  ]
})";
    write_file_checked(journal, kept);
    const QString backup = kestrava::create_store_backup(journal, dir.filePath("backups"));
    // Puts different content in place, so that finding the kept text again can come from the
    // restore alone.
    write_file_checked(journal, JOURNAL);
    // An empty text means no error was thrown. Comparing with an empty QString, instead of testing
    // for emptiness, shows the message when the test fails.
    EXPECT_EQ(error_text([&] { kestrava::restore_store_backup(backup, journal); }), QString());
    EXPECT_EQ(read_text_file(journal), kept);

    // Only records nobody can read: nothing to restore.
    const QString unreadable = dir.filePath("unreadable.json");
    write_file_checked(unreadable, R"({"version": 1, "trades": [{"trade_id": "bad", "option_legs": 5}]})");
    EXPECT_FALSE(error_text([&] { kestrava::restore_store_backup(unreadable, journal); }).isEmpty());
    // The journal still holds what the earlier restore put there, so the refusal came before
    // anything was replaced.
    EXPECT_EQ(read_text_file(journal), kept);
}

TEST(StoreRestore, ABackupInTheStoresOwnLayoutIsJudgedByTheTradesTheStoreCanBuild)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    const QString made = dir.filePath("made.json");
    // Lets the store itself write the trades and confirms that the layout reader recognises the
    // bytes. Without that check, a change in the store's format could quietly turn these cases
    // into tests of some other reading path.
    const auto layout = [&](const std::vector<TradeRecord>& trades) {
        kestrava::TradeStore(made).save_trades(trades);
        const QByteArray bytes = read_text_file(made);
        EXPECT_TRUE(kestrava::read_journal_file_layout(std::make_shared<const QByteArray>(bytes), made).has_value());
        return bytes;
    };
    // A stock trade written by the store has one empty list of legs; a number there cannot be built.
    const auto unbuildable = [](QByteArray bytes, int count) {
        // Each pass changes the first empty list still left, since the ones before it no longer
        // match. A count of 1 therefore spoils the first trade and a count of 2 spoils both.
        for (int i = 0; i < count; ++i) {
            const qsizetype at = bytes.indexOf("\"option_legs\": []");
            EXPECT_GE(at, 0);
            // 17 is the length of the text searched for, "option_legs": [] with its quotes, so
            // exactly that piece is swapped out.
            bytes.replace(at, 17, "\"option_legs\": 5");
        }
        return bytes;
    };
    const TradeRecord a = report_fixtures::journal_trade({{"trade_id", "a1"}, {"symbol", "AAA"}});
    const TradeRecord b = report_fixtures::journal_trade({{"trade_id", "b1"}, {"symbol", "BBB"}});
    // The rule these cases draw: a backup with no trades is accepted, one with at least one
    // buildable trade is accepted, and one that has trades but none buildable is refused.
    const std::tuple<const char*, QByteArray, bool> cases[] = {
        {"trades", layout({a, b}), true},
        {"no trades", layout({}), true},
        {"one of two unbuildable", unbuildable(layout({a, b}), 1), true},
        {"none buildable", unbuildable(layout({a, b}), 2), false},
    };
    for (const auto& [name, content, accepted] : cases) {
        SCOPED_TRACE(name);
        write_file_checked(journal, JOURNAL);
        const QString source = dir.filePath("backup.json");
        write_file_checked(source, content);
        EXPECT_EQ(error_text([&] { kestrava::restore_store_backup(source, journal); }).isEmpty(), accepted);
        // An accepted backup arrives unchanged, including the trade that cannot be built. After a
        // refusal the journal written at the top of the loop is still there.
        EXPECT_EQ(read_text_file(journal), accepted ? content : JOURNAL);
    }
}

TEST(StoreRestore, RefusesMissingForeignAndSelfSources)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    write_file_checked(journal, JOURNAL);
    const QString missing = dir.filePath("gone.json");
    EXPECT_EQ(error_text([&] { kestrava::restore_store_backup(missing, journal); }),
              QStringLiteral("Backup file not found: ") + QDir::toNativeSeparators(missing));

    // Each source fails at a different level: not JSON at all, JSON of the wrong outer type, an
    // object without trades, or trades that are not a list.
    const std::pair<const char*, QByteArray> foreign[] = {
        {"text.json", "\"hello\""},
        {"array.json", "[1, 2, 3]"},
        {"settings.json", R"({"ui": {"theme": "dark_slate"}})"},
        {"no_trade_list.json", R"({"version": 1, "trades": {}})"},
        // Trades an import can read, but no journal: the store would read it as unreadable.
        {"bare_array.json", R"([{"trade_id": "x1", "symbol": "AAA"}])"},
        {"broken.json", "{not json"},
        {"notes.txt", "plain words"},
    };
    for (const auto& [name, content] : foreign) {
        SCOPED_TRACE(name);
        const QString source = dir.filePath(QString::fromUtf8(name));
        write_file_checked(source, content);
        EXPECT_FALSE(error_text([&] { kestrava::restore_store_backup(source, journal); }).isEmpty());
        EXPECT_EQ(read_text_file(journal), JOURNAL);
    }
    // Restoring a journal from itself is refused. The second spelling, with ./ in it, names the
    // same file, so comparing the two path strings as given would not catch it.
    EXPECT_FALSE(error_text([&] { kestrava::restore_store_backup(journal, journal); }).isEmpty());
    EXPECT_FALSE(
        error_text([&] { kestrava::restore_store_backup(dir.filePath("./trade_journal.json"), journal); }).isEmpty());
    EXPECT_EQ(read_text_file(journal), JOURNAL);
}

// An empty list of trades counts as a valid journal, unlike a list in which no record can be read,
// which is refused above.
TEST(StoreRestore, AcceptsABackupOfAnEmptyJournal)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    const QByteArray empty = R"({
  "version": 1,
  "updated_at": "2024-01-01T00:00:00Z",
  "trades": []
})";
    write_file_checked(journal, empty);
    const QString backup = kestrava::create_store_backup(journal, dir.filePath("backups"));
    write_file_checked(journal, JOURNAL);
    EXPECT_EQ(error_text([&] { kestrava::restore_store_backup(backup, journal); }), QString());
    EXPECT_EQ(read_text_file(journal), empty);
}

TEST(StoreRestore, RestoreOverALinkedJournalKeepsTheLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("elsewhere/real_journal.json");
    write_file_checked(real, JOURNAL);
    const QString journal = dir.filePath("data/trade_journal.json");
    // The link is made inside this folder, and QFile::link does not create missing folders.
    QDir().mkpath(dir.filePath("data"));
    ASSERT_TRUE(QFile::link(real, journal));
    const QString source = dir.filePath("backup.json");
    // Written on one line, unlike the store's indented layout, so the byte comparison below would
    // notice if the restore reformatted it.
    const QByteArray other = R"({"version": 1, "trades": [{"trade_id": "b2", "symbol": "BBB"}]})";
    write_file_checked(source, other);

    EXPECT_EQ(error_text([&] { kestrava::restore_store_backup(source, journal); }), QString());
    // The opposite of what a CSV export does with a link at its target: here the link stays and
    // the file behind it gets the new content, so a journal kept elsewhere remains the one in use.
    EXPECT_TRUE(QFileInfo(journal).isSymLink());
    EXPECT_EQ(read_text_file(real), other);
}

TEST(JsonBackup, CarriesEveryStoredTradeAndEntryTheStoreKeeps)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("trade_journal.json");
    const QByteArray stored = R"({
  "version": 1,
  "updated_at": "2024-01-01T00:00:00Z",
  "trades": [
    {
      "trade_id": "good",
      "symbol": "AAA",
      "journal_entries": [
        {
          "entry_id": "e1",
          "payload": 5
        }
      ]
    },
    {
      "trade_id": "bad",
      "option_legs": 5
    }
  ]
})";
    write_file_checked(journal, stored);
    kestrava::TradeStore store(journal);
    const QString backup = dir.filePath("exports/kestrava_backup.json");
    // The result is 1 because the unreadable trade is passed separately and not counted. The entry
    // with the bad payload needs no such argument, since it travels within its trade.
    EXPECT_EQ(kestrava::export_json_backup(store.read_trades(), backup, store.unreadable_trades()), 1);

    // Restoring the backup gives back the entry and the trade the reader cannot build.
    write_file_checked(journal, JOURNAL);
    kestrava::restore_store_backup(backup, journal);
    const Json doc = base::parse_json_text(read_text_file(journal).toStdString());
    // Fatal, because the lines below index both trades.
    ASSERT_EQ(doc["trades"].size(), 2u);
    EXPECT_EQ(doc["trades"][0]["trade_id"], "good");
    // The entry must come back with exactly its two stored keys, with no defaults filled in and
    // the payload still a number.
    EXPECT_EQ(doc["trades"][0]["journal_entries"], Json::array({Json{{"entry_id", "e1"}, {"payload", 5}}}));
    EXPECT_EQ(doc["trades"][1], (Json{{"trade_id", "bad"}, {"option_legs", 5}}));
}

TEST(DefaultFolders, CreatedInTheDataFolderOrFallBackToAPrivateTemporaryFolder)
{
    QTemporaryDir dir;
    // The fallback lands in a temporary folder of this test's own, never in the shared one.
    QTemporaryDir temp_root;
    ASSERT_TRUE(dir.isValid() && temp_root.isValid());
    ScopedEnv env;
    // On Unix, QDir::tempPath reads TMPDIR, so this redirects the fallback. It is set after
    // temp_root has been created, as that folder's path is the value.
    env.set("TMPDIR", temp_root.path());
    // Stops the test if the redirection did not take effect, before any call below could create a
    // folder in the shared temporary location. Canonical paths are compared because the temporary
    // path may itself contain links.
    ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(temp_root.path()).canonicalPath());
    const DataDirOverride data(dir.path());
    const QString exports = kestrava::default_export_dir();
    EXPECT_EQ(QDir(exports).canonicalPath(), QDir(dir.filePath("exports")).canonicalPath());
    // Needed beside the comparison above: canonicalPath is empty for a path that does not exist,
    // so two missing folders would also compare as equal.
    EXPECT_TRUE(QFileInfo(dir.filePath("exports")).isDir());
    QDir(dir.filePath("exports")).removeRecursively();
    EXPECT_TRUE(QFileInfo(kestrava::default_export_dir()).isDir());  // made again

    // A regular file with the folder's name keeps the backups folder from being created, which
    // forces the fallback.
    write_file_checked(dir.filePath("backups"), "a file where the folder should be");
    const QString fallback = kestrava::default_backup_dir();
    EXPECT_EQ(QFileInfo(fallback).fileName(), "backups");
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    EXPECT_TRUE(fallback.startsWith(QDir::tempPath()));
    const QString base = QFileInfo(fallback).absolutePath();
    EXPECT_EQ(base, kestrava::private_temp_dir());
    // The user id in the name gives each user a separate folder under a temporary path that
    // several users may share.
    EXPECT_EQ(QFileInfo(base).fileName(), QStringLiteral("Kestrava-%1").arg(::getuid()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &info), 0);
    // The mask drops the file type bits from st_mode. What is left must be 0700, which lets the
    // owner read, write and enter and gives others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}
