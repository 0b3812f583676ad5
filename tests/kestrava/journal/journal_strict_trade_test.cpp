#include "kestrava/journal/journal_strict_trade.h"

#include "base/json_io.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/trade_store.h"
#include "support/byte_change.h"
#include "support/fixed_utc_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// A trade with every member filled, plain ASCII throughout, as the store writes it.
TradeRecord option_trade()
{
    TradeRecord t;
    t.trade_id = "t1";
    t.created_at = t.updated_at = t.opened_at = "2024-01-01T00:00:00Z";
    t.asset_type = "option";
    t.symbol = "MSFT";
    t.company_name = "Example Holdings Inc.";
    t.strategy_template = "Iron Condor";
    t.thesis_tags = {"breakout", "earnings"};
    t.thesis_summary = "A summary.";
    t.thesis_payload = {{"tags", Json::array({"breakout"})}, {"conviction", 3}};
    t.notes = "notes";
    t.entry_snapshot = {{"spot_price", 101.25}, {"as_of", "2024-01-02"}};
    t.fees = 1.3;
    t.stock_quantity = 0.30000000000000004;
    trade::OptionLegRecord open;
    open.side = "sell";
    open.contracts = 3;
    open.right = "put";
    open.strike = 95.5;
    open.expiration = "2026-01-16";
    open.entry_price = 2.0;
    trade::OptionLegRecord closed = open;
    closed.side = "buy";
    closed.strike = 1e-7;
    closed.exit_price = 0.0;
    t.option_legs = {open, closed};
    trade::JournalEntryRecord entry;
    entry.entry_id = "e1";
    entry.created_at = "2024-01-03T00:00:00Z";
    entry.kind = "journal_plan";
    entry.title = "Plan";
    entry.note = "Followed the plan.";
    entry.payload = {{"quick_entries", Json::array({"Followed the plan."})}};
    trade::JournalEntryRecord bare;
    bare.entry_id = "e2";
    bare.created_at = "2024-01-04T00:00:00Z";
    t.journal_entries = {entry, bare};
    return t;
}

