// The built program started over a journal, its launch gate answered through an X server as a
// user answers it (program_under_x.h): until Agree nothing is asked of the quote service and no
// file changes, a declined gate leaves every file as it was, Agree settles the trades due; and the
// start reads the journal file once.
#include "program_under_x.h"

#include "kestrava/journal/trade_store.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/option_leg_record.h"
#include "support/temp_tree.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::ProgramRun;
using test_support::XServer;

const QByteArray SETTINGS = "{\n  \"ui\": {\n    \"theme\": \"dark_graphite\",\n    \"scale\": 1.0\n  }\n}";

QDate new_york_today()
{
    return QDateTime::currentDateTime().toTimeZone(QTimeZone("America/New_York")).date();
}

// A weekday three or more days back in New York: an expiration whose settlement is due.
QDate expired_day()
{
    QDate day = new_york_today().addDays(-3);
    while (day.dayOfWeek() > 5) {
        day = day.addDays(-1);
    }
    return day;
}

trade::TradeRecord stock_trade(const QString& id, const QString& notes = {})
{
    trade::TradeRecord t;
    t.trade_id = id;
    t.created_at = t.updated_at = t.opened_at = QStringLiteral("2024-01-02T15:00:00Z");
    t.symbol = QStringLiteral("MSFT");
    t.stock_quantity = 10.0;
    t.stock_entry_price = 100.0;
    t.notes = notes;
    return t;
}

// A short call on AAPL that expired a few days ago and waits for its settlement.
trade::TradeRecord due_option_trade()
{
    trade::TradeRecord t;
    t.trade_id = QStringLiteral("due");
    t.created_at = t.updated_at = t.opened_at = QStringLiteral("2024-06-03T15:00:00Z");
    t.asset_type = QStringLiteral("option");
    t.symbol = QStringLiteral("AAPL");
    t.option_legs = {test_support::option_leg("sell", 1, "call", 150,
                                              expired_day().toString(Qt::ISODate).toUtf8().constData(), 3.0)};
    return t;
}

struct StoredFile {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const StoredFile&) const = default;
};

// Every file under `folder` but the logs, by its path inside the folder.
QMap<QString, StoredFile> files_of(const QString& folder)
{
    QMap<QString, StoredFile> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!name.startsWith(QLatin1String("logs/"))) {
            files.insert(name, {read_text_file(path), QFileInfo(path).lastModified()});
        }
    }
    return files;
}

QStringList names_of(const QMap<QString, StoredFile>& files)
{
    return files.keys();
}

std::string requests_text(const test_support::FakeQuoteServer& server)
{
    std::string out;
    for (const auto& request : server.requests()) {
        out += request.method + " " + request.target + "\n";
    }
    return out;
}

bool asked_for_chart(const test_support::FakeQuoteServer& server, const std::string& symbol)
{
    for (const auto& request : server.requests()) {
        if (request.path == "/v8/finance/chart/" + symbol) {
            return true;
        }
    }
    return false;
}

// The stored trade with `id`, as the file holds it.
QJsonObject stored_trade(const QString& path, const QString& id)
{
    const QJsonArray trades = QJsonDocument::fromJson(read_text_file(path)).object().value("trades").toArray();
    for (const QJsonValue& trade : trades) {
        if (trade.toObject().value("trade_id").toString() == id) {
            return trade.toObject();
        }
    }
    return {};
}

// A data folder of a user who has started the program before (settings and journal in place,
// last written an hour ago), the journal holding a trade due for settlement, and a quote service
// on loopback that answers the settlement's chart request and counts every request.
class DueJournalStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(x.display().isEmpty()) << x.error().toStdString();
        ASSERT_TRUE(QFileInfo(ProgramRun::program_path()).isExecutable()) << ProgramRun::program_path().toStdString();
        write_file_checked(data + "/ui_settings.json", SETTINGS);
        kestrava::TradeStore(journal).save_trades({due_option_trade(), stock_trade("plain")});
        for (const QString& name : {QStringLiteral("ui_settings.json"), QStringLiteral("trade_journal.json")}) {
            QFile file(data + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        server.serve_history(
            "AAPL", test_support::make_daily_history("AAPL", new_york_today(), std::vector<double>(30, 152.35)));
    }

    XServer x;
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    QString journal = data + "/trade_journal.json";
    test_support::FakeQuoteServer server;
    QMap<QString, QString> env{{"KESTRAVA_QUOTE_BASE_URL", QString::fromStdString(server.base_url())}};
};

