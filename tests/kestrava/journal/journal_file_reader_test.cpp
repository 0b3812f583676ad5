#include "kestrava/journal/journal_file_reader.h"

#include "base/json_io.h"
#include "kestrava/journal/journal_cache.h"
#include "kestrava/journal/trade_store.h"
#include "support/byte_change.h"
#include "support/fixed_utc_clock.h"
#include "support/new_record_ids.h"
#include "support/temp_tree.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

using namespace kestrava;

using trade::TradeRecord;

namespace {

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A trade with every kind of member the file holds: non-ASCII texts, NaN, nested snapshots,
// legs, journal entries with payloads.
TradeRecord full_trade(const char* id, const char* opened)
{
    TradeRecord t;
    t.trade_id = id;
    t.created_at = "2024-01-01T00:00:00Z";
    t.updated_at = "2024-01-01T00:00:00Z";
    t.opened_at = opened;
    t.asset_type = "option";
    t.symbol = "MSFT";
    t.company_name = "Caf\u00e9 \u20ac Corp \U0001F680";
    t.strategy_template = "Iron Condor";
    t.thesis_tags = {"breakout", "earnings"};
    t.thesis_summary = "A \"quoted\" summary\nwith a line.";
    t.thesis_payload = {
        {"tags", Json::array({"breakout"})}, {"conviction", 3}, {"nested", {{"deep", Json::array({1.5, nullptr})}}}};
    t.notes = "notes";
    t.entry_snapshot = {{"spot_price", 101.25},
                        {"ratio", std::numeric_limits<double>::quiet_NaN()},
                        {"as_of", "2024-01-02"},
                        {"empty", Json::object()},
                        {"list", Json::array()}};
    t.live_snapshot = {{"spot_price", 99.0}, {"option_marks", Json::array({1.1, 2.2})}};
    t.fees = 1.3;
    trade::OptionLegRecord leg;
    leg.side = "sell";
    leg.right = "put";
    leg.strike = 95.5;
    leg.expiration = "2026-01-16";
    leg.entry_price = 2.0;
    t.option_legs = {leg};
    trade::JournalEntryRecord entry;
    entry.entry_id = "e1";
    entry.created_at = "2024-01-03T00:00:00Z";
    entry.kind = "journal_plan";
    entry.title = "Plan";
    entry.note = "Followed \u00e9 the plan.";
    entry.payload = {{"quick_entries", Json::array({"Followed the plan."})}};
    trade::JournalEntryRecord bare;
    bare.entry_id = "e2";
    bare.created_at = "2024-01-04T00:00:00Z";
    t.journal_entries = {entry, bare};
    return t;
}

class JournalFileReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    QDateTime now = QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC);

    void SetUp() override { JournalCache::instance().clear(); }
    void TearDown() override { JournalCache::instance().clear(); }

    TradeStore store()
    {
        return TradeStore(path, [this] { return now; });
    }

    // Three trades written by the store, then forgotten by the process (a fresh start).
    QByteArray written_journal()
    {
        TradeStore s = store();
        TradeRecord stock;
        stock.trade_id = "s1";
        stock.created_at = stock.updated_at = stock.opened_at = "2024-02-01T00:00:00Z";
        stock.symbol = "AAPL";
        stock.stock_quantity = 100.0;
        stock.entry_snapshot = {{"last_close", 100.0}};
        s.save_trades({full_trade("a", "2024-03-01T00:00:00Z"), stock, full_trade("b", "2024-01-15T00:00:00Z")});
        JournalCache::instance().clear();
        return read_bytes(path);
    }
};

TEST_F(JournalFileReaderTest, WrittenTextOfARecordIsItsFileLayout)
{
    // The store writes each trade with append_file_text; it must be to_dict in the file layout.
    TradeRecord untidy = full_trade("u", "2024-01-01T00:00:00Z");
    untidy.unreadable_entries = {{1, Json{{"entry_id", "bad"}, {"payload", 5}}}, {9, Json::array({1})}};
    TradeRecord plain;
    plain.journal_entries.clear();
    plain.thesis_tags.clear();
    // Members another version wrote, at every level, with keys that need escaping.
    TradeRecord newer = full_trade("n", "2024-01-01T00:00:00Z");
    newer.unknown_fields = {{"x_future", {{"a", 1}}}, {"caf\u00e9 \"key\"", Json::array({1.5, "t"})}};
    newer.option_legs[0].unknown_fields = {{"x_leg", true}};
    newer.journal_entries[0].unknown_fields = {{"x_entry", "kept"}};
    for (const TradeRecord& t : {full_trade("x", "2024-01-01T00:00:00Z"), untidy, plain, newer}) {
        std::string text;
        t.append_file_text(text, 2);
        EXPECT_EQ(text, base::dump_json_file_text_at(t.to_dict(), 2)) << t.trade_id.toStdString();
    }
}