std::string file_text(const TradeRecord& t)
{
    std::string text;
    t.append_file_text(text, 2);
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct Edit {
    const char* from;
    const char* to;
    bool strict;  // still exactly what the store writes for what it reads
};

// The quick read must never build anything but what the whole reader builds, and must take only
// texts the store would write again byte for byte; every other text is left to the whole reader.
TEST(StrictTradeRead, TakesOnlyTradesWrittenExactlyAsTheStoreWritesThem)
{
    const std::string base = file_text(option_trade());
    const Edit edits[] = {
        {"", "", true},
        {"\"status\": \"active\"", "\"status\": \"closed\"", true},
        {"\"status\": \"active\"", "\"status\": \"watchlist\"", true},
        {"\"stock_quantity\": 0.30000000000000004", "\"stock_quantity\": null", true},
        {"\"thesis_tags\": [\n        \"breakout\",\n        \"earnings\"\n      ]", "\"thesis_tags\": []", true},
        {"\"symbol\": \"MSFT\"", "\"symbol\": \"\"", true},
        {"\"symbol\": \"MSFT\"", "\"symbol\": \"msft\"", false},
        {"\"symbol\": \"MSFT\"", "\"symbol\": \" MSFT\"", false},
        {"\"status\": \"active\"", "\"status\": \"open\"", false},
        {"\"status\": \"active\"", "\"status\": \"Active\"", false},
        {"\"asset_type\": \"option\"", "\"asset_type\": \"Option\"", false},
        {"\"asset_type\": \"option\"", "\"asset_type\": \"\"", false},
        {"\"trade_id\": \"t1\"", "\"trade_id\": \"\"", false},
        {"\"opened_at\": \"2024-01-01T00:00:00Z\"", "\"opened_at\": \"\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"notes \"", false},
        // Escapes exactly as the writer writes them read as they are.
        {"\"notes\": \"notes\"", "\"notes\": \"no\\ntes \\\"quoted\\\" \\\\ \\u0001\"", true},
        {"\"notes\": \"notes\"", "\"notes\": \"caf\\u00e9 \\ud83d\\ude80\"", true},
        {"\"title\": \"Plan\"", "\"title\": \"Plan \\u2022 2025-05-16\"", true},
        {"\"company_name\": \"Example Holdings Inc.\"", "\"company_name\": \"\\u00c9tude\"", true},
        {"\"breakout\",\n", "\"caf\\u00e9\",\n", true},
        // Any other spelling of a text, or a text the reader tidies, is left to the whole reader.
        {"\"notes\": \"notes\"", "\"notes\": \"caf\\u00E9\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"a\\/b\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"\\u0041\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"notes\\n\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"\\u00a0notes\"", false},
        {"\"notes\": \"notes\"", "\"notes\": \"\\ud800\"", false},
        {"\"symbol\": \"MSFT\"", "\"symbol\": \"\\u00e9\"", false},
        {"\"symbol\": \"MSFT\"", "\"symbol\": \"MS\\u200bFT\"", false},
        {"\"kind\": \"journal_plan\"", "\"kind\": \"\\u00c9\"", false},
        {"\"status\": \"active\"", "\"status\": \"\\u0061ctive\"", false},
        {"\"notes\": \"notes\"", "\"notes\": null", false},
        {"\"breakout\",\n", "\" breakout\",\n", false},
        {"\"breakout\",\n", "\"\",\n", false},
        {"\"breakout\",\n", "1,\n", false},
        {"\"stock_quantity\": 0.30000000000000004", "\"stock_quantity\": 100", false},
        {"\"stock_quantity\": 0.30000000000000004", "\"stock_quantity\": 0.3000000000000000444", false},
        {"\"stock_quantity\": 0.30000000000000004", "\"stock_quantity\": NaN", false},
        {"\"stock_quantity\": 0.30000000000000004", "\"stock_quantity\": \"5\"", false},
        {"\"fees\": 1.3", "\"fees\": -0.0", false},
        {"\"fees\": 1.3", "\"fees\": 1.30", false},
        {"\"fees\": 1.3", "\"fees\": 13e-1", false},
        {"\"fees\": 1.3", "\"fees\": null", false},
        {"\"contracts\": 3", "\"contracts\": 3.0", false},
        {"\"contracts\": 3", "\"contracts\": 0", false},
        {"\"contracts\": 3", "\"contracts\": -3", false},
        {"\"contracts\": 3", "\"contracts\": 99999999999", false},
        {"\"strike\": 95.5", "\"strike\": 95", false},
        {"\"strike\": 1e-07", "\"strike\": 0.0000001", false},
        {"\"side\": \"sell\"", "\"side\": \"SELL\"", false},
        {"\"kind\": \"journal_plan\"", "\"kind\": \"\"", false},
        {"\"entry_id\": \"e1\"", "\"entry_id\": \"\"", false},
        {"\"title\": \"Plan\"", "\"title\": \" Plan\"", false},
        {"\"payload\": {}", "\"payload\": null", false},
        {"\"live_snapshot\": {}", "\"live_snapshot\": null", false},
        {"\"live_snapshot\": {}", "\"live_snapshot\": []", false},
        {"{\n      \"trade_id\"", "{\n      \"x_future\": 1,\n      \"trade_id\"", false},
        {"\"right\": \"put\",", "\"right\": \"put\",\n          \"x_leg\": true,", false},
        {"\"note\": \"\",", "\"note\": \"\",\n          \"x_entry\": 1,", false},
        {"\"notes\": \"notes\",\n      \"entry_snapshot\"", "\"entry_snapshot\"", false},
    };
    for (const Edit& edit : edits) {
        const std::string text = *edit.from ? replaced(base, edit.from, edit.to) : base;
        Json parsed;
        try {
            parsed = base::parse_json_text(text);
        } catch (const base::JsonParseError&) {
            parsed = nullptr;  // no JSON the whole reader takes: no quick trade either
        }
        QStringList skipped;
        const TradeRecord whole = parsed.is_null() ? TradeRecord() : TradeRecord::from_dict(parsed, &skipped);

        JournalTextPool pool;
        size_t pos = 0;
        const std::optional<TradeRecord> quick = [&] {
            const trade::BlankRecordStamps blank;
            return read_strict_trade(text, pos, nullptr, pool);
        }();
        EXPECT_EQ(quick.has_value(), edit.strict) << edit.to;
        if (!quick) {
            EXPECT_EQ(pos, 0u) << edit.to;
            continue;
        }
        ASSERT_FALSE(parsed.is_null()) << edit.to;
        EXPECT_EQ(pos, text.size()) << edit.to;
        EXPECT_EQ(*quick, whole) << edit.to;
        EXPECT_EQ(base::dump_json_canonical(quick->to_dict()), base::dump_json_canonical(whole.to_dict())) << edit.to;
        EXPECT_EQ(file_text(*quick), text) << edit.to;
    }
}

TEST(StrictTradeRead, KeepsDictionariesAsTheirTextAndSharesRepeatedTexts)
{
    auto owner = std::make_shared<const std::string>(file_text(option_trade()) + "," + file_text(option_trade()));
    const std::string_view text(*owner);
    JournalTextPool pool;
    const trade::BlankRecordStamps blank;
    size_t pos = 0;
    const auto first = read_strict_trade(text, pos, owner, pool);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(text[pos], ',');
    ++pos;
    const auto second = read_strict_trade(text, pos, owner, pool);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(pos, text.size());

    EXPECT_FALSE(first->entry_snapshot.is_parsed());
    EXPECT_FALSE(first->journal_entries[0].payload.is_parsed());
    EXPECT_EQ(first->entry_snapshot["spot_price"], 101.25);
    EXPECT_EQ(first->thesis_payload["conviction"], 3);
    // Equal short texts are one copy.
    EXPECT_TRUE(first->symbol.isSharedWith(second->symbol));
    EXPECT_TRUE(first->created_at.isSharedWith(second->opened_at));
    // So are equal small dictionaries, until one trade changes its own.
    EXPECT_TRUE(first->thesis_tags.isSharedWith(second->thesis_tags));
    EXPECT_TRUE(first->thesis_payload.shares_with(second->thesis_payload));
    EXPECT_TRUE(first->journal_entries[0].payload.shares_with(second->journal_entries[0].payload));
    TradeRecord edited = *second;
    edited.journal_entries[0].payload["quick_entries"] = Json::array({"Changed."});
    EXPECT_EQ(first->journal_entries[0].payload["quick_entries"][0], "Followed the plan.");
    EXPECT_EQ(second->journal_entries[0].payload["quick_entries"][0], "Followed the plan.");
    EXPECT_EQ(file_text(*first), file_text(option_trade()));
    EXPECT_EQ(file_text(*second), file_text(option_trade()));
    EXPECT_NE(file_text(edited), file_text(option_trade()));
}

// A journal large enough to be read on several threads, as the store writes it: 2,500 trades, one
// of them (1234) with a field the reader tidies.
QByteArray large_journal(const QString& path, std::vector<TradeRecord>& trades)
{
    JournalCache::instance().clear();
    for (int i = 0; i < 2500; ++i) {
        TradeRecord t = option_trade();
        t.trade_id = QStringLiteral("t%1").arg(i);
        t.notes = QStringLiteral("note %1").arg(i);
        trades.push_back(t);
    }
    trades[1234].symbol = QStringLiteral("msft");  // read back upper-cased
    TradeStore(path, [] { return QDateTime(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC); }).save_trades(trades);
    JournalCache::instance().clear();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A journal large enough to be read on several threads reads as the whole reader reads it, a
// trade the reader tidies among the quick ones included.
TEST(StrictTradeRead, LargeJournalReadInPartsIsTheWholeReadersJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    std::vector<TradeRecord> trades;
    const QByteArray bytes = large_journal(path, trades);
    ASSERT_GT(bytes.size(), 3 * 1024 * 1024);
    const auto read = read_journal_file_layout(std::make_shared<const QByteArray>(bytes), path);
    ASSERT_TRUE(read.has_value());
    const JournalSnapshot& snapshot = **read;
    ASSERT_EQ(snapshot.trades.size(), trades.size());
    const Json doc = base::parse_json_text(bytes.toStdString());
    for (size_t i = 0; i < trades.size(); ++i) {
        const StoredTrade& stored = *snapshot.trades[i];
        QStringList skipped;
        ASSERT_EQ(stored.record, TradeRecord::from_dict(doc["trades"][i], &skipped)) << i;
        std::string written;
        stored.record.append_file_text(written, 2);
        EXPECT_EQ(stored.text, written) << i;
        // Kept as the file's own bytes, but for the tidied trade.
        EXPECT_EQ(stored.text_owner == snapshot.trades[0]->text_owner, i != 1234) << i;
    }
    EXPECT_EQ(snapshot.trades[1234]->record.symbol, QStringLiteral("MSFT"));
    JournalCache::instance().clear();
}

// Whether the whole reader's `whole` and the quick read's `quick` are one trade, but for the ids
// each gave a trade or entry that had lost its own (a new one, which differs from read to read).
bool same_but_new_ids(const TradeRecord& quick, TradeRecord whole)
{
    const auto is_new = [](const QString& a, const QString& b) { return a != b && a.size() == 32 && b.size() == 32; };
    if (is_new(quick.trade_id, whole.trade_id)) {
        whole.trade_id = quick.trade_id;
    }
    for (qsizetype i = 0; i < whole.journal_entries.size() && i < quick.journal_entries.size(); ++i) {
        if (is_new(quick.journal_entries[i].entry_id, whole.journal_entries[i].entry_id)) {
            whole.journal_entries[i].entry_id = quick.journal_entries[i].entry_id;
        }
    }
    return quick == whole;
}

// A large journal damaged or changed by hand at one byte, wherever it falls among the parts read
// side by side: the quick read leaves the file to the whole reader, or builds what it builds, and
// never takes a file the whole reader refuses.
TEST(StrictTradeRead, LargeJournalChangedAtOneByteAnywhereReadsAsTheWholeReaderReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    std::vector<TradeRecord> trades;
    const QByteArray good = large_journal(path, trades);
    const test_support::FixedUtcClock clock(QDateTime(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC));  // for lost times
    std::mt19937 pick(20261220);
    int read_quick = 0;
    for (int round = 0; round < 80; ++round) {
        const auto at = static_cast<qsizetype>(pick() % static_cast<unsigned>(good.size()));
        const bool remove = round % 4 == 3;
        const QByteArray changed = test_support::with_byte_changed(good, at, pick(), remove);
        const auto quick = read_journal_file_layout(std::make_shared<const QByteArray>(changed), path);
        if (!quick) {
            continue;  // left to the whole reader
        }
        ++read_quick;
        const std::string where = test_support::where_changed(changed, at, remove);
        Json doc;
        ASSERT_NO_THROW(doc = base::parse_json_text(std::string_view(changed.constData(), changed.size()))) << where;
        const Json& items = doc.at("trades");
        size_t next = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            QStringList skipped;
            std::optional<TradeRecord> whole;
            try {
                whole = TradeRecord::from_dict(items[i], &skipped);
            } catch (const std::exception&) {
                continue;  // one the whole reader cannot build either: kept apart
            }
            ASSERT_LT(next, (*quick)->trades.size()) << where;
            ASSERT_TRUE(same_but_new_ids((*quick)->trades[next]->record, *whole)) << "trade " << i << ", " << where;
            ++next;
        }
        ASSERT_EQ(next, (*quick)->trades.size()) << where;
    }
    EXPECT_GT(read_quick, 10);  // the changes that leave the file in the store's layout
}

}  // namespace
