#include "kestrava/journal/journal_loader.h"

#include "kestrava/journal/journal_cache.h"

#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/search_gate.h"
#include "support/temp_tree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace kestrava;

namespace {

trade::TradeRecord journal_trade(const char* id, const char* opened, const char* expiration = nullptr)
{
    trade::TradeRecord t;
    t.trade_id = id;
    t.created_at = t.updated_at = t.opened_at = opened;
    t.symbol = "AAPL";
    if (expiration) {
        t.asset_type = "option";
        trade::OptionLegRecord leg;
        leg.side = "sell";
        leg.right = "call";
        leg.strike = 150;
        leg.expiration = expiration;
        leg.entry_price = 3.0;
        t.option_legs = {leg};
    } else {
        t.stock_quantity = 10.0;
        t.stock_entry_price = 100.0;
    }
    return t;
}

// "id/status" of each trade in order.
QStringList summary(const JournalLoad& load)
{
    QStringList out;
    for (const auto& t : load.trades) {
        out << t->trade_id + QLatin1Char('/') + t->status;
    }
    return out;
}

class JournalLoaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    QDateTime now = QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC);
    std::shared_ptr<test_support::FakeQuoteClient> fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope{fake};
    quote::PriceHistory history =
        test_support::make_daily_history("AAPL", QDate(2025, 1, 24), {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94});

    TradeStore store()
    {
        return TradeStore(path, [this] { return now; });
    }
    void TearDown() override
    {
        EXPECT_TRUE(test_support::pump_until([this] { return !JournalLoader::instance().busy(path); }, 10000));
    }
};

// A window that asks for the journal while a read of it runs (the program's first, waiting for a
// settlement price) waits without blocking its thread, and gets the journal as it is once that
// read has ended: from that read when nothing was written meanwhile, else from a read after it.
// A receiver that is gone by then gets nothing.
TEST_F(JournalLoaderTest, ARequestDuringARunningReadGetsTheJournalOnceThatReadEnds)
{
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing written meanwhile", [] {}, {"opt/closed", "plain/active"}},
        {"a dialog saves a trade meanwhile",
         [this] {
             trade::TradeRecord added = journal_trade("new", "2025-01-10T00:00:00Z");
             TradeStore(
                 path, [this] { return now; }, PriceSearches::InBackground)
                 .upsert_trade(added);
         },
         {"new/active", "opt/closed", "plain/active"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().save_trades({journal_trade("opt", "2025-01-02T00:00:00Z", "2025-01-17"),
                             journal_trade("plain", "2024-01-01T00:00:00Z")});
        test_support::SearchGate gate(*fake, history);
        JournalLoader& loader = JournalLoader::instance();
        loader.start(store());
        ASSERT_TRUE(gate.wait_until_reached());
        EXPECT_TRUE(loader.busy(path));

        std::optional<JournalLoad> got;
        QObject receiver;
        loader.read(store(), &receiver, [&got](const JournalLoad& load) { got = load; });
        int gone_calls = 0;
        auto* gone = new QObject;
        loader.read(store(), gone, [&gone_calls](const JournalLoad&) { ++gone_calls; });
        delete gone;
        c.meanwhile();
        test_support::pump_for(50);
        EXPECT_FALSE(got.has_value());  // the read still waits for its price

        gate.open();
        ASSERT_TRUE(test_support::pump_until([&] { return got.has_value() && !loader.busy(path); }));
        EXPECT_EQ(summary(*got), c.expected);
        EXPECT_TRUE(got->problem.isEmpty());
        EXPECT_EQ(gate.reached(), 1);  // the later read, if any, had nothing left to settle
        test_support::pump_for(20);
        EXPECT_EQ(gone_calls, 0);
    }
}

// Bytes this process has read so far (/proc/self/io), or -1.
qint64 bytes_read_by_process()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

// The read made while the launch agreement waits only fills the cache: no price is asked for and
// the file and its folder stay as they were. A window's read after it takes the trades from the
// cache without reading the file again, and the settlement follows that read as it follows any.
TEST_F(JournalLoaderTest, AReadAheadAsksNothingAndWritesNothingAndTheWindowsReadAfterItReadsNoFile)
{
    std::vector<trade::TradeRecord> trades = {journal_trade("opt", "2025-01-02T00:00:00Z", "2025-01-17"),
                                              journal_trade("plain", "2024-01-01T00:00:00Z")};
    for (int i = 0; i < 400; ++i) {
        trade::TradeRecord filler = journal_trade("", "2023-01-01T00:00:00Z");
        filler.trade_id = QStringLiteral("filler%1").arg(i);
        filler.notes = QStringLiteral("A note that makes the journal large enough to tell a read. ").repeated(40);
        trades.push_back(filler);
    }
    store().save_trades(trades);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QThread::msleep(50);  // past the moment in which the time stamps could tell two versions apart
    JournalCache::instance().clear();
    const QByteArray stored = read_text_file(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    fake->set_history("AAPL", history);
    JournalLoader& loader = JournalLoader::instance();

    const qint64 before_ahead = bytes_read_by_process();
    loader.read_ahead(path);
    ASSERT_TRUE(test_support::pump_until([&] { return !loader.busy(path); }));
    EXPECT_GE(bytes_read_by_process() - before_ahead, stored.size());
    test_support::pump_for(100);
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_EQ(read_text_file(path), stored);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), files);

    QObject receiver;
    bool settled = false;
    QObject::connect(&loader, &JournalLoader::journal_settled, &receiver, [&settled] { settled = true; });
    std::optional<JournalLoad> got;
    qint64 read_for_window = -1;
    const qint64 before_window = bytes_read_by_process();
    loader.read(TradeStore(
                    path, [this] { return now; }, PriceSearches::InBackground),
                &receiver, [&](const JournalLoad& load) {
                    read_for_window = bytes_read_by_process() - before_window;
                    got = load;
                });
    ASSERT_TRUE(test_support::pump_until([&] { return got.has_value() && settled && !loader.busy(path); }));
    EXPECT_EQ(summary(*got).mid(0, 2), (QStringList{"opt/active", "plain/active"}));  // as stored
    EXPECT_LT(read_for_window, stored.size() / 4);
    EXPECT_FALSE(fake->calls().empty());
    EXPECT_NE(read_text_file(path), stored);
    const auto now_stored = store().load_shared_trades();
    ASSERT_FALSE(now_stored.empty());
    EXPECT_EQ(now_stored[0]->trade_id + QLatin1Char('/') + now_stored[0]->status, "opt/closed");
}

TEST_F(JournalLoaderTest, AJournalThatCannotBeReadIsAProblemWithNoTrades)
{
    write_file_checked(path, "{\"trades\": [");
    std::optional<JournalLoad> got;
    QObject receiver;
    JournalLoader::instance().read(store(), &receiver, [&got](const JournalLoad& load) { got = load; });
    ASSERT_TRUE(test_support::pump_until([&] { return got.has_value(); }));
    EXPECT_TRUE(got->trades.empty());
    EXPECT_TRUE(got->problem.contains(QStringLiteral("cannot be read"))) << got->problem.toStdString();
    EXPECT_EQ(read_text_file(path), QByteArray("{\"trades\": ["));
}

}  // namespace
