#include "kestrava/journal/trade_store.h"

#include "base/json_io.h"
#include "kestrava/journal/journal_cache.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/reports/trade_import.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/file_size_limit.h"
#include "support/search_gate.h"
#include "support/temp_tree.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace kestrava;

using trade::TradeRecord;

namespace {

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file's bytes replaced in place (same file), its modification time set to `stamp`.
void rewrite_in_place(const QString& path, const QByteArray& bytes, const QDateTime& stamp)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
}

TradeRecord stock(const char* id, const char* opened, const char* symbol = "AAPL")
{
    TradeRecord t;
    t.trade_id = id;
    t.created_at = "2024-01-01T00:00:00Z";
    t.updated_at = "2024-01-01T00:00:00Z";
    t.opened_at = opened;
    t.symbol = symbol;
    t.company_name = "Caf\u00e9 \u20ac Corp \U0001F680";
    t.stock_quantity = 100.0;
    t.stock_entry_price = 1e-07;
    t.stock_exit_price = 1e16;
    t.entry_snapshot = {{"ratio", std::numeric_limits<double>::quiet_NaN()}, {"last_close", 100.0}};
    return t;
}

TradeRecord expiring_option(const char* id, const char* opened, const char* expiration)
{
    TradeRecord t;
    t.trade_id = id;
    t.created_at = "2025-01-02T00:00:00Z";
    t.updated_at = "2025-01-02T00:00:00Z";
    t.opened_at = opened;
    t.asset_type = "option";
    t.symbol = "AAPL";
    trade::OptionLegRecord leg;
    leg.side = "sell";
    leg.right = "call";
    leg.strike = 150;
    leg.expiration = expiration;
    leg.entry_price = 3.0;
    t.option_legs = {leg};
    return t;
}

// The trades of the file at `path` in file order as "id/status/notes", or "<missing>".
std::string stored_summary(const QString& path)
{
    QFile f(path);
    if (!f.exists()) {
        return "<missing>";
    }
    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
    std::string out;
    for (const Json& t : doc["trades"]) {
        out += (out.empty() ? "" : " ") + t["trade_id"].get<std::string>() + "/" + t["status"].get<std::string>() +
               "/" + t["notes"].get<std::string>();
    }
    return out;
}

class TradeStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("nested/folder/trade_journal.json"));
    QDateTime now = QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC);
    std::shared_ptr<test_support::FakeQuoteClient> fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope{fake};

    void SetUp() override
    {
        fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                                   {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}));
    }

    TradeStore store()
    {
        return TradeStore(path, [this] { return now; });
    }
    // The store the windows use: it never waits for a price itself.
    TradeStore windows_store()
    {
        return TradeStore(
            path, [this] { return now; }, PriceSearches::InBackground);
    }
    quote::PriceHistory aapl_history() const
    {
        return test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94});
    }
    // Until no background read of the journal runs.
    void wait_for_background_reads()
    {
        ASSERT_TRUE(test_support::pump_until([this] { return !JournalLoader::instance().busy(path); }, 10000));
    }
};

TEST_F(TradeStoreTest, CreatesAnEmptyJournalWithItsFolders)
{
    TradeStore s = store();
    EXPECT_EQ(s.path(), path);
    EXPECT_EQ(read_bytes(path),
              QByteArray("{\n  \"version\": 1,\n  \"updated_at\": \"2025-01-20T12:00:00Z\",\n  \"trades\": []\n}"));
    EXPECT_FALSE(s.ensure_store_exists());
    EXPECT_TRUE(s.load_trades().empty());
}

TEST_F(TradeStoreTest, WrittenJournalReadsAndWritesBackByteForByte)
{
    TradeStore s = store();
    s.save_trades({stock("b", "2024-02-01T00:00:00Z"), stock("a", "2024-03-01T00:00:00Z")});
    const QByteArray first = read_bytes(path);
    EXPECT_TRUE(first.startsWith("{\n  \"version\": 1,\n  \"updated_at\": \"2025-01-20T12:00:00Z\",\n  \"trades\": [\n "
                                 "   {\n      \"trade_id\": \"b\""));
    EXPECT_TRUE(first.contains(R"("company_name": "Caf\u00e9 \u20ac Corp \ud83d\ude80")"));
    EXPECT_TRUE(first.contains(R"("stock_entry_price": 1e-07,)"));
    EXPECT_TRUE(first.contains(R"("stock_exit_price": 1e+16,)"));
    EXPECT_TRUE(first.contains(R"("stock_quantity": 100.0,)"));
    EXPECT_TRUE(first.contains(R"("ratio": NaN,)"));
    EXPECT_FALSE(first.endsWith("\n"));

    const std::vector<TradeRecord> loaded = s.load_trades();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].trade_id, QStringLiteral("a"));  // newest first
    EXPECT_EQ(read_bytes(path), first);                  // a read that settles nothing writes nothing
    s.save_trades({loaded[1], loaded[0]});
    EXPECT_EQ(read_bytes(path), first);
}