TEST_F(JournalFileReaderTest, FreshReadKeepsDictionariesAsTextAndBuildsTheSameRecords)
{
    const QByteArray bytes = written_journal();
    const auto fast = read_journal_file_layout(std::make_shared<const QByteArray>(bytes), path);
    ASSERT_TRUE(fast.has_value());
    const JournalSnapshot& snapshot = **fast;
    ASSERT_EQ(snapshot.trades.size(), 3u);

    const TradeRecord& a = snapshot.trades[0]->record;
    EXPECT_FALSE(a.entry_snapshot.is_parsed());
    EXPECT_FALSE(a.live_snapshot.is_parsed());
    EXPECT_FALSE(a.thesis_payload.is_parsed());
    EXPECT_FALSE(a.journal_entries[0].payload.is_parsed());
    EXPECT_EQ(a.journal_entries[0].note, QStringLiteral("Followed \u00e9 the plan."));
    EXPECT_EQ(a.company_name, QStringLiteral("Caf\u00e9 \u20ac Corp \U0001F680"));

    const Json doc = base::parse_json_text(bytes.toStdString());
    for (size_t i = 0; i < 3; ++i) {
        const StoredTrade& stored = *snapshot.trades[i];
        // Held as the file's own bytes, and read as the whole reader reads them.
        EXPECT_EQ(stored.text, base::dump_json_file_text_at(doc["trades"][i], 2));
        EXPECT_EQ(stored.text_owner, snapshot.trades[0]->text_owner);  // the file's bytes
        QStringList skipped;
        const TradeRecord whole = TradeRecord::from_dict(doc["trades"][i], &skipped);
        EXPECT_EQ(base::dump_json_canonical(stored.record.to_dict()), base::dump_json_canonical(whole.to_dict()));
    }
}

