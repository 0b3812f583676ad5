/*
 * Covers the way trades enter a journal: reading them from JSON, merging them into stored ones,
 * and normalizing their fields. For files in the store's own layout, trades_from_whole_json is the
 * reference that trades_from_json_bytes must match, in its records and in its error text. The
 * merge and cleanup tests work on records in memory and check counts, order and which trades were
 * touched. Others go through a TradeStore in a temporary directory, to see what survives a save
 * and a read and that a journal which could not be read is not overwritten.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kestrava/reports/export_file.h"
#include "kestrava/reports/trade_import.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/trade_store.h"
#include "report_test_fixtures.h"
#include "support/temp_tree.h"

#include <cmath>
#include <limits>
#include <memory>

using report_fixtures::error_text;
using report_fixtures::journal_trade;
using trade::TradeRecord;

namespace {

// Writes the bytes exactly as given, with no text conversion, so a byte order mark or invalid
// UTF-8 reaches the reader unchanged. The file closes when the function returns, which puts the
// content on disk before the caller opens the path.
QString write_temp(QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// Shows which trades are present and in what order, repeated ids included.
std::vector<std::string> ids(const std::vector<TradeRecord>& trades)
{
    std::vector<std::string> out;
    for (const TradeRecord& item : trades) {
        out.push_back(item.trade_id.toStdString());
    }
    return out;
}

// All trades made here share one created_at, so it cannot decide their order; opened_at does, and
// position breaks a tie. The note tells two versions of the same id apart after a merge.
TradeRecord dated(const std::string& id, const std::string& opened, const std::string& note = "")
{
    return journal_trade(
        {{"trade_id", id}, {"opened_at", opened}, {"created_at", "2020-01-01T00:00:00Z"}, {"notes", note}});
}

// Trades with every kind of member the store writes: legs, entries with payloads, snapshots and
// a thesis payload (a NaN and a text beyond ASCII among them), a company name its live snapshot
// holds, and tags a cleanup sorts.
std::vector<TradeRecord> varied_trades()
{
    // The tags hold a repeat as well as a wrong order, so a cleanup has to turn b, a, a into a, b.
    TradeRecord option = journal_trade(
        {{"trade_id", "opt1"},
         {"asset_type", "option"},
         {"symbol", "QQQ"},
         {"company_name", "Caf\u00e9 Tr\u00fcst"},
         {"opened_at", "2024-02-01T15:00:00Z"},
         {"thesis_tags", {"b", "a", "a"}},
         {"thesis_payload", {{"sentence", "Range bound"}, {"levels", {1, 2.5}}}},
         {"entry_snapshot", {{"spot_price", 410.25}, {"iv", std::nan("")}, {"note", "d\u00e9j\u00e0"}}},
         {"option_legs", {{{"side", "sell"}, {"right", "call"}, {"strike", 420}, {"quantity", 1}, {"premium", 2.1}}}},
         {"journal_entries",
          {{{"entry_id", "e1"}, {"kind", "note"}, {"note", "held"}, {"payload", {{"mark", 1.5}}}}}}});
    // This is the only one of the two trades without option legs, so the saved file holds exactly
    // one empty option_legs list. The refusal test finds that list by its text, and another trade
    // without legs here would break its count.
    TradeRecord stock = journal_trade({{"trade_id", "stk1"},
                                       {"symbol", "AAA"},
                                       {"opened_at", "2024-01-01T15:00:00Z"},
                                       {"stock_quantity", 10},
                                       {"stock_entry_price", 5.5},
                                       {"live_snapshot", {{"company_name", "Live Co"}, {"spot_price", 6.0}}}});
    return {option, stock};
}

// `trades` as the store writes them: a journal in its own layout.
QByteArray store_layout_journal(QTemporaryDir& dir, const std::vector<TradeRecord>& trades)
{
    const QString path = dir.filePath("layout_journal.json");
    // The store is a temporary that is gone after this statement; the text is then read back from
    // the file it wrote.
    kestrava::TradeStore(path).save_trades(trades);
    const QByteArray bytes = read_text_file(path);
    // Without this check, a fixture that had drifted from the store's layout could leave the tests
    // comparing the whole read with itself.
    EXPECT_TRUE(kestrava::read_journal_file_layout(std::make_shared<const QByteArray>(bytes), path).has_value())
        << "the fixture is not in the store's layout";
    return bytes;
}

}  // namespace

TEST(LoadTradesFromJson, AFileInTheStoresLayoutReadsAsTheWholeReadDoes)
{
    QTemporaryDir dir;
    const QByteArray bytes = store_layout_journal(dir, varied_trades());
    // Both readers get the same bytes, so a difference can only come from the way they read.
    const std::vector<TradeRecord> fast = kestrava::trades_from_json_bytes(bytes, "journal");
    const std::vector<TradeRecord> whole = kestrava::trades_from_whole_json(bytes, "journal");
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_EQ(ids(fast), (std::vector<std::string>{"opt1", "stk1"}));
    for (size_t i = 0; i < fast.size(); ++i) {
        // Compared as text because one snapshot holds a NaN, which is not equal even to itself.
        EXPECT_EQ(fast[i].to_dict().dump(), whole[i].to_dict().dump());
    }
    EXPECT_EQ(fast[0].journal_entries.at(0).payload->at("mark"), 1.5);
    // Looks at the number itself, since two reads could agree in their text and still both have
    // lost the NaN.
    EXPECT_TRUE(std::isnan(fast[0].entry_snapshot->at("iv").get<double>()));
}

TEST(LoadTradesFromJson, ATradeOrEntryTheReaderRefusesFailsTheImportInTheStoresLayoutToo)
{
    // The store keeps such records aside; an import has always refused them with the reader's
    // reason, and still does for a file in the store's own layout.
    QTemporaryDir dir;
    std::vector<TradeRecord> with_bad_entry = varied_trades();
    trade::JournalEntryRecord bad_entry;
    // Set on the record directly, because the bad payload has to get through the store into the
    // file; it is the reader that must refuse it.
    bad_entry.payload = Json("not a mapping");
    with_bad_entry[1].journal_entries.append(bad_entry);
    // The second bad file is made by editing saved text. Both calls use the same file name, which
    // does no harm because the bytes are already held in memory.
    QByteArray unbuildable = store_layout_journal(dir, varied_trades());
    // The replacement below changes every match and is silent when there is none, so the number of
    // matches is settled first.
    ASSERT_EQ(unbuildable.count("\"option_legs\": []"), 1);
    unbuildable.replace("\"option_legs\": []", "\"option_legs\": 5");

    for (const QByteArray& bytes : {store_layout_journal(dir, with_bad_entry), unbuildable}) {
        const QString whole = error_text([&] { kestrava::trades_from_whole_json(bytes, "journal"); });
        // Two reads that both succeeded would also give equal, empty texts, so the reference has
        // to have failed before the comparison means anything.
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(error_text([&] { kestrava::trades_from_json_bytes(bytes, "journal"); }), whole);
    }
}

TEST(LoadTradesFromJson, TopLevelShapes)
{
    QTemporaryDir dir;
    // Each content is paired with the number of trades it should give. Null, a text or an object
    // under trades gives none instead of an error, and so does a document without that key. A bare
    // list is read like the trades list. Items that are not objects are skipped, so the list with
    // a 7 in it gives 3, and its NaN does not stop the read.
    const std::pair<QByteArray, std::size_t> cases[] = {
        {R"({"version": 1, "trades": []})", 0},
        {R"("just text")", 0},
        {"42", 0},
        {R"({"version": 1})", 0},
        {R"({"trades": null})", 0},
        {R"({"trades": "abc"})", 0},
        {R"({"trades": {"a": {"trade_id": "x"}}})", 0},
        {R"([{"trade_id": "a"}, {"trade_id": "b"}, 7, {"trade_id": "c", "fees": NaN}])", 3},
        {R"({"trades": [{"trade_id": "a"}, "skip", {"trade_id": "b"}]})", 2},
    };
    int n = 0;
    for (const auto& [content, expected] : cases) {
        // Puts the content into a failure message, which would otherwise show only two counts.
        SCOPED_TRACE(content.toStdString());
        const QString path = write_temp(dir, QStringLiteral("case%1.json").arg(n++), content);
        EXPECT_EQ(kestrava::load_trades_from_json(path).size(), expected);
    }
    const std::vector<TradeRecord> bare = kestrava::load_trades_from_json(
        write_temp(dir, "bare.json", R"([{"trade_id": "a"}, {"trade_id": "b"}, 1, {"trade_id": "c"}])"));
    // A count cannot tell which item was dropped; the ids show that the 1 was, and that the others
    // kept their order.
    EXPECT_EQ(ids(bare), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LoadTradesFromJson, UnreadableFilesFail)
{
    QTemporaryDir dir;
    // A number or true under trades is an error, unlike the null, text and object accepted above.
    // The remaining contents start with a byte order mark, hold bytes that are not UTF-8, or end
    // in the middle of the list.
    const QByteArray failing[] = {
        R"({"trades": 5})",
        R"({"trades": true})",
        "\xEF\xBB\xBF{\"trades\": []}",
        "{\"trades\": [{\"symbol\": \"\xff\xfe\"}]}",
        "{\"trades\": [",
    };
    int n = 0;
    for (const QByteArray& content : failing) {
        SCOPED_TRACE(n);
        const QString path = write_temp(dir, QStringLiteral("bad%1.json").arg(n++), content);
        EXPECT_THROW(kestrava::load_trades_from_json(path), kestrava::FileOperationError);
    }
    // A missing file is expected to raise FileNotFoundError, so a caller can tell it from one that
    // is there but unreadable.
    EXPECT_THROW(kestrava::load_trades_from_json(dir.filePath("missing.json")), kestrava::FileNotFoundError);
}

TEST(MergeTrades, CountsAddedUpdatedSkippedAndTotal)
{
    // s2 does not occur in the import, so it appears in the total but in none of the other counts.
    const std::vector<TradeRecord> existing{dated("s1", "2024-01-05T00:00:00Z", "stored"),
                                            dated("s2", "2024-01-03T00:00:00Z")};
    TradeRecord no_id = dated("", "2024-01-09T00:00:00Z");
    // Cleared on the record itself, so the id is empty whatever from_dict makes of an empty one.
    no_id.trade_id.clear();
    const std::vector<TradeRecord> incoming{
        dated("s1", "2024-01-05T00:00:00Z", "imported"),
        dated("n1", "2024-01-04T00:00:00Z", "first"),
        dated("n1", "2024-01-04T00:00:00Z", "second"),  // duplicate id: updates the first
        no_id,
        dated("n2", "2024-01-05T00:00:00Z"),
    };
    // s1 updates the stored trade, the first n1 is added and the second updates it, the trade
    // without an id is skipped, and n2 is added. That makes 2 added, 2 updated and 1 skipped, and
    // the total is the 2 stored plus the 2 added. s1 and n2 opened at the same moment, so their
    // order shows the tie rule.
    const kestrava::MergeResult result = kestrava::merge_trades(existing, incoming);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.total, 4);
    // Newest first; equal keys keep index order (stored before new).
    EXPECT_EQ(ids(result.trades), (std::vector<std::string>{"s1", "n2", "n1", "s2"}));
    EXPECT_EQ(result.trades[0].notes, "imported");
    EXPECT_EQ(result.trades[2].notes, "second");
}

TEST(MergeTrades, ImportingTheJournalItselfOnlyUpdates)
{
    // The second trade has no opening date; it must still be matched by its id.
    const std::vector<TradeRecord> journal{dated("a", "2024-02-01T00:00:00Z"), dated("b", "")};
    const kestrava::MergeResult same = kestrava::merge_trades(journal, journal);
    EXPECT_EQ(same.added, 0);
    // A matching id counts as an update even when nothing in the trade differs.
    EXPECT_EQ(same.updated, 2);
    EXPECT_EQ(same.skipped, 0);
    EXPECT_EQ(same.total, 2);
    // An empty import leaves the counts at zero, while the total still covers the stored trades.
    const kestrava::MergeResult none = kestrava::merge_trades(journal, {});
    EXPECT_EQ(none.added + none.updated + none.skipped, 0);
    EXPECT_EQ(none.total, 2);
}

TEST(MergeTrades, StoredTradesSharingAnIdAreAllKept)
{
    // A hand-edited or restored journal can hold one id twice; a merge must not drop either.
    const std::vector<TradeRecord> existing{dated("dup", "2024-01-05T00:00:00Z", "first"),
                                            dated("dup", "2024-01-03T00:00:00Z", "second"),
                                            dated("s3", "2024-01-01T00:00:00Z")};
    const kestrava::MergeResult none = kestrava::merge_trades(existing, {});
    EXPECT_EQ(none.total, 3);
    EXPECT_EQ(ids(none.trades), (std::vector<std::string>{"dup", "dup", "s3"}));
    EXPECT_EQ(none.trades[0].notes, "first");
    EXPECT_EQ(none.trades[1].notes, "second");

    // An imported trade with that id replaces the first of them; the other stays as stored.
    const kestrava::MergeResult one =
        kestrava::merge_trades(existing, {dated("dup", "2024-01-05T00:00:00Z", "imported")});
    // Two stored trades have this id, yet the import counts as one update. It has the same opening
    // date as the trade it replaces, so the positions checked below do not move.
    EXPECT_EQ(one.updated, 1);
    EXPECT_EQ(one.added, 0);
    EXPECT_EQ(one.total, 3);
    EXPECT_EQ(one.trades[0].notes, "imported");
    EXPECT_EQ(one.trades[1].notes, "second");
}

TEST(CleanupNormalize, NormalisesAndStampsOnlyChangedTrades)
{
    TradeRecord messy = dated("m1", "2024-01-01T00:00:00Z");
    // A fixed old stamp, so that a new one written by the cleanup can be recognized.
    messy.updated_at = QStringLiteral("2020-01-01T00:00:00Z");
    messy.symbol = QStringLiteral(" spy ");
    messy.status = QStringLiteral("Watch List");
    messy.asset_type = QStringLiteral(" OPTION ");
    // Trimming gives b, a, a, an empty tag and B. The empty one and the repeat go, and B stays
    // apart from b because case counts; capitals sort first, hence B, a, b.
    messy.thesis_tags = {QStringLiteral(" b"), QStringLiteral("a"), QStringLiteral("a "), QString(),
                         QStringLiteral("B")};
    // Both snapshots name a company. The live one wins, without its surrounding blanks.
    messy.live_snapshot = Json{{"company_name", "  SPDR Trust  "}};
    messy.entry_snapshot = Json{{"company_name", "Other"}};

    TradeRecord entry_name = dated("m2", "2024-03-01T00:00:00Z");
    // Only the entry snapshot has a name here, so it is the one used.
    entry_name.entry_snapshot = Json{{"company_name", "Entry Co"}};
    entry_name.updated_at = QStringLiteral("2020-01-01T00:00:00Z");

    TradeRecord clean = dated("c1", "2024-02-01T00:00:00Z");
    clean.updated_at = QStringLiteral("2020-01-01T00:00:00Z");
    // A number is no usable company name, so the field stays empty and the trade counts as
    // unchanged.
    clean.live_snapshot = Json{{"company_name", 0}};

    TradeRecord odd_status = dated("o1", "2023-01-01T00:00:00Z");
    // An unknown status is put in lower case and otherwise kept, not replaced by a known one.
    odd_status.status = QStringLiteral("Archived");
    TradeRecord empty_type = dated("e1", "2022-01-01T00:00:00Z");
    // An empty asset type becomes stock, and the status "Completed" below becomes closed.
    empty_type.asset_type.clear();
    empty_type.status = QStringLiteral("Completed");

    const std::vector<TradeRecord> input{messy, clean, entry_name, odd_status, empty_type};
    const kestrava::CleanupResult result = kestrava::cleanup_normalize_trades(input);
    EXPECT_EQ(result.total, 5);
    // Only c1 needs nothing. The order expected next runs by opening date, from March 2024 down to
    // 2022, and not by input position.
    EXPECT_EQ(result.changed, 4);
    EXPECT_EQ(ids(result.trades), (std::vector<std::string>{"m2", "c1", "m1", "o1", "e1"}));

    const TradeRecord& m1 = result.trades[2];
    EXPECT_EQ(m1.symbol, "SPY");
    EXPECT_EQ(m1.status, "watchlist");
    EXPECT_EQ(m1.asset_type, "option");
    EXPECT_EQ(m1.company_name, "SPDR Trust");
    std::vector<QString> tags(m1.thesis_tags.begin(), m1.thesis_tags.end());
    EXPECT_EQ(tags, (std::vector<QString>{"B", "a", "b"}));
    EXPECT_NE(m1.updated_at, "2020-01-01T00:00:00Z");

    EXPECT_EQ(result.trades[0].company_name, "Entry Co");
    EXPECT_EQ(result.trades[1].updated_at, "2020-01-01T00:00:00Z");  // untouched
    EXPECT_EQ(result.trades[1].company_name, "");
    EXPECT_EQ(result.trades[3].status, "archived");
    EXPECT_EQ(result.trades[4].asset_type, "stock");
    EXPECT_EQ(result.trades[4].status, "closed");
    EXPECT_EQ(input[0].symbol, " spy ");  // inputs are not modified

    // The cleanup has to settle in one pass: its own output must give it nothing more to change,
    // or each run would stamp the trades again.
    const kestrava::CleanupResult again = kestrava::cleanup_normalize_trades(result.trades);
    EXPECT_EQ(again.changed, 0);
}

TEST(MergeTrades, UnreadableJournalIsNeverReplacedByAMergeOrCleanup)
{
    QTemporaryDir dir;
    // Cut off inside a trade, so the file cannot be parsed although it still holds something worth
    // keeping.
    const QByteArray broken = "{\"version\": 1, \"trades\": [ {\"trade_id\": \"keep-me\"";
    const QString path = write_temp(dir, "trade_journal.json", broken);
    kestrava::TradeStore store(path);
    // The caller gets an empty list and no exception, so it could take the journal for an empty
    // one. The same store therefore has to refuse the saves that follow.
    const std::vector<TradeRecord> stored = store.load_trades();  // unreadable: no trades
    EXPECT_TRUE(stored.empty());

    // Saving this result would leave a journal of one trade in place of the broken file.
    const kestrava::MergeResult merged = kestrava::merge_trades(stored, {dated("n1", "2024-01-01T00:00:00Z")});
    EXPECT_THROW(store.save_trades(merged.trades), kestrava::TradeStoreError);
    const kestrava::CleanupResult cleaned = kestrava::cleanup_normalize_trades(stored);
    // The cleaned list is empty, and saving an empty list is refused as well.
    EXPECT_THROW(store.save_trades(cleaned.trades), kestrava::TradeStoreError);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the refused saves did not touch the file before they threw.
    EXPECT_EQ(file.readAll(), broken);
}

TEST(CleanupNormalize, StoredTradesKeepTheirSnapshotsAndPayloadsAsTheyWereRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trade_journal.json");
    std::vector<TradeRecord> trades = varied_trades();
    // Emptied before the save, so that the cleanup has a name to take from the live snapshot.
    trades[1].company_name.clear();
    kestrava::TradeStore store(path);
    store.save_trades(trades);
    // The comparison starts from the records as the store reads them, not from the fixture in
    // memory.
    const std::vector<TradeRecord> stored = store.read_trades();

    const kestrava::CleanupResult result = kestrava::cleanup_normalize_trades(stored);
    ASSERT_EQ(result.total, 2);
    EXPECT_EQ(result.changed, 2);  // the tags sorted, the company name filled
    EXPECT_EQ(ids(result.trades), (std::vector<std::string>{"opt1", "stk1"}));
    const TradeRecord& option = result.trades[0];
    EXPECT_EQ(std::vector<QString>(option.thesis_tags.begin(), option.thesis_tags.end()),
              (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(result.trades[1].company_name, "Live Co");
    // opt1 opened after stk1, so the stored order is already newest first and one index fits both
    // lists.
    for (size_t i = 0; i < stored.size(); ++i) {
        const TradeRecord& before = stored[i];
        const TradeRecord& after = result.trades[i];
        // Text is compared here as well, because of the NaN in the snapshot of opt1.
        EXPECT_EQ(after.entry_snapshot->dump(), before.entry_snapshot->dump());
        EXPECT_EQ(after.live_snapshot->dump(), before.live_snapshot->dump());
        EXPECT_EQ(after.thesis_payload->dump(), before.thesis_payload->dump());
        ASSERT_EQ(after.journal_entries.size(), before.journal_entries.size());
        for (qsizetype e = 0; e < after.journal_entries.size(); ++e) {
            EXPECT_EQ(after.journal_entries.at(e), before.journal_entries.at(e));
        }
        // Fields the reader did not recognize must come through a cleanup too, or the next save
        // would drop them.
        EXPECT_EQ(after.unknown_fields, before.unknown_fields);
    }
    // Cleaned once, a trade is clean.
    EXPECT_EQ(kestrava::cleanup_normalize_trades(result.trades).changed, 0);
}

TEST(CleanupNormalize, ALongJournalIsCleanedInOrderWithEveryChangeCounted)
{
    // Enough trades to be cleaned side by side: each keeps its place and its own verdict.
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 2500; ++i) {
        // The seconds run from 00 to 59 and repeat, so each opening time is shared by 41 or 42
        // trades and ties have to be kept in order as well.
        const QString opened = QStringLiteral("2020-01-01T00:00:%1Z").arg(i % 60, 2, 10, QLatin1Char('0'));
        TradeRecord t = dated(QStringLiteral("t%1").arg(i).toStdString(), opened.toStdString());
        t.updated_at = QStringLiteral("2019-01-01T00:00:00Z");
        // Tags in the wrong order give every third trade a change to make; the others should come
        // through untouched.
        if (i % 3 == 0) {
            t.thesis_tags = {QStringLiteral("z"), QStringLiteral("y")};
        }
        trades.push_back(t);
    }
    const kestrava::CleanupResult result = kestrava::cleanup_normalize_trades(trades);
    ASSERT_EQ(result.total, 2500);
    // The indexes 0, 3, 6 up to 2499 are the tagged ones: 2499 / 3 + 1 = 834.
    EXPECT_EQ(result.changed, 834);
    std::vector<TradeRecord> expected_order = trades;
    // Sorting a copy of the untouched input gives the expected order, ties included.
    trade::sort_newest_first(expected_order);
    EXPECT_EQ(ids(result.trades), ids(expected_order));
    for (const TradeRecord& t : result.trades) {
        // The number in the id, such as 17 in t17, tells after sorting whether the trade had tags.
        // A new stamp must appear on those trades and on no others.
        const bool tagged = std::stoi(t.trade_id.mid(1).toStdString()) % 3 == 0;
        EXPECT_EQ(t.updated_at != "2019-01-01T00:00:00Z", tagged) << t.trade_id.toStdString();
    }

    // One trade the reader refuses (an entry it cannot read, kept aside by the store) ends the
    // cleanup with the reader's reason, as it did one trade after another.
    trade::JournalEntryRecord unreadable;
    unreadable.payload = Json("not a mapping");
    // Trade 1700 has no tags, since 1700 leaves 2 when divided by 3. The refusal therefore does
    // not depend on the trade needing a change.
    trades[1700].journal_entries.append(unreadable);
    // The reason has to reach the caller even when the trades are cleaned side by side.
    EXPECT_FALSE(error_text([&] { kestrava::cleanup_normalize_trades(trades); }).isEmpty());
}