// Members of the document beside "version", "updated_at" and "trades" (a later version's, another
// tool's) follow the trades in every write, in their order; a file in the store's layout keeps
// their text byte for byte.
TEST_F(TradeStoreTest, TheDocumentsOtherMembersFollowTheTradesThroughEveryWrite)
{
    const QByteArray extras = ",\n  \"x_top\": {\n    \"kept\": [\n      1.50,\n      \"caf\\u00e9\"\n    ],\n"
                              "    \"empty\": {}\n  },\n  \"x_schema\": \"v2\"";
    const auto with_extras = [&](QByteArray plain) { return plain.insert(plain.size() - 2, extras); };
    // A settlement's journal entry gets an identifier of its own in each file.
    const auto without_entry_ids = [](const QByteArray& text) {
        static const QRegularExpression id(QStringLiteral("\"entry_id\": \"[0-9a-f]+\""));
        return QString::fromUtf8(text).replace(id, QStringLiteral("\"entry_id\": \"\"")).toStdString();
    };
    struct Case {
        const char* what;
        std::vector<TradeRecord> stored;
        std::function<void(TradeStore&)> write;
    };
    const Case cases[] = {
        {"an added trade",
         {stock("a", "2024-01-01T00:00:00Z")},
         [](TradeStore& s) {
             TradeRecord t = stock("b", "2024-02-01T00:00:00Z");
             s.upsert_trade(t);
         }},
        {"a trade added to an empty list",
         {},
         [](TradeStore& s) {
             TradeRecord t = stock("b", "2024-02-01T00:00:00Z");
             s.upsert_trade(t);
         }},
        {"writes one after another",
         {stock("a", "2024-01-01T00:00:00Z")},
         [](TradeStore& s) {
             s.save_trades(s.load_trades());
             TradeRecord t = s.load_trades()[0];
             t.notes = "edited";
             s.upsert_trade(t);
             s.save_trades({});
         }},
        {"a settlement written back",
         {expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17")},
         [](TradeStore& s) { ASSERT_EQ(s.load_trades()[0].status, "closed"); }},
        {"live snapshots stored by a refresh",
         {stock("a", "2024-01-01T00:00:00Z"), stock("b", "2024-02-01T00:00:00Z")},
         [](TradeStore& s) {
             std::vector<LiveSnapshotUpdate> updates;
             for (const auto& trade : s.load_shared_trades()) {
                 updates.push_back({trade, live_snapshot_as_stored(base::SharedJson(Json{{"spot_price", 3.5}}))});
             }
             ASSERT_EQ(s.store_live_snapshots(updates), 2);
         }},
    };
    const QString plain_path = dir.filePath(QStringLiteral("plain/trade_journal.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);  // the last case's members would be kept
        TradeStore s = store();
        TradeStore plain(plain_path, [this] { return now; });
        s.save_trades(c.stored);
        plain.save_trades(c.stored);
        write_file_checked(path, with_extras(read_bytes(path)));
        c.write(s);
        c.write(plain);
        EXPECT_FALSE(read_bytes(plain_path).contains("x_"));
        EXPECT_EQ(without_entry_ids(read_bytes(path)), without_entry_ids(with_extras(read_bytes(plain_path))));
    }

    // A file in another layout, its members in another order: they follow the trades in their
    // order, in the store's layout.
    write_file_checked(path, R"({"x_schema": "v2", "version": 1, "x_top": {"kept": [1.50, "caf\u00E9"], "empty": {}},
                                 "updated_at": "2024-01-01T00:00:00Z", "trades": []})");
    write_file_checked(plain_path, "{\"trades\": []}");
    TradeStore s = store();
    TradeStore plain(plain_path, [this] { return now; });
    for (TradeStore* each : {&s, &plain}) {
        TradeRecord t = stock("b", "2024-02-01T00:00:00Z");
        each->upsert_trade(t);
    }
    QByteArray expected = read_bytes(plain_path);
    expected.insert(expected.size() - 2, ",\n  \"x_schema\": \"v2\",\n  \"x_top\": {\n    \"kept\": [\n      1.5,\n"
                                         "      \"caf\\u00e9\"\n    ],\n    \"empty\": {}\n  }");
    EXPECT_EQ(read_bytes(path), expected);
}

TEST_F(TradeStoreTest, UnreadableJournalIsNeverReplaced)
{
    const QByteArray cases[] = {
        QByteArray("{\"version\": 1, \"trades\": [{\"trade_id\": \"x\"}"),  // cut short
        QByteArray("\xEF\xBB\xBF{\"version\": 1, \"trades\": []}"),         // byte-order mark
        QByteArray("[{\"trade_id\": \"x\"}]"),                              // not an object
        QByteArray("{\"trades\": 5}"),
        QByteArray("{\"trades\": {\"x\": {\"trade_id\": \"x\"}}}"),
        QByteArray("{\"trades\": [{\"trade_id\": \"x\"}], \"junk\": \xff}"),  // invalid UTF-8
    };
    for (const QByteArray& bytes : cases) {
        write_file_checked(path, bytes);
        TradeStore s = store();
        EXPECT_TRUE(s.load_trades().empty()) << bytes.toStdString();
        TradeRecord t = stock("new", "2024-01-01T00:00:00Z");
        try {
            s.upsert_trade(t);
            ADD_FAILURE() << "upsert_trade wrote over " << bytes.toStdString();
        } catch (const TradeStoreError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
        }
        EXPECT_THROW(s.save_trades({t}), TradeStoreError) << bytes.toStdString();
        EXPECT_FALSE(s.get_trade("x").has_value());
        EXPECT_EQ(read_bytes(path), bytes);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak")));
    }
}

TEST_F(TradeStoreTest, OneMalformedTradeIsSkippedAndKept)
{
    TradeStore s = store();
    s.save_trades({stock("good1", "2024-02-01T00:00:00Z"), stock("good2", "2024-01-01T00:00:00Z")});
    Json doc = base::parse_json_text(read_bytes(path).toStdString());
    // Its snapshots and payload (which a readable trade takes over as they are) stay with it.
    const Json bad = {{"trade_id", "bad"},
                      {"entry_snapshot", {{"spot_price", 101.5}, {"as_of", "2024-01-02"}}},
                      {"option_legs", 5},
                      {"live_snapshot", {{"spot_price", 99.0}}},
                      {"thesis_payload", {{"timeframe", "swing"}}}};
    doc["trades"].insert(doc["trades"].begin() + 1, bad);
    doc["trades"].push_back("not a trade");
    doc["trades"][0]["journal_entries"] =
        Json::array({{{"kind", "note"}, {"payload", 7}}, {{"kind", "note"}, {"note", "kept"}}});
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    const auto loaded = s.load_trades();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].trade_id, QStringLiteral("good1"));
    ASSERT_EQ(loaded[0].journal_entries.size(), 1u);  // the unreadable entry alone is left out
    EXPECT_EQ(loaded[0].journal_entries[0].note, QStringLiteral("kept"));
    EXPECT_EQ(loaded[1].trade_id, QStringLiteral("good2"));

    // The store's own rewrite keeps the trade it could not read.
    TradeRecord t = stock("new", "2024-03-01T00:00:00Z");
    s.upsert_trade(t);
    const Json after = base::parse_json_text(read_bytes(path).toStdString());
    ASSERT_EQ(after["trades"].size(), 4u);
    EXPECT_EQ(after["trades"][3], bad);
    EXPECT_EQ(s.load_trades().size(), 3u);

    // So does a refresh's write of live snapshots.
    const auto lent = s.load_shared_trades();
    ASSERT_EQ(s.store_live_snapshots({{lent[0], base::SharedJson(Json{{"spot_price", 7.0}})}}), 1);
    const Json refreshed = base::parse_json_text(read_bytes(path).toStdString());
    ASSERT_EQ(refreshed["trades"].size(), 4u);
    EXPECT_EQ(refreshed["trades"][0]["live_snapshot"]["spot_price"], 7.0);
    EXPECT_EQ(refreshed["trades"][3], bad);

    // So does a save of the whole list, even one that leaves trades out.
    s.save_trades({t});
    const Json saved = base::parse_json_text(read_bytes(path).toStdString());
    ASSERT_EQ(saved["trades"].size(), 2u);
    EXPECT_EQ(saved["trades"][0]["trade_id"], "new");
    EXPECT_EQ(saved["trades"][1], bad);
}

TEST_F(TradeStoreTest, UnreadableJournalEntryIsKeptByEveryWrite)
{
    TradeStore s = store();
    s.save_trades({stock("host", "2024-02-01T00:00:00Z"), stock("other", "2024-01-01T00:00:00Z")});
    Json doc = base::parse_json_text(read_bytes(path).toStdString());
    const Json bad_entry = {{"entry_id", "e-bad"}, {"kind", "note"}, {"payload", "not a mapping"}};
    const Json good_entry = {{"entry_id", "e-good"}, {"created_at", "2024-02-02T00:00:00Z"},
                             {"kind", "note"},       {"title", ""},
                             {"note", "kept"},       {"payload", Json::object()}};
    doc["trades"][0]["journal_entries"] = Json::array({bad_entry, good_entry});
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    auto stored_entries = [&] {
        const Json now_doc = base::parse_json_text(read_bytes(path).toStdString());
        for (const Json& t : now_doc["trades"]) {
            if (t["trade_id"] == "host") {
                return t["journal_entries"];
            }
        }
        return Json();
    };

    // Shown without the entry it cannot read...
    const auto loaded = s.load_trades();
    ASSERT_EQ(loaded[0].journal_entries.size(), 1u);

    // ...but no write loses it: storing another trade, the trade itself, or the whole list.
    TradeRecord other = loaded[1];
    other.notes = "touched";
    s.upsert_trade(other);
    EXPECT_EQ(stored_entries(), Json::array({bad_entry, good_entry}));

    TradeRecord host = s.get_trade("host").value();
    host.journal_entries[0].note = "edited";
    s.upsert_trade(host);
    Json edited = good_entry;
    edited["note"] = "edited";
    EXPECT_EQ(stored_entries(), Json::array({bad_entry, edited}));

    s.save_trades(s.load_trades());
    EXPECT_EQ(stored_entries(), Json::array({bad_entry, edited}));
}

TEST_F(TradeStoreTest, UnreadableEntryIsKeptForTradesWithoutOrWithRepeatedIds)
{
    const Json bad_entry = {{"entry_id", "e-bad"}, {"kind", "note"}, {"payload", 5}};
    Json no_id = stock("x", "2024-03-01T00:00:00Z").to_dict();
    no_id.erase("trade_id");
    no_id["journal_entries"] = Json::array({bad_entry});
    Json first = stock("twin", "2024-02-01T00:00:00Z").to_dict();
    Json second = first;
    first["journal_entries"] = Json::array({bad_entry});
    second["journal_entries"] = Json::array({bad_entry, bad_entry});
    Json doc = {
        {"version", 1}, {"updated_at", "2024-01-01T00:00:00Z"}, {"trades", Json::array({no_id, first, second})}};
    write_file_checked(path, QByteArray::fromStdString(base::dump_json_file_text(doc)));

    TradeStore s = store();
    s.save_trades(s.load_trades());
    const Json written = base::parse_json_text(read_bytes(path).toStdString());
    ASSERT_EQ(written["trades"].size(), 3u);
    size_t kept = 0;
    for (const Json& t : written["trades"]) {
        kept += t["journal_entries"].size();
        for (const Json& e : t["journal_entries"]) {
            EXPECT_EQ(e, bad_entry);
        }
    }
    EXPECT_EQ(kept, 4u);
}