// A trade written in the layout but not in the store's own form is read the whole way on its
// own, as the whole read of the file reads it; the other trades keep the fast read and the file's
// bytes.
TEST_F(JournalFileReaderTest, OneTradeNotInTheStoresFormIsReadTheWholeWayAlone)
{
    const QByteArray good = written_journal();
    const auto middle_trade = [&good](const char* from, const char* to) {
        QByteArray bytes = good;
        const qsizetype at = bytes.indexOf("\"trade_id\": \"s1\"");
        EXPECT_GE(at, 0);
        const qsizetype place = bytes.indexOf(from, at);
        EXPECT_GE(place, 0) << from;
        return bytes.replace(place, qsizetype(std::strlen(from)), to);
    };
    const struct {
        const char* what;
        QByteArray bytes;
        size_t trades;
    } cases[] = {
        {"a member the store does not write",
         middle_trade("\"symbol\": \"AAPL\",",
                      "\"symbol\": \"AAPL\",\n      \"x_broker\": {\n        \"id\": 7\n      },"),
         3},
        {"two members swapped",
         middle_trade("\"asset_type\": \"stock\",\n      \"symbol\": \"AAPL\",",
                      "\"symbol\": \"AAPL\",\n      \"asset_type\": \"stock\","),
         3},
        {"that and a member of the wrong kind (kept unbuildable)",
         middle_trade("\"option_legs\": []", "\"x_broker\": 1,\n      \"option_legs\": 5"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = std::make_shared<const QByteArray>(c.bytes);
        const auto fast = read_journal_file_layout(file, path);
        ASSERT_TRUE(fast.has_value());
        const JournalSnapshot& snapshot = **fast;
        ASSERT_EQ(snapshot.trades.size(), c.trades);
        EXPECT_EQ(snapshot.unbuildable.size(), 3 - c.trades);
        const Json doc = base::parse_json_text(c.bytes.toStdString());
        size_t next = 0;
        for (size_t i = 0; i < 3; ++i) {
            QStringList skipped;
            std::optional<TradeRecord> whole;
            try {
                whole = TradeRecord::from_dict(doc["trades"][i], &skipped);
            } catch (const std::exception&) {
                EXPECT_EQ(snapshot.unbuildable.at(0), doc["trades"][i]);
                continue;
            }
            const StoredTrade& stored = *snapshot.trades.at(next++);
            EXPECT_EQ(base::dump_json_canonical(stored.record.to_dict()), base::dump_json_canonical(whole->to_dict()));
            const bool in_file =
                stored.text.data() >= file->constData() && stored.text.data() < file->constData() + file->size();
            EXPECT_EQ(in_file, stored.record.trade_id != QLatin1String("s1")) << stored.record.trade_id.toStdString();
        }
    }
}

TEST_F(JournalFileReaderTest, SnapshotTouchedAfterALazyReadReadsAndWritesBackExactly)
{
    const QByteArray first = written_journal();
    TradeStore s = store();
    std::vector<TradeRecord> loaded = s.load_trades();
    ASSERT_EQ(loaded.size(), 3u);
    ASSERT_FALSE(loaded[0].entry_snapshot.is_parsed());

    // Reading parses the text once; the values are the ones written.
    const TradeRecord& read = loaded[0];
    EXPECT_EQ(read.entry_snapshot["spot_price"], 101.25);
    EXPECT_TRUE(std::isnan(read.entry_snapshot["ratio"].get<double>()));
    EXPECT_EQ(read.thesis_payload["nested"]["deep"][0], 1.5);
    EXPECT_EQ(read.journal_entries[0].payload["quick_entries"][0], "Followed the plan.");
    EXPECT_TRUE(read.entry_snapshot.is_parsed());
    EXPECT_FALSE(read.live_snapshot.is_parsed());
    // A copy that was made its own (a non-const access) is written from its value.
    loaded[2].live_snapshot.edit();

    // Writing the records back, read or not, gives the same bytes.
    s.save_trades({loaded[0], loaded[1], loaded[2]});
    EXPECT_EQ(read_bytes(path), first);

    // A changed snapshot is written as changed, the rest as it was.
    TradeRecord edited = loaded[0];
    edited.entry_snapshot["spot_price"] = 7.5;
    edited.journal_entries[0].payload["quick_entries"].push_back("More");
    s.upsert_trade(edited);
    JournalCache::instance().clear();
    const std::vector<TradeRecord> again = s.load_trades();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].entry_snapshot["spot_price"], 7.5);
    EXPECT_TRUE(std::isnan(again[0].entry_snapshot["ratio"].get<double>()));
    EXPECT_EQ(again[0].journal_entries[0].payload["quick_entries"].size(), 2u);
    EXPECT_EQ(again[0].live_snapshot, loaded[0].live_snapshot);
    EXPECT_EQ(again[1], loaded[1]);
    EXPECT_EQ(again[2], loaded[2]);
    // The records handed out before the write kept their values.
    EXPECT_EQ(loaded[0].entry_snapshot["spot_price"], 101.25);
}

TEST_F(JournalFileReaderTest, ForeignLayoutIsReadWholeAndRewrittenInOurs)
{
    written_journal();
    const std::vector<TradeRecord> ours = store().load_trades();
    const QByteArray our_bytes = read_bytes(path);

    // The same journal as another program might write it: four-blank indentation, the trade's
    // keys in reverse order, a snapshot's keys in another order.
    Json doc = base::parse_json_text(our_bytes.toStdString());
    Json reordered = Json::array();
    for (const Json& t : doc["trades"]) {
        Json r = Json::object();
        for (auto it = t.end(); it != t.begin();) {
            --it;
            r[it.key()] = it.value();
        }
        reordered.push_back(r);
    }
    Json snapshot = Json::object();
    snapshot["as_of"] = reordered[0]["entry_snapshot"]["as_of"];
    for (auto it = reordered[0]["entry_snapshot"].begin(); it != reordered[0]["entry_snapshot"].end(); ++it) {
        snapshot[it.key()] = it.value();
    }
    reordered[0]["entry_snapshot"] = snapshot;
    doc["trades"] = reordered;
    const std::string foreign = doc.dump(4);  // NaN becomes null here; put it back as a word
    std::string text = foreign;
    const std::string nan_member = "\"ratio\": null";
    for (size_t at = text.find(nan_member); at != std::string::npos; at = text.find(nan_member, at + 1)) {
        text.replace(at, nan_member.size(), "\"ratio\": NaN");
    }
    write_file_checked(path, QByteArray::fromStdString(text));
    ASSERT_FALSE(read_journal_file_layout(std::make_shared<const QByteArray>(QByteArray::fromStdString(text)), path));

    TradeStore s = store();
    const std::vector<TradeRecord> read = s.load_trades();
    ASSERT_EQ(read.size(), ours.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(base::dump_json_canonical(read[i].to_dict()), base::dump_json_canonical(ours[i].to_dict()));
    }
    EXPECT_EQ(read_bytes(path), QByteArray::fromStdString(text));  // a read alone writes nothing

    // The next write puts the whole journal in the store's layout (snapshot keys as found).
    TradeRecord t = read[1];
    s.upsert_trade(t);
    const QByteArray rewritten = read_bytes(path);
    const Json after = base::parse_json_text(rewritten.toStdString());
    EXPECT_EQ(QByteArray::fromStdString(base::dump_json_file_text(after)), rewritten);
    EXPECT_EQ(after["trades"][0]["entry_snapshot"].begin().key(), "as_of");
    EXPECT_EQ(after["trades"][0].begin().key(), "trade_id");
    JournalCache::instance().clear();
    ASSERT_TRUE(read_journal_file_layout(std::make_shared<const QByteArray>(rewritten), path));
}

