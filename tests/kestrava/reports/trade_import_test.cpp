#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kestrava/reports/export_file.h"
#include "kestrava/reports/trade_import.h"
#include "kestrava/journal/trade_store.h"
#include "report_test_fixtures.h"

using kestrava::TradeRecord;
using report_fixtures::trade;

namespace {

QString write_temp(QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

std::vector<std::string> ids(const std::vector<TradeRecord>& trades)
{
    std::vector<std::string> out;
    for (const TradeRecord& item : trades) {
        out.push_back(item.trade_id.toStdString());
    }
    return out;
}

TradeRecord dated(const std::string& id, const std::string& opened, const std::string& note = "")
{
    return trade({{"trade_id", id}, {"opened_at", opened}, {"created_at", "2020-01-01T00:00:00Z"}, {"notes", note}});
}

}  // namespace

TEST(LoadTradesFromJson, TopLevelShapes)
{
    QTemporaryDir dir;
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
        SCOPED_TRACE(content.toStdString());
        const QString path = write_temp(dir, QStringLiteral("case%1.json").arg(n++), content);
        EXPECT_EQ(kestrava::load_trades_from_json(path).size(), expected);
    }
    const std::vector<TradeRecord> bare = kestrava::load_trades_from_json(
        write_temp(dir, "bare.json", R"([{"trade_id": "a"}, {"trade_id": "b"}, 1, {"trade_id": "c"}])"));
    EXPECT_EQ(ids(bare), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LoadTradesFromJson, UnreadableFilesFail)
{
    QTemporaryDir dir;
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
    EXPECT_THROW(kestrava::load_trades_from_json(dir.filePath("missing.json")), kestrava::FileNotFoundError);
}

TEST(MergeTrades, CountsAddedUpdatedSkippedAndTotal)
{
    const std::vector<TradeRecord> existing{dated("s1", "2024-01-05T00:00:00Z", "stored"),
                                            dated("s2", "2024-01-03T00:00:00Z")};
    TradeRecord no_id = dated("", "2024-01-09T00:00:00Z");
    no_id.trade_id.clear();
    const std::vector<TradeRecord> incoming{
        dated("s1", "2024-01-05T00:00:00Z", "imported"),
        dated("n1", "2024-01-04T00:00:00Z", "first"),
        dated("n1", "2024-01-04T00:00:00Z", "second"),  // duplicate id: updates the first
        no_id,
        dated("n2", "2024-01-05T00:00:00Z"),
    };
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
    const std::vector<TradeRecord> journal{dated("a", "2024-02-01T00:00:00Z"), dated("b", "")};
    const kestrava::MergeResult same = kestrava::merge_trades(journal, journal);
    EXPECT_EQ(same.added, 0);
    EXPECT_EQ(same.updated, 2);
    EXPECT_EQ(same.skipped, 0);
    EXPECT_EQ(same.total, 2);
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
    EXPECT_EQ(one.updated, 1);
    EXPECT_EQ(one.added, 0);
    EXPECT_EQ(one.total, 3);
    EXPECT_EQ(one.trades[0].notes, "imported");
    EXPECT_EQ(one.trades[1].notes, "second");
}

TEST(CleanupNormalize, NormalisesAndStampsOnlyChangedTrades)
{
    TradeRecord messy = dated("m1", "2024-01-01T00:00:00Z");
    messy.updated_at = QStringLiteral("2020-01-01T00:00:00Z");
    messy.symbol = QStringLiteral(" spy ");
    messy.status = QStringLiteral("Watch List");
    messy.asset_type = QStringLiteral(" OPTION ");
    messy.thesis_tags = {QStringLiteral(" b"), QStringLiteral("a"), QStringLiteral("a "), QString(),
                         QStringLiteral("B")};
    messy.live_snapshot = Json{{"company_name", "  SPDR Trust  "}};
    messy.entry_snapshot = Json{{"company_name", "Other"}};

    TradeRecord entry_name = dated("m2", "2024-03-01T00:00:00Z");
    entry_name.entry_snapshot = Json{{"company_name", "Entry Co"}};
    entry_name.updated_at = QStringLiteral("2020-01-01T00:00:00Z");

    TradeRecord clean = dated("c1", "2024-02-01T00:00:00Z");
    clean.updated_at = QStringLiteral("2020-01-01T00:00:00Z");
    clean.live_snapshot = Json{{"company_name", 0}};

    TradeRecord odd_status = dated("o1", "2023-01-01T00:00:00Z");
    odd_status.status = QStringLiteral("Archived");
    TradeRecord empty_type = dated("e1", "2022-01-01T00:00:00Z");
    empty_type.asset_type.clear();
    empty_type.status = QStringLiteral("Completed");

    const std::vector<TradeRecord> input{messy, clean, entry_name, odd_status, empty_type};
    const kestrava::CleanupResult result = kestrava::cleanup_normalize_trades(input);
    EXPECT_EQ(result.total, 5);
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

    const kestrava::CleanupResult again = kestrava::cleanup_normalize_trades(result.trades);
    EXPECT_EQ(again.changed, 0);
}

TEST(MergeTrades, UnreadableJournalIsNeverReplacedByAMergeOrCleanup)
{
    QTemporaryDir dir;
    const QByteArray broken = "{\"version\": 1, \"trades\": [ {\"trade_id\": \"keep-me\"";
    const QString path = write_temp(dir, "trade_journal.json", broken);
    kestrava::TradeStore store(path);
    const std::vector<TradeRecord> stored = store.load_trades();  // unreadable: no trades
    EXPECT_TRUE(stored.empty());

    const kestrava::MergeResult merged = kestrava::merge_trades(stored, {dated("n1", "2024-01-01T00:00:00Z")});
    EXPECT_THROW(store.save_trades(merged.trades), kestrava::TradeStoreError);
    const kestrava::CleanupResult cleaned = kestrava::cleanup_normalize_trades(stored);
    EXPECT_THROW(store.save_trades(cleaned.trades), kestrava::TradeStoreError);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}