TEST_F(TradeStoreTest, UpsertReplacesInPlaceOrAppends)
{
    TradeStore s = store();
    TradeRecord a = stock("a", "2024-01-01T00:00:00Z");
    TradeRecord b = stock("b", "2024-01-01T00:00:00Z");
    TradeRecord c = stock("c", "2024-05-01T00:00:00Z");
    s.save_trades({a, b, c});

    TradeRecord fresh = stock("d", "2024-01-01T00:00:00Z");
    fresh.updated_at = "2023-06-06T06:06:06Z";
    s.upsert_trade(fresh);
    std::vector<TradeRecord> all = s.load_trades();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].trade_id, "c");
    EXPECT_EQ(all[1].trade_id, "a");
    EXPECT_EQ(all[2].trade_id, "b");
    EXPECT_EQ(all[3].trade_id, "d");                                       // after equal keys
    EXPECT_EQ(all[3].updated_at, QStringLiteral("2023-06-06T06:06:06Z"));  // appended as it is

    now = now.addSecs(60);
    TradeRecord edited = all[1];
    edited.notes = "edited";
    s.upsert_trade(edited);
    EXPECT_EQ(edited.updated_at, QStringLiteral("2025-01-20T12:01:00Z"));
    all = s.load_trades();
    EXPECT_EQ(all[1].trade_id, "a");  // keeps its place among equal keys
    EXPECT_EQ(all[1].notes, QStringLiteral("edited"));
    EXPECT_EQ(all[1].updated_at, QStringLiteral("2025-01-20T12:01:00Z"));

    EXPECT_EQ(s.get_trade("  c ")->trade_id, QStringLiteral("c"));
    EXPECT_FALSE(s.get_trade("   ").has_value());
    EXPECT_FALSE(s.get_trade("zz").has_value());
}

TEST_F(TradeStoreTest, RecordsHandedOutAndTheRememberedJournalNeverChangeEachOther)
{
    TradeStore s = store();
    TradeRecord a = stock("a", "2024-01-01T00:00:00Z");
    a.live_snapshot = {{"spot_price", 10.0}};
    a.journal_entries = {trade::JournalEntryRecord{}};
    a.journal_entries[0].payload = {{"quick_entries", Json::array({"Plan"})}};
    s.save_trades({a});

    std::vector<TradeRecord> first = s.load_trades();
    ASSERT_EQ(first.size(), 1u);
    const std::vector<TradeRecord> kept = first;
    // Changing what a read handed out changes neither the journal nor another read's records.
    first[0].live_snapshot["spot_price"] = 99.0;
    first[0].entry_snapshot["extra"] = true;
    first[0].thesis_payload = {{"timeframe", "day"}};
    first[0].journal_entries[0].payload["quick_entries"].push_back("Changed");
    const std::vector<TradeRecord> second = s.load_trades();
    EXPECT_EQ(second, kept);
    EXPECT_EQ(second[0].live_snapshot["spot_price"], 10.0);
    EXPECT_FALSE(second[0].entry_snapshot.contains("extra"));
    EXPECT_EQ(second[0].journal_entries[0].payload["quick_entries"].size(), 1u);

    // A later write through the store leaves the records handed out before it as they were.
    TradeRecord edited = second[0];
    edited.live_snapshot["spot_price"] = 12.0;
    s.upsert_trade(edited);
    EXPECT_EQ(second, kept);
    EXPECT_EQ(second[0].live_snapshot["spot_price"], 10.0);
    EXPECT_EQ(s.load_trades()[0].live_snapshot["spot_price"], 12.0);
    JournalCache::instance().clear();
    EXPECT_EQ(s.load_trades()[0].live_snapshot["spot_price"], 12.0);
}

// The read-only read lends the kept records: the same trades, settled and newest first, as
// load_trades hands out as copies, shared with the remembered journal until a write replaces it.
TEST_F(TradeStoreTest, SharedReadLendsTheKeptRecordsSettledAndNewestFirst)
{
    TradeStore s = store();
    s.save_trades({stock("old", "2024-01-01T00:00:00Z"), expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17"),
                   stock("new", "2024-06-01T00:00:00Z", "MSFT")});

    const auto lent = s.load_shared_trades();
    const std::vector<TradeRecord> copies = s.load_trades();
    ASSERT_EQ(lent.size(), 3u);
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < lent.size(); ++i) {
        EXPECT_EQ(*lent[i], copies[i]) << i;
    }
    EXPECT_EQ(lent[0]->trade_id, "opt");
    EXPECT_EQ(lent[0]->status, QStringLiteral("closed"));  // settled by the first read
    EXPECT_EQ(s.load_shared_trades()[1], lent[1]);         // the same record, not a copy

    TradeRecord edited = copies[1];
    edited.notes = "edited";
    s.upsert_trade(edited);
    EXPECT_TRUE(lent[1]->notes.isEmpty());  // lent before the write: left as it was
    EXPECT_EQ(s.load_shared_trades()[1]->notes, "edited");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the journal should be
    EXPECT_TRUE(s.load_shared_trades().empty());
}

TEST_F(TradeStoreTest, LoadSettlesOnceAndASecondRunChangesNothing)
{
    TradeStore s = store();
    TradeRecord option = expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17");
    TradeRecord later = expiring_option("later", "2025-01-03T00:00:00Z", "2025-01-24");
    s.save_trades({option, later});

    const auto loaded = s.load_trades();
    ASSERT_EQ(loaded.size(), 2u);
    const TradeRecord& settled = loaded[1];
    EXPECT_EQ(settled.trade_id, "opt");
    EXPECT_EQ(settled.status, QStringLiteral("closed"));
    EXPECT_EQ(settled.closed_at, QStringLiteral("2025-01-17T21:30:00Z"));
    EXPECT_TRUE(loaded[0].option_legs[0].is_open());
    const QByteArray written = read_bytes(path);
    EXPECT_TRUE(written.contains("Trade settled with profit. Realized P/L +65.00."));

    // Same day, another load: nothing to settle, nothing written.
    now = now.addSecs(3600);
    EXPECT_EQ(s.load_trades().size(), 2u);
    EXPECT_EQ(read_bytes(path), written);

    // A week later the other trade settles; the first is left as it was.
    now = QDateTime(QDate(2025, 1, 24), QTime(21, 30), Qt::UTC);
    const auto again = s.load_trades();
    EXPECT_EQ(again[0].status, QStringLiteral("closed"));
    EXPECT_EQ(again[0].closed_at, QStringLiteral("2025-01-24T21:30:00Z"));
    EXPECT_EQ(again[1], settled);
}

TEST_F(TradeStoreTest, UpsertSettlesTheGivenTradeAndTheStoredOnes)
{
    TradeStore s = store();
    s.save_trades({expiring_option("stored", "2025-01-02T00:00:00Z", "2025-01-17")});
    TradeRecord mine = expiring_option("mine", "2025-01-05T00:00:00Z", "2025-01-17");
    s.upsert_trade(mine);
    EXPECT_EQ(mine.status, QStringLiteral("closed"));
    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
    ASSERT_EQ(doc["trades"].size(), 2u);
    EXPECT_EQ(doc["trades"][0]["trade_id"], "mine");
    EXPECT_EQ(doc["trades"][0]["status"], "closed");
    EXPECT_EQ(doc["trades"][1]["status"], "closed");
    EXPECT_EQ(doc["trades"][1]["journal_entries"].size(), 1u);
}

TEST_F(TradeStoreTest, NewestFirstByOpenedThenCreatedAsText)
{
    TradeStore s = store();
    s.save_trades({stock("day", "2024-05-01"), stock("full", "2024-05-01T09:00:00Z")});
    // Sorted as held in memory: an empty opening time sorts by the creation time, and a plain
    // date sorts after a full time stamp of the same day (text order).
    TradeRecord by_created = stock("created", "");
    by_created.created_at = "2024-05-01T08:00:00Z";
    s.upsert_trade(by_created);
    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
    std::vector<std::string> ids;
    for (const Json& t : doc["trades"]) {
        ids.push_back(t["trade_id"].get<std::string>());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"full", "created", "day"}));
}