TEST_F(JournalFileReaderTest, DamagedSnapshotDeepInsideRefusesTheFileAndNeverOverwritesIt)
{
    const QByteArray good = written_journal();
    // Damage in the last trade's snapshot, in places a scan of the structure must see.
    const char* const damages[][2] = {
        {"\"as_of\": \"2024-01-02\"", "\"as_of\": 2024-01-02\""},        // a text without its opening quote
        {"\"spot_price\": 101.25,", "\"spot_price\": 101.25,,"},         // a doubled comma
        {"\"spot_price\": 101.25,", "\"spot_price\": 1.2.3,"},           // no number
        {"\"list\": []", "\"list\": ["},                                 // a list never closed
        {"\"as_of\": \"2024-01-02\"", "\"as_of\": \"2024\x01-01-02\""},  // a raw control character
    };
    for (const auto& [from, to] : damages) {
        QByteArray bad = good;
        const qsizetype at = bad.lastIndexOf(from);
        ASSERT_GE(at, 0) << from;
        bad.replace(at, qsizetype(std::strlen(from)), to);
        write_file_checked(path, bad);
        JournalCache::instance().clear();
        TradeStore s = store();
        EXPECT_TRUE(s.load_trades().empty()) << to;
        EXPECT_THROW(s.read_trades(), TradeStoreError) << to;
        TradeRecord t = full_trade("new", "2024-05-01T00:00:00Z");
        EXPECT_THROW(s.upsert_trade(t), TradeStoreError) << to;
        EXPECT_THROW(s.save_trades({t}), TradeStoreError) << to;
        EXPECT_EQ(read_bytes(path), bad) << to;
    }
}

TEST_F(JournalFileReaderTest, NormalisedTradeKeepsTheTextItWillBeWrittenAs)
{
    written_journal();
    // A hand-edited trade in the store's layout whose fields the reader tidies.
    QByteArray bytes = read_bytes(path);
    bytes.replace("\"symbol\": \"AAPL\"", "\"symbol\": \" aapl \"");
    write_file_checked(path, bytes);
    const auto fast = read_journal_file_layout(std::make_shared<const QByteArray>(bytes), path);
    ASSERT_TRUE(fast.has_value());
    const StoredTrade& stock = *(*fast)->trades[1];
    EXPECT_EQ(stock.record.symbol, QStringLiteral("AAPL"));
    std::string expected;
    stock.record.append_file_text(expected, 2);
    EXPECT_EQ(stock.text, expected);
    EXPECT_EQ(stock.text.find(" aapl "), std::string_view::npos);
}

}  // namespace

TEST_F(JournalFileReaderTest, MembersAnotherVersionWroteSurviveAnEditOfTheirTrade)
{
    TradeStore s = store();
    TradeRecord t = full_trade("n", "2024-01-01T00:00:00Z");
    t.unknown_fields = {{"x_future", {{"a", 1}}}};
    t.option_legs[0].unknown_fields = {{"x_leg", true}};
    t.journal_entries[0].unknown_fields = {{"x_entry", "kept"}};
    s.save_trades({t});
    JournalCache::instance().clear();

    // A fresh process edits the trade: everything it did not know is written back.
    TradeRecord read = store().load_trades().at(0);
    read.notes = "edited";
    store().upsert_trade(read);
    JournalCache::instance().clear();

    const Json doc = base::parse_json_text(read_bytes(path).toStdString());
    const Json& stored = doc["trades"][0];
    EXPECT_EQ(stored["notes"], "edited");
    EXPECT_EQ(stored["x_future"], Json({{"a", 1}}));
    EXPECT_EQ(stored["option_legs"][0]["x_leg"], true);
    EXPECT_EQ(stored["journal_entries"][0]["x_entry"], "kept");
}