TEST_F(DueJournalStart, AGateLeftOpenAndClosedLeavesEveryFileAsItWasAndAsksTheServiceNothing)
{
    const QMap<QString, StoredFile> before = files_of(data);
    ProgramRun run(x, data, env);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for("gate_shown", 60000));
    QThread::sleep(10);  // the user reads the agreements
    // Escape closes the gate as its Close button does: declined.
    ASSERT_TRUE(run.key_at_gate("Escape"));
    EXPECT_EQ(run.wait_for_exit(30000), 0);

    const QMap<QString, StoredFile> after = files_of(data);
    EXPECT_EQ(names_of(after), names_of(before));
    EXPECT_TRUE(after == before) << "a file changed before the agreement was accepted";
    EXPECT_EQ(requests_text(server), "");
    EXPECT_TRUE(read_text_file(data + "/logs/vantrel_app.log").contains("Launch agreement declined or closed"));
}

TEST_F(DueJournalStart, AgreeSettlesTheDueTradeAndWritesItBack)
{
    const QByteArray stored = read_text_file(journal);
    ProgramRun run(x, data, env);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.key_at_gate("Return"));  // the gate's default button, Agree

    QElapsedTimer waited;
    waited.start();
    while ((read_text_file(journal) == stored || !asked_for_chart(server, "AAPL")) && waited.elapsed() < 30000) {
        QThread::msleep(100);
    }
    EXPECT_TRUE(asked_for_chart(server, "AAPL")) << requests_text(server);
    ASSERT_NE(read_text_file(journal), stored);
    const QJsonObject settled = stored_trade(journal, "due");
    EXPECT_EQ(settled.value("status").toString(), "closed");
    EXPECT_FALSE(settled.value("option_legs").toArray().at(0).toObject().value("exit_price").isNull());
    EXPECT_EQ(run.terminate(), 0);
}

// A journal of about 25 MB, read by a start that is accepted at once and shows the home screen's
// cards: the file is read once (bytes read beyond those of the same start over an empty journal),
// whether it was written a moment ago or its modification time was put an hour back (its change
// time, which only the system sets, is then a moment ago all the same).
TEST(ProgramStartReads, TheJournalIsReadOnceAtStartFreshOrAnHourOld)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << x.error().toStdString();
    ASSERT_TRUE(QFileInfo(ProgramRun::program_path()).isExecutable()) << ProgramRun::program_path().toStdString();
    std::vector<trade::TradeRecord> trades;
    const QString notes = QStringLiteral("Entry on the breakout above the range, stop under the shelf. ").repeated(48);
    for (int i = 0; i < 8000; ++i) {
        trades.push_back(stock_trade(QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')), notes));
    }

    // Bytes the program has read once its cards are painted (and a moment after).
    const auto read_at_home = [&x](const QString& data) -> std::optional<qint64> {
        ProgramRun run(x, data);
        if (!run.started() || !run.key_at_gate("Return") || !run.wait_for("cards_painted", 60000)) {
            return std::nullopt;
        }
        QThread::msleep(1000);
        const std::optional<qint64> read = run.bytes_read();
        run.terminate();
        return read;
    };

    QTemporaryDir tmp;
    const QString empty = tmp.filePath("empty/data");
    write_file_checked(empty + "/ui_settings.json", SETTINGS);
    kestrava::TradeStore(empty + "/trade_journal.json").save_trades({});
    const std::optional<qint64> base = read_at_home(empty);
    ASSERT_TRUE(base);

    struct Case {
        const char* what;
        bool hour_old;
    };
    for (const Case& c : {Case{"fresh", false}, Case{"an hour old", true}}) {
        SCOPED_TRACE(c.what);
        const QString data = tmp.filePath(QString::fromLatin1(c.what).replace(' ', '_') + "/data");
        const QString journal = data + "/trade_journal.json";
        write_file_checked(data + "/ui_settings.json", SETTINGS);
        kestrava::TradeStore(journal).save_trades(trades);
        if (c.hour_old) {
            QFile file(journal);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const qint64 size = QFileInfo(journal).size();
        ASSERT_GT(size, 20'000'000);
        const std::optional<qint64> read = read_at_home(data);
        ASSERT_TRUE(read);
        EXPECT_LE(static_cast<double>(*read - *base), 1.05 * static_cast<double>(size))
            << "read " << *read - *base << " bytes beyond the empty start, of a journal of " << size;
    }
}

}  // namespace