TEST_F(TradeStoreTest, AFileInAnotherOrderIsReadNewestFirstWithTiesInTheFileOrder)
{
    // Written as given: oldest first, with three trades of one opening time apart in the list.
    const std::vector<TradeRecord> written = {
        stock("old", "2024-01-01T00:00:00Z"), stock("tie1", "2024-02-01T00:00:00Z"),
        stock("mid", "2024-03-01T00:00:00Z"), stock("tie2", "2024-02-01T00:00:00Z"),
        stock("new", "2024-04-01T00:00:00Z"), stock("tie3", "2024-02-01T00:00:00Z")};
    const QStringList expected = {"new", "mid", "tie1", "tie2", "tie3", "old"};
    store().save_trades(written);
    const QByteArray ours = read_bytes(path);
    // The same list in another layout, which is read the whole way.
    const QByteArray foreign =
        QByteArray::fromStdString(base::dump_json_canonical(base::parse_json_text(ours.toStdString())));
    for (const QByteArray& bytes : {ours, foreign}) {
        write_file_checked(path, bytes);
        JournalCache::instance().clear();
        QStringList ids;
        for (const TradeRecord& t : store().load_trades()) {
            ids << t.trade_id;
        }
        EXPECT_EQ(ids, expected) << (bytes == ours ? "our layout" : "another layout");
    }
}

TEST_F(TradeStoreTest, FailedCreationIsLoggedNotThrown)
{
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    write_file_checked(blocker, "a file, not a folder");
    TradeStore s(blocker + QStringLiteral("/trade_journal.json"), [this] { return now; });
    EXPECT_FALSE(QFileInfo::exists(s.path()));
    EXPECT_FALSE(s.ensure_store_exists());
    TradeRecord t = stock("x", "2024-01-01T00:00:00Z");
    EXPECT_THROW(s.upsert_trade(t), TradeStoreError);
    EXPECT_EQ(read_bytes(blocker), QByteArray("a file, not a folder"));
}

TEST_F(TradeStoreTest, MissingFileIsAnEmptyJournalForWrites)
{
    TradeStore s = store();
    QFile::remove(path);
    EXPECT_TRUE(s.load_trades().empty());
    EXPECT_FALSE(QFileInfo::exists(path));
    TradeRecord t = stock("solo", "2024-01-01T00:00:00Z");
    s.upsert_trade(t);
    EXPECT_EQ(s.load_trades().size(), 1u);
}

TEST_F(TradeStoreTest, FailedSettlementWriteBackStillReturnsTheTradesRead)
{
    TradeStore s = store();
    std::vector<TradeRecord> stored;
    for (int i = 0; i < 29; ++i) {
        stored.push_back(stock(qPrintable(QStringLiteral("s%1").arg(i)), "2024-01-01T00:00:00Z"));
    }
    stored.push_back(expiring_option("expired", "2025-01-02T00:00:00Z", "2025-01-17"));
    s.save_trades(stored);
    const QByteArray before = read_bytes(path);

    std::vector<TradeRecord> loaded;
    {
        // Room for a small journal only: the settled write-back cannot be stored.
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        loaded = s.load_trades();
    }
    ASSERT_EQ(loaded.size(), 30u);
    const auto settled =
        std::find_if(loaded.begin(), loaded.end(), [](const TradeRecord& t) { return t.trade_id == "expired"; });
    ASSERT_NE(settled, loaded.end());
    EXPECT_EQ(settled->status, QStringLiteral("closed"));  // settled in memory
    EXPECT_EQ(read_bytes(path), before);                   // the file is left as it was
}

TEST_F(TradeStoreTest, MergeAfterFailedWriteBackKeepsEveryStoredTrade)
{
    TradeStore s = store();
    std::vector<TradeRecord> stored;
    for (int i = 0; i < 29; ++i) {
        stored.push_back(stock(qPrintable(QStringLiteral("s%1").arg(i)), "2024-01-01T00:00:00Z"));
    }
    stored.push_back(expiring_option("expired", "2025-01-02T00:00:00Z", "2025-01-17"));
    s.save_trades(stored);
    const QByteArray before = read_bytes(path);

    {
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        const MergeResult merged = merge_trades(s.read_trades(), {stock("imported", "2024-06-01T00:00:00Z")});
        EXPECT_EQ(merged.total, 31);
        // The whole journal no longer fits: the save fails and the file keeps all 30 trades.
        EXPECT_THROW(s.save_trades(merged.trades), TradeStoreError);
    }
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(s.load_trades().size(), 30u);
}

TEST_F(TradeStoreTest, ReadForAWholeJournalRewriteThrowsOnAFailedRead)
{
    write_file_checked(path, "{\"trades\": 5}");
    TradeStore s = store();
    EXPECT_THROW(s.read_trades(), TradeStoreError);
    write_file_checked(path, "[1, 2]");
    EXPECT_THROW(s.read_trades(), TradeStoreError);
    QFile::remove(path);
    EXPECT_TRUE(s.read_trades().empty());  // a missing journal holds no trades
}

TEST_F(TradeStoreTest, UnchangedJournalWithAnUnsettleableLegAsksTheQuoteServiceOnce)
{
    TradeStore s = store();
    TradeRecord stuck = expiring_option("stuck", "2025-01-02T00:00:00Z", "2025-01-17");
    stuck.symbol = "NOHIST";  // no history, no quote: it cannot be settled
    s.save_trades({stuck, stock("plain", "2024-01-01T00:00:00Z")});
    fake->clear_calls();

    ASSERT_EQ(s.load_trades().size(), 2u);
    EXPECT_GT(fake->calls().size(), 0u);
    fake->clear_calls();
    now = now.addSecs(60);
    const auto again = s.load_trades();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[0].option_legs[0].is_open());
    EXPECT_EQ(fake->calls().size(), 0u);
    // Another store over the same file shares what was learnt.
    TradeStore other(path, [this] { return now; });
    const auto by_other = other.load_trades();
    ASSERT_EQ(by_other.size(), 2u);
    EXPECT_EQ(by_other[0], again[0]);
    EXPECT_EQ(fake->calls().size(), 0u);
}

TEST_F(TradeStoreTest, JournalChangedBehindTheStoresBackIsReadAgain)
{
    TradeStore s = store();
    s.save_trades({stock("aaaa", "2024-01-01T00:00:00Z")});
    const QDateTime old_time = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(s.load_trades()[0].trade_id, "aaaa");  // read and remembered at the old time stamp

    // Same size, same file, new content, a later (but not recent) modification time.
    QByteArray bytes = read_bytes(path);
    bytes.replace("\"aaaa\"", "\"bbbb\"");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old_time.addSecs(60), QFileDevice::FileModificationTime));
    }
    const auto loaded = s.load_trades();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].trade_id, "bbbb");
}

// Another program rewrites the file in place at its size and puts its modification time back
// (touch -r); the change time, which no program can set, still tells the store.
TEST_F(TradeStoreTest, AChangeWhoseModificationTimeWasPutBackIsReadAndKept)
{
    TradeStore s = store();
    s.save_trades({stock("aaaa", "2024-01-01T00:00:00Z")});
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(s.load_trades()[0].symbol, "AAPL");  // read and remembered at the old time stamp
    const auto rewrite_keeping_mtime = [&](const char* from, const char* to) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QByteArray bytes = read_bytes(path);
        ASSERT_TRUE(bytes.contains(from));
        bytes.replace(from, to);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };

    rewrite_keeping_mtime("\"symbol\": \"AAPL\"", "\"symbol\": \"MSFT\"");
    EXPECT_EQ(s.load_trades()[0].symbol, "MSFT");

    rewrite_keeping_mtime("\"symbol\": \"MSFT\"", "\"symbol\": \"NVDA\"");
    TradeRecord added = stock("bbbb", "2024-02-01T00:00:00Z", "AMZN");
    s.upsert_trade(added);
    const std::optional<TradeRecord> other = TradeStore(path).get_trade("aaaa");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->symbol, "NVDA");
    EXPECT_EQ(s.load_trades().size(), 2u);
}