namespace {

// What a store reads from its file: the trades, or that it refuses the file, and the stored
// objects it could not build as trades; in a form that compares across layouts. A trade or entry
// that lost its id was given a new one, which differs from read to read.
std::string read_as_text(TradeStore& store)
{
    JournalCache::instance().clear();
    std::string out;
    try {
        for (const TradeRecord& t : store.read_trades()) {
            out += base::dump_json_canonical(t.to_dict()) + '\n';
        }
    } catch (const TradeStoreError&) {
        return "refused";
    }
    for (const Json& kept : store.unreadable_trades()) {
        out += "unbuilt " + base::dump_json_canonical(kept) + '\n';
    }
    return test_support::without_new_ids(out);
}

}  // namespace

// The fast read takes a file in the store's own layout and leaves any other to the whole read;
// a file changed by hand or damaged on disk anywhere must read as the whole read reads the same
// JSON, or be refused as it refuses it. Every byte of a written journal is changed in turn (to a
// character that matters to JSON, or deleted), and the result set against the same document
// written in a layout of another program (one line, keys sorted), which only the whole read takes.
TEST_F(JournalFileReaderTest, AnyOneByteChangeReadsAsTheWholeReadReadsTheSameJson)
{
    const QByteArray good = written_journal();
    const test_support::FixedUtcClock clock(now);  // for times a changed trade lost
    const QString other_path = dir.filePath(QStringLiteral("other_layout.json"));
    TradeStore other(other_path, [this] { return now; });
    int refused = 0;
    int read_alike = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const bool remove : {false, true}) {
            if (remove && at % 3 != 0) {
                continue;
            }
            const QByteArray changed = test_support::with_byte_changed(good, at, static_cast<size_t>(at), remove);
            write_file_checked(path, changed);
            TradeStore s = store();
            const std::string fast = read_as_text(s);
            std::string whole = "refused";
            try {
                const Json doc = base::parse_json_text(std::string_view(changed.constData(), changed.size()));
                write_file_checked(other_path, QByteArray::fromStdString(base::dump_json_sorted_compact(doc)));
                whole = read_as_text(other);
            } catch (const base::JsonParseError&) {
            }
            ASSERT_EQ(fast, whole) << test_support::where_changed(changed, at, remove);
            ++(whole == "refused" ? refused : read_alike);
        }
    }
    // Both kinds of change were met.
    EXPECT_GT(refused, 100);
    EXPECT_GT(read_alike, 100);
}

// A journal long enough to be read in many pieces side by side: odd trades in the first piece, in
// the middle and at the end are read the whole way in their places, and every other trade keeps
// its text in the file, in the file's order, whichever piece read it.
TEST_F(JournalFileReaderTest, ALongJournalReadInPiecesKeepsEveryTradeInItsPlace)
{
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 3000; ++i) {
        trades.push_back(full_trade(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1().constData(),
                                    "2024-01-05T00:00:00Z"));
    }
    store().save_trades(trades);
    QByteArray bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 3 * 1024 * 1024) << "too short to be read in pieces";
    const std::vector<int> odd = {1, 1500, 2999};
    for (const int i : odd) {
        const QByteArray id = "\"trade_id\": \"" + QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
        const qsizetype at = bytes.indexOf(id);
        ASSERT_GE(at, 0);
        const qsizetype symbol = bytes.indexOf("\"symbol\": \"MSFT\",", at);
        bytes.insert(symbol, "\"x_broker\": 1,\n      ");
    }
    const auto file = std::make_shared<const QByteArray>(bytes);
    const auto fast = read_journal_file_layout(file, path);
    ASSERT_TRUE(fast.has_value());
    const JournalSnapshot& snapshot = **fast;
    ASSERT_EQ(snapshot.trades.size(), trades.size());
    for (size_t i = 0; i < trades.size(); ++i) {
        const StoredTrade& stored = *snapshot.trades[i];
        ASSERT_EQ(stored.record.trade_id, trades[i].trade_id) << i;
        const bool in_file =
            stored.text.data() >= file->constData() && stored.text.data() < file->constData() + file->size();
        const bool is_odd = std::find(odd.begin(), odd.end(), static_cast<int>(i)) != odd.end();
        EXPECT_EQ(in_file, !is_odd) << i;
        if (is_odd) {
            EXPECT_EQ(stored.record.unknown_fields.value("x_broker", 0), 1) << i;
        }
    }
}