TEST_F(TradeStoreTest, JournalRewrittenWithinTheSameTimeStampIsReadAgain)
{
    TradeStore s = store();
    s.save_trades({stock("aaaa", "2024-01-01T00:00:00Z")});
    ASSERT_EQ(s.load_trades()[0].trade_id, "aaaa");
    const QDateTime stamp = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    QByteArray bytes = read_bytes(path);
    bytes.replace("\"aaaa\"", "\"cccc\"");
    rewrite_in_place(path, bytes, stamp);  // a coarse clock
    EXPECT_EQ(s.load_trades()[0].trade_id, "cccc");
}

// A journal written a moment ago is checked against its content on every read: an unchanged one
// of several megabytes (hashed in parts side by side) is still the remembered one, the same one
// with one byte changed deep inside, at the same size and time stamp, is read again.
TEST_F(TradeStoreTest, RecentLargeJournalIsRememberedUntilOneByteChanges)
{
    TradeStore s = store();
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 4000; ++i) {
        TradeRecord t = stock(QStringLiteral("id%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1().constData(),
                              "2024-01-01T00:00:00Z");
        t.notes = QStringLiteral("A note long enough to make the journal several megabytes in all. ").repeated(4);
        trades.push_back(t);
    }
    s.save_trades(trades);
    ASSERT_GT(QFileInfo(path).size(), 2 * 1024 * 1024);
    const auto first = s.load_shared_trades();
    ASSERT_EQ(first.size(), trades.size());
    EXPECT_EQ(s.load_shared_trades()[2000], first[2000]);  // remembered, not read again

    const QDateTime stamp = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    QByteArray bytes = read_bytes(path);
    const qsizetype at = bytes.indexOf("\"id03000\"");
    ASSERT_GT(at, 0);
    bytes[at + 4] = '9';                   // "id09000"
    rewrite_in_place(path, bytes, stamp);  // a coarse clock
    const auto again = s.load_shared_trades();
    ASSERT_EQ(again.size(), trades.size());
    EXPECT_NE(again[2000], first[2000]);
    const bool changed_read =
        std::any_of(again.begin(), again.end(), [](const auto& t) { return t->trade_id == "id09000"; });
    EXPECT_TRUE(changed_read);
}

TEST_F(TradeStoreTest, RememberedJournalReadsAsAFreshParseWould)
{
    TradeStore s = store();
    TradeRecord untidy = stock("u1", "2024-04-01T00:00:00Z", " msft ");
    untidy.status = " Open ";
    untidy.entry_snapshot = {{"last_close", 100.0}};  // no NaN, which equals nothing
    TradeRecord expired = expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17");
    s.upsert_trade(untidy);
    s.upsert_trade(expired);
    const auto remembered = s.load_trades();
    JournalCache::instance().clear();
    const auto fresh = s.load_trades();
    EXPECT_EQ(remembered, fresh);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[1].trade_id, "u1");
    EXPECT_EQ(fresh[1].symbol, "MSFT");
    EXPECT_EQ(fresh[1].status, "active");
    // Writing the remembered list back gives the same bytes as writing the freshly read one.
    s.save_trades(remembered);
    const QByteArray first = read_bytes(path);
    JournalCache::instance().clear();
    s.save_trades(fresh);
    EXPECT_EQ(read_bytes(path), first);
}

// A journal long enough to be handed out in parts copied side by side: every record in its place,
// the settled one among them, each equal to the record the shared read lends and to what was
// stored, and none a blank placeholder.
TEST_F(TradeStoreTest, LargeJournalReadHandsOutEveryTradeInItsPlace)
{
    TradeStore s = store();
    std::vector<TradeRecord> saved;
    const int count = 9001;
    const int settled = 4500;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(i);
        const QByteArray opened = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                                      .addSecs(static_cast<qint64>(count - i) * 60)
                                      .toString(Qt::ISODate)
                                      .toLatin1();
        saved.push_back(i == settled ? expiring_option(id.constData(), opened.constData(), "2025-01-17")
                                     : stock(id.constData(), opened.constData()));
        saved.back().notes = QStringLiteral("note %1").arg(i);
        saved.back().journal_entries = {trade::JournalEntryRecord{}};
        saved.back().journal_entries[0].entry_id = QStringLiteral("e%1").arg(i);
    }
    s.save_trades(saved);
    JournalCache::instance().clear();

    const std::vector<TradeRecord> copies = s.load_trades();
    const auto lent = s.load_shared_trades();
    ASSERT_EQ(copies.size(), saved.size());
    ASSERT_EQ(lent.size(), saved.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        ASSERT_EQ(copies[i], *lent[i]) << i;
        ASSERT_EQ(copies[i].trade_id, saved[i].trade_id) << i;
        ASSERT_EQ(copies[i].notes, saved[i].notes) << i;
        ASSERT_EQ(copies[i].journal_entries.at(0), saved[i].journal_entries[0]) << i;  // settling adds one
    }
    EXPECT_EQ(copies[settled].status, QStringLiteral("closed"));
    EXPECT_TRUE(copies[settled].option_legs.at(0).exit_price.has_value());
    // The copies are the caller's own.
    std::vector<TradeRecord> mine = copies;
    mine[count - 1].journal_entries[0].note = QStringLiteral("changed");
    EXPECT_TRUE(lent[count - 1]->journal_entries[0].note.isEmpty());
}

// A settlement searches its prices without the write lock and writes back over the file as it is
// then: what was written while it searched is kept, and what it settled lands only on trades that
// nobody changed meanwhile; a journal removed or damaged meanwhile is left as it is.
TEST_F(TradeStoreTest, WritesMadeWhileSettlementSearchesAreKeptByItsWriteBack)
{
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::string expected;  // the file after the settlement and any read it asked for
    };
    const Case cases[] = {
        {"a dialog saves a new trade",
         [this] {
             TradeRecord added = stock("new", "2025-01-10T00:00:00Z");
             windows_store().upsert_trade(added);
         },
         "new/active/ opt/closed/ plain/active/"},
        {"a dialog edits the trade being settled (settled again from the edit)",
         [this] {
             TradeRecord edited = *windows_store().get_trade("opt");
             edited.notes = "edited";
             windows_store().upsert_trade(edited);
         },
         "opt/closed/edited plain/active/"},
        {"the trade being settled is deleted",
         [this] { store().save_trades({stock("plain", "2024-01-01T00:00:00Z")}); }, "plain/active/"},
        {"the journal is removed", [this] { QFile::remove(path); }, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        store().save_trades(
            {expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17"), stock("plain", "2024-01-01T00:00:00Z")});
        test_support::SearchGate gate(*fake, aapl_history());
        std::thread settling([this] { store().load_trades(); });
        ASSERT_TRUE(gate.wait_until_reached());
        c.meanwhile();
        gate.open();
        settling.join();
        wait_for_background_reads();
        EXPECT_EQ(stored_summary(path), c.expected);
    }

    // A journal damaged meanwhile is not written over.
    store().save_trades({expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17")});
    test_support::SearchGate gate(*fake, aapl_history());
    std::thread settling([this] { store().load_trades(); });
    ASSERT_TRUE(gate.wait_until_reached());
    write_file_checked(path, "{\"trades\": [");
    gate.open();
    settling.join();
    EXPECT_EQ(read_bytes(path), QByteArray("{\"trades\": ["));
}

// A dialog's save that comes while a background writer holds the journal waits for that write,
// then writes over what it wrote: neither loses the other's trades, whichever writer it is.
TEST_F(TradeStoreTest, ASaveDuringABackgroundWriteWaitsForItAndKeepsIt)
{
    struct Case {
        const char* writer;
        // Made before the writer holds the journal; gives what starts it, on a thread of its own.
        std::function<std::function<void()>()> prepare;
        double plain_spot;  // the live snapshot the writer leaves on "plain" (0: none)
    };
    const Case cases[] = {
        {"a settlement's write-back", [this] { return std::function<void()>([this] { store().load_trades(); }); }, 0.0},
        {"the program's first read in the background",
         [this] { return std::function<void()>([this] { JournalLoader::instance().start(windows_store()); }); }, 0.0},
        {"a refresh storing its live snapshots",
         [this] {
             std::vector<LiveSnapshotUpdate> updates;
             for (const auto& trade : store().load_shared_trades()) {  // settled here, before the hold
                 updates.push_back({trade, live_snapshot_as_stored(base::SharedJson(Json{{"spot_price", 42.0}}))});
             }
             return std::function<void()>([this, updates] { EXPECT_EQ(store().store_live_snapshots(updates), 2); });
         },
         42.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        QFile::remove(path);
        JournalCache::instance().clear();
        store().save_trades(
            {expiring_option("opt", "2025-01-02T00:00:00Z", "2025-01-17"), stock("plain", "2024-01-01T00:00:00Z")});
        const std::function<void()> start = c.prepare();
        std::mutex mutex;
        std::condition_variable changed;
        bool writing = false;
        bool release = false;
        // The background writer holds the lock until released.
        JournalWriteLock::set_taken_hook([&](const QString&) {
            std::unique_lock<std::mutex> lock(mutex);
            if (QThread::currentThread() == qApp->thread() || release) {
                return;
            }
            writing = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
        std::thread background(start);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return writing; }));
        }
        std::future<void> save = std::async(std::launch::async, [this] {
            TradeRecord added = stock("new", "2025-01-10T00:00:00Z");
            windows_store().upsert_trade(added);
        });
        EXPECT_EQ(save.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);  // it waits its turn
        {
            const std::lock_guard<std::mutex> lock(mutex);
            release = true;
            changed.notify_all();
        }
        background.join();
        save.get();
        wait_for_background_reads();
        JournalWriteLock::set_taken_hook({});
        EXPECT_EQ(stored_summary(path), "new/active/ opt/closed/ plain/active/");
        const Json doc = base::parse_json_text(read_bytes(path).toStdString());
        EXPECT_EQ(doc["trades"][1]["journal_entries"].size(), 1u);  // settled once
        EXPECT_EQ(doc["trades"][2]["live_snapshot"].value("spot_price", 0.0), c.plain_spot);
    }
}

// A rewrite of the whole journal from a list read earlier keeps what others wrote since: a trade
// the list holds as read is written as stored now (or left out when deleted since), a trade added
// since keeps its newest-first place, and what the list changed is written as the list has it.
TEST_F(TradeStoreTest, ARewriteFromAnEarlierReadKeepsWhatWasWrittenSince)
{
    TradeStore s = store();
    s.save_trades({stock("a", "2024-04-01T00:00:00Z"), stock("b", "2024-03-01T00:00:00Z"),
                   stock("c", "2024-02-01T00:00:00Z"), stock("d", "2024-01-01T00:00:00Z")});
    JournalRevision revision;
    std::vector<TradeRecord> list = s.read_trades(&revision);

    // Another writer meanwhile: edits a and b, deletes c, adds e.
    TradeStore other(path, [this] { return now; });
    for (const char* id : {"a", "b"}) {
        TradeRecord t = *other.get_trade(id);
        t.notes = "theirs";
        other.upsert_trade(t);
    }
    other.save_trades({*other.get_trade("a"), *other.get_trade("b"), *other.get_trade("d")});
    TradeRecord added = stock("e", "2024-02-15T00:00:00Z");
    other.upsert_trade(added);

    // The list changes b and d and adds f; a and c it holds as read.
    list[1].notes = "mine";
    list[3].notes = "mine";
    list.push_back(stock("f", "2023-12-01T00:00:00Z"));
    s.save_trades(list, &revision);
    EXPECT_EQ(stored_summary(path), "a/active/theirs b/active/mine e/active/ d/active/mine f/active/");

    // Given the revision of the journal as it is, the list is written as given.
    list = s.read_trades(&revision);
    std::reverse(list.begin(), list.end());
    s.save_trades(list, &revision);
    EXPECT_EQ(stored_summary(path), "f/active/ d/active/mine e/active/ b/active/mine a/active/theirs");
}

// Live snapshots stored onto the trades they were taken from give the file a whole write of the
// same records gives, byte for byte, whether the stored trades keep their text around the new
// values (the store's layout, a second time over such a trade) or are written the whole way (a
// file in another layout), and whether each snapshot is its own text or a refresh's pool holds
// the part before the trade's marks once; a trade changed or deleted meanwhile keeps what it has.
TEST_F(TradeStoreTest, StoredLiveSnapshotsWriteWhatAWholeWriteOfTheRecordsWould)
{
    struct Case {
        const char* name;
        bool compact_file;  // the journal on disk in a layout of another program
        bool pooled;        // the snapshots held as a refresh holds them (LiveSnapshotTextPool)
    };
    for (const Case& c :
         {Case{"store layout", false, false}, Case{"other layout", true, false},
          Case{"store layout, pooled snapshots", false, true}, Case{"other layout, pooled snapshots", true, true}}) {
        SCOPED_TRACE(c.name);
        JournalCache::instance().clear();
        QFile::remove(path);
        TradeStore s = store();
        TradeRecord option = expiring_option("o", "2024-05-01T00:00:00Z", "2026-01-16");
        option.live_snapshot = {{"spot_price", 1.0}};
        std::vector<TradeRecord> trades = {stock("a", "2024-06-01T00:00:00Z"), option,
                                           stock("c", "2024-04-01T00:00:00Z", "MSFT"),
                                           stock("d", "2024-03-01T00:00:00Z", "IBM")};
        for (TradeRecord& t : trades) {
            t.entry_snapshot = {{"last_close", 100.0}};  // no NaN: a trade read again is compared by value
        }
        s.save_trades(trades);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const auto lent = s.load_shared_trades();
            ASSERT_EQ(lent.size(), round == 1 ? 4u : 3u);
            std::vector<LiveSnapshotUpdate> updates;
            LiveSnapshotTextPool pool;
            for (const auto& trade : lent) {
                const Json live = {{"spot_price", 100.5 + round},
                                   {"company_name", "Caf\u00e9 \u20ac \"Corp\""},
                                   {"option_marks", Json::array({1.25, nullptr})},
                                   {"nested", {{"as_of", "2025-01-20"}, {"empty", Json::object()}}}};
                const base::SharedJson given(live);
                updates.push_back({trade, c.pooled ? pool.held(given) : live_snapshot_as_stored(given)});
            }
            if (c.pooled) {
                const auto first = updates.front().live_snapshot.file_text_parts(STORED_TRADE_DEPTH + 1);
                const auto last = updates.back().live_snapshot.file_text_parts(STORED_TRADE_DEPTH + 1);
                ASSERT_TRUE(first && last);
                ASSERT_FALSE(first->tail.empty());
                EXPECT_EQ(first->head.data(), last->head.data());  // one copy of the common part
            }
            if (round == 1) {
                // Meanwhile: a note on "c", "d" deleted.
                TradeRecord changed = *s.get_trade("c");
                changed.notes = "kept";
                s.upsert_trade(changed);
                std::vector<TradeRecord> rest;
                for (TradeRecord& t : s.read_trades()) {
                    if (t.trade_id != "d") {
                        rest.push_back(t);
                    }
                }
                s.save_trades(rest);
                if (c.compact_file) {
                    // Read again the whole way: no trade's text is known, and none is the record lent.
                    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
                    write_file_checked(path, QByteArray::fromStdString(doc.dump()));
                    JournalCache::instance().clear();
                }
            }
            now = now.addSecs(60);
            EXPECT_EQ(s.store_live_snapshots(updates), round == 1 ? 2 : 3);
            const QByteArray written = read_bytes(path);
            const std::vector<TradeRecord> records = s.read_trades();

            // A fresh read finds the values; a whole write of those records gives the same bytes.
            JournalCache::instance().clear();
            ASSERT_EQ(s.read_trades(), records);
            ASSERT_EQ(records.size(), 3u);
            for (const TradeRecord& t : records) {
                const bool updated = round == 2 || t.trade_id != "c";
                EXPECT_EQ(t.live_snapshot.value("spot_price", 0.0), updated ? 100.5 + round : 0.0)
                    << t.trade_id.toStdString();
                EXPECT_EQ(t.updated_at == trade::iso_timestamp(now), updated) << t.trade_id.toStdString();
            }
            EXPECT_EQ(records[2].notes, "kept");
            EXPECT_EQ(records[1].live_snapshot.at("company_name").get<std::string>(), "Caf\u00e9 \u20ac \"Corp\"");
            const QString other = dir.filePath(QStringLiteral("whole/trade_journal.json"));
            TradeStore(other, [this] { return now; }).save_trades(records);
            EXPECT_EQ(read_bytes(other), written);
        }
    }
}

// A refresh hands its copies over with the last references to the trades they were taken from:
// the write lets go of each replaced trade, so that a long journal is not held twice, and keeps
// lending the trades it did not change as they were. A journal someone else still reads is left
// whole, and both ways write the same bytes. A write that fails leaves the file as it was, and
// the next read finds every trade there.
TEST_F(TradeStoreTest, StoredLiveSnapshotsLetGoOfTheTradesTheyReplace)
{
    struct Case {
        const char* name;
        bool read_elsewhere;  // a revision of the journal is held meanwhile
        bool write_fails;     // the disk is full
    };
    QByteArray written[2];
    const QDateTime start = now;
    for (const Case& c : {Case{"nobody else reads the journal", false, false},
                          Case{"the journal read elsewhere", true, false}, Case{"the write fails", false, true}}) {
        SCOPED_TRACE(c.name);
        now = start;
        JournalCache::instance().clear();
        QFile::remove(path);
        TradeStore s = store();
        s.save_trades({stock("a", "2024-06-01T00:00:00Z"), stock("b", "2024-05-01T00:00:00Z", "MSFT"),
                       stock("c", "2024-04-01T00:00:00Z", "IBM")});
        const QByteArray before = read_bytes(path);
        JournalRevision revision;
        if (c.read_elsewhere) {
            s.read_trades(&revision);
        }
        std::vector<std::weak_ptr<const TradeRecord>> replaced;
        std::shared_ptr<const TradeRecord> kept;
        std::vector<LiveSnapshotUpdate> updates;
        for (auto& trade : s.load_shared_trades()) {
            if (trade->trade_id == "b") {
                kept = std::move(trade);
                continue;
            }
            replaced.push_back(trade);
            updates.push_back({std::move(trade), live_snapshot_as_stored(base::SharedJson(Json{{"spot_price", 7.5}}))});
        }
        now = now.addSecs(60);
        if (c.write_fails) {
            const ScopedFileSizeLimit limit(64);
            ASSERT_TRUE(limit.active());
            EXPECT_THROW(s.store_live_snapshots(std::move(updates)), TradeStoreError);
            EXPECT_EQ(read_bytes(path), before);
            const auto lent = s.load_shared_trades();
            ASSERT_EQ(lent.size(), 3u);
            for (const auto& trade : lent) {
                EXPECT_TRUE(trade->live_snapshot.empty()) << trade->trade_id.toStdString();
            }
            continue;
        }
        ASSERT_EQ(s.store_live_snapshots(std::move(updates)), 2);
        for (const auto& old : replaced) {
            EXPECT_EQ(old.expired(), !c.read_elsewhere);
        }
        const auto lent = s.load_shared_trades();
        ASSERT_EQ(lent.size(), 3u);
        EXPECT_EQ(lent[1], kept);
        EXPECT_EQ(lent[0]->live_snapshot.value("spot_price", 0.0), 7.5);
        EXPECT_EQ(lent[2]->live_snapshot.value("spot_price", 0.0), 7.5);
        EXPECT_TRUE(kept->live_snapshot.empty());
        if (c.read_elsewhere) {
            EXPECT_FALSE(s.is_current(revision));
        }
        written[c.read_elsewhere ? 1 : 0] = read_bytes(path);
        JournalCache::instance().clear();
        EXPECT_EQ(s.read_trades().size(), 3u);  // the file as written reads again
    }
    EXPECT_EQ(written[0], written[1]);
}

// A refresh's write holds each refreshed trade in a text with its new values, and moves every
// other trade's text off the file's bytes too: once it is through, nothing holds the bytes the
// journal was read from, though the window still holds the trades the refresh left alone (those
// stay the same records, their values as they were). The file written is what a whole write of
// the records gives. A journal read in one piece, and one read in stretches of large pages.
TEST_F(TradeStoreTest, ARefreshsWriteLetsGoOfTheBytesTheJournalWasReadFrom)
{
    for (const int count : {3, 4000}) {
        SCOPED_TRACE(count);
        JournalCache::instance().clear();
        QFile::remove(path);
        TradeStore s = store();
        std::vector<TradeRecord> trades;
        for (int i = 0; i < count; ++i) {
            TradeRecord t = i % 3 == 2 ? expiring_option("o", "2024-01-01T00:00:00Z", "2026-01-16")
                                       : stock("s", "2024-01-01T00:00:00Z");
            t.trade_id = QStringLiteral("t%1").arg(i);
            t.opened_at = trade::iso_timestamp(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-60 * i));
            t.status = i % 3 == 1 ? "closed" : "active";
            t.entry_snapshot = {{"last_close", 100.0 + i}, {"as_of", "2024-01-01"}};
            t.live_snapshot = {{"spot_price", 1.0 + i}};
            trade::JournalEntryRecord entry;
            entry.entry_id = QStringLiteral("e%1").arg(i);
            entry.payload = {{"note", std::string(600, 'n')}, {"trade", i}};  // too long to be shared
            t.journal_entries = {entry};
            trades.push_back(t);
        }
        s.save_trades(trades);
        JournalCache::instance().clear();
        std::vector<std::shared_ptr<const TradeRecord>> lent = s.load_shared_trades();
        ASSERT_EQ(lent.size(), trades.size());
        if (count > 3) {
            ASSERT_GT(QFileInfo(path).size(), 4 * 1024 * 1024);  // read in stretches
        }
        // What keeps the bytes read alive (each stretch of them, for a long journal), which the
        // trades' texts and their values held as text view into.
        std::vector<std::weak_ptr<const void>> read_from;
        {
            const auto snapshot = JournalCache::instance().find(path, *journal_file_identity(path));
            ASSERT_NE(snapshot, nullptr);
            for (const auto& stored : snapshot->trades) {
                ASSERT_TRUE(stored->has_text());
                read_from.push_back(stored->text_owner);
            }
        }
        // The window keeps the closed trades; the others go to the refresh.
        std::vector<std::shared_ptr<const TradeRecord>> kept;
        std::vector<LiveSnapshotUpdate> updates;
        for (auto& trade : lent) {
            if (trade->status == "closed") {
                kept.push_back(std::move(trade));
            } else {
                const Json live = {{"spot_price", 7.5}, {"option_marks", Json::array({1.25})}};
                updates.push_back({std::move(trade), live_snapshot_as_stored(base::SharedJson(live))});
            }
        }
        lent.clear();
        now = now.addSecs(60);
        ASSERT_EQ(s.store_live_snapshots(std::move(updates)), count - static_cast<int>(kept.size()));
        // The journal as stored now, every trade held: none keeps the bytes read alive.
        const auto stored = s.load_shared_trades();
        ASSERT_EQ(stored.size(), trades.size());
        EXPECT_TRUE(std::all_of(read_from.begin(), read_from.end(), [](const auto& held) { return held.expired(); }));
        for (const auto& trade : kept) {
            const int i = trade->trade_id.mid(1).toInt();
            EXPECT_EQ(stored[static_cast<size_t>(i)], trade);
            EXPECT_EQ(trade->entry_snapshot.at("last_close").get<double>(), 100.0 + i);
            EXPECT_EQ(trade->live_snapshot.at("spot_price").get<double>(), 1.0 + i);
            EXPECT_EQ(trade->journal_entries[0].payload.at("trade").get<int>(), i);
        }
        EXPECT_EQ(stored[0]->live_snapshot.at("spot_price").get<double>(), 7.5);
        const QByteArray written = read_bytes(path);
        const std::vector<TradeRecord> records = s.read_trades();
        const QString other = dir.filePath(QStringLiteral("whole/trade_journal.json"));
        QFile::remove(other);
        TradeStore(other, [this] { return now; }).save_trades(records);
        EXPECT_EQ(read_bytes(other), written);
    }
    JournalCache::instance().clear();
}

// A refresh's write on another thread merges over the saves the window makes meanwhile: no save
// is lost, and the refreshed trade that nobody changed gets its snapshot.
TEST_F(TradeStoreTest, LiveSnapshotsStoredOnAnotherThreadLoseNoSaveMadeMeanwhile)
{
    TradeStore s = store();
    s.save_trades({stock("a", "2024-06-01T00:00:00Z"), stock("b", "2024-05-01T00:00:00Z", "MSFT")});
    const auto lent = s.load_shared_trades();
    std::vector<LiveSnapshotUpdate> updates;
    for (const auto& trade : lent) {
        updates.push_back({trade, live_snapshot_as_stored(base::SharedJson(Json{{"spot_price", 42.0}}))});
    }
    constexpr int kNotes = 25;
    std::thread refresh([&] {
        TradeStore mine = store();
        for (int i = 0; i < kNotes; ++i) {
            mine.store_live_snapshots(updates);
        }
    });
    for (int i = 0; i < kNotes; ++i) {
        TradeRecord a = *s.get_trade("a");
        trade::JournalEntryRecord note;
        note.note = QStringLiteral("note %1").arg(i);
        a.journal_entries.push_back(note);
        s.upsert_trade(a);
    }
    refresh.join();
    JournalCache::instance().clear();
    const auto a = s.get_trade("a");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->journal_entries.size(), kNotes);
    EXPECT_EQ(s.get_trade("b")->live_snapshot.value("spot_price", 0.0), 42.0);
}

// A refresh's write waits for a write in progress and merges over what it wrote, never writing
// the list the refresh read: a trade added and one deleted meanwhile stay so. It searches for no
// price under the lock: a due trade is left for a later read.
TEST_F(TradeStoreTest, ARefreshWriteWaitsForAWriteInProgressAndMergesOverIt)
{
    store().save_trades({stock("a", "2024-06-01T00:00:00Z"), stock("b", "2024-05-01T00:00:00Z"),
                         expiring_option("opt", "2025-01-02T00:00:00Z", "2026-01-16")});
    const auto lent = store().load_shared_trades();
    std::vector<LiveSnapshotUpdate> updates;
    for (const auto& trade : lent) {
        updates.push_back({trade, base::SharedJson(Json{{"spot_price", 5.0}})});
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool release = false;
    // The first writer to take the lock (the save below) holds it until released.
    JournalWriteLock::set_taken_hook([&](const QString&) {
        std::unique_lock<std::mutex> lock(mutex);
        if (writing) {
            return;
        }
        writing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    std::future<void> save = std::async(std::launch::async, [this] {
        TradeStore s = store();
        std::vector<TradeRecord> kept;
        for (TradeRecord& t : s.read_trades()) {
            if (t.trade_id != "b") {
                kept.push_back(t);
            }
        }
        kept.push_back(stock("new", "2023-01-01T00:00:00Z"));
        s.save_trades(kept);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return writing; }));
    }
    // The option's expiration is due by the time the refresh writes.
    now = QDateTime(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC);
    std::future<int> refresh = std::async(std::launch::async, [&] { return store().store_live_snapshots(updates); });
    EXPECT_EQ(refresh.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);  // it waits its turn
    {
        const std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    save.get();
    EXPECT_EQ(refresh.get(), 2);
    JournalWriteLock::set_taken_hook({});
    EXPECT_EQ(stored_summary(path), "opt/active/ a/active/ new/active/");
    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
    EXPECT_EQ(doc["trades"][0]["live_snapshot"]["spot_price"], 5.0);
    EXPECT_EQ(doc["trades"][1]["live_snapshot"]["spot_price"], 5.0);
    EXPECT_FALSE(doc["trades"][2]["live_snapshot"].contains("spot_price"));
    EXPECT_EQ(fake->call_count(test_support::FakeQuoteClient::Op::History), 0);
}

// Equal refreshed snapshots are held once, as the text a write copies; a snapshot that is no
// object stays as it is.
TEST(LiveSnapshotTextPool, EqualSnapshotsShareOneHeldText)
{
    LiveSnapshotTextPool pool;
    const Json live = {{"spot_price", 12.5}, {"symbol", "AAPL"}};
    const base::SharedJson first = pool.held(base::SharedJson(live));
    const base::SharedJson second = pool.held(base::SharedJson(live));
    const base::SharedJson other = pool.held(base::SharedJson(Json{{"spot_price", 13.0}}));
    EXPECT_TRUE(first.shares_with(second));
    EXPECT_FALSE(first.shares_with(other));
    EXPECT_FALSE(first.is_parsed());
    EXPECT_EQ(first.file_text(STORED_TRADE_DEPTH + 1), base::dump_json_file_text_at(live, STORED_TRADE_DEPTH + 1));
    EXPECT_EQ(first.get(), live);
    const base::SharedJson list(Json::array({1}));
    EXPECT_TRUE(pool.held(list).shares_with(list));

    // Option trades of the symbol: the snapshot before their marks is held once, the marks apart.
    Json with_marks = live;
    with_marks["option_marks"] = Json::array({1.5});
    with_marks["option_leg_marks"] = Json::array({{{"mark", 1.5}}});
    Json other_marks = live;
    other_marks["option_marks"] = Json::array({2.5, nullptr});
    const base::SharedJson a = pool.held(base::SharedJson(with_marks));
    const base::SharedJson b = pool.held(base::SharedJson(other_marks));
    const auto a_parts = a.file_text_parts(STORED_TRADE_DEPTH + 1);
    const auto b_parts = b.file_text_parts(STORED_TRADE_DEPTH + 1);
    ASSERT_TRUE(a_parts && b_parts);
    EXPECT_EQ(a_parts->head.data(), b_parts->head.data());
    EXPECT_EQ(std::string(a_parts->head) + std::string(a_parts->tail),
              base::dump_json_file_text_at(with_marks, STORED_TRADE_DEPTH + 1));
    EXPECT_EQ(a.get(), with_marks);
    EXPECT_EQ(b.get(), other_marks);
    EXPECT_TRUE(pool.held(a).shares_with(a));  // held already
}

// The windows' store never waits for a price: its reads and saves leave what is due as it is and
// ask for a read on a pool thread, which settles it, writes it back and says so.
TEST_F(TradeStoreTest, WindowsStoreLeavesDueTradesToAReadInTheBackground)
{
    store().save_trades({expiring_option("stored", "2025-01-02T00:00:00Z", "2025-01-17")});
    test_support::SearchGate gate(*fake, aapl_history());
    QStringList settled_paths;
    const QMetaObject::Connection connection = QObject::connect(
        &JournalLoader::instance(), &JournalLoader::journal_settled, [&](const QString& p) { settled_paths << p; });

    TradeStore s = windows_store();
    EXPECT_EQ(s.load_trades().at(0).status, QStringLiteral("active"));
    TradeRecord mine = expiring_option("mine", "2025-01-05T00:00:00Z", "2025-01-17");
    s.upsert_trade(mine);
    EXPECT_EQ(mine.status, QStringLiteral("active"));
    // The read in the background waits for its price meanwhile; nothing here waited for it.
    ASSERT_TRUE(gate.wait_until_reached());
    EXPECT_EQ(stored_summary(path), "mine/active/ stored/active/");

    gate.open();
    wait_for_background_reads();
    ASSERT_TRUE(test_support::pump_until([&] { return !settled_paths.isEmpty(); }));
    QObject::disconnect(connection);
    EXPECT_EQ(stored_summary(path), "mine/closed/ stored/closed/");
    EXPECT_GT(gate.reached(), 0);
    EXPECT_FALSE(gate.searched_on_app_thread());
    EXPECT_EQ(settled_paths.value(0), path);
}

}  // namespace
