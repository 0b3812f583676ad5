/*
 * Checks the CSV exporters at three depths: the text of a single cell, the document built from
 * rows, and the file that ends up on disk. Most file tests feed one shared four-trade journal
 * through an exporter, then compare the returned row count and the bytes read back, often against
 * stored golden files. Others prepare a hostile target first, such as a link, a size limit or a
 * file standing where a folder should be, and check what survives. The last two tests look at the
 * rows themselves, before any text is made from them. Each test that writes works in its own
 * temporary folder, so the tests share no files.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/export_file.h"
#include "kestrava/reports/report_summary_csv.h"
#include "report_test_fixtures.h"

using trade::TradeRecord;

namespace {

// A failed open is recorded with the path but does not stop the test, because the fatal ASSERT
// macros cannot be used in a function that returns a value. The caller then compares against empty
// bytes and fails as well.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The source folder is a macro holding a string literal, joined to the rest of the path at compile
// time, so golden files are read from the source tree and not from a copy beside the test.
QByteArray golden(const QString& name)
{
    return read_file(QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/kestrava/reports/report_golden/") + name);
}

// A small journal that touches every column rule: statuses to normalise, reals like 100.0, 1e-05
// and 1e+16, a note that needs quoting, a payload with an accented letter, a closed leg and a
// stored mark, a stock trade carrying a stray leg, and an incomplete record for the audit.
std::vector<TradeRecord> fixture_journal()
{
    const Json journal = Json::parse(R"([
      {"trade_id": "t-stock", "created_at": "2024-03-01T14:00:00Z", "updated_at": "2024-03-08T16:00:00Z",
       "asset_type": "stock", "symbol": "acme", "company_name": "Acme, Inc.", "status": " Completed ",
       "opened_at": "2024-03-01T14:30:00Z", "closed_at": "2024-03-08T15:45:00Z",
       "thesis_tags": ["momentum", "earnings"], "thesis_summary": "Breakout",
       "stock_position_side": "long", "stock_quantity": 100.0, "stock_entry_price": 10.0,
       "stock_exit_price": 12.5, "fees": 1.0,
       "option_legs": [{"side": "buy", "contracts": 1, "right": "call", "strike": 15.0,
                        "expiration": "2024-04-19", "entry_price": 0.4}],
       "notes": "Sold into \"strength\", then\nwatched",
       "journal_entries": [
         {"entry_id": "e-1", "created_at": "2024-03-02T10:00:00Z", "kind": "stock_transaction",
          "title": "Bought", "note": "Caf\u00e9 chat, fine",
          "payload": {"shares": 10, "action": "buy", "price": 12.5, "memo": "caf\u00e9"}},
         {"entry_id": "e-2", "created_at": "2024-03-09T10:00:00Z", "kind": "journal_review",
          "title": "Weekly Review", "note": "ok"}
       ]},
      {"trade_id": "t-option", "created_at": "2024-04-01T14:00:00Z", "updated_at": "2024-04-01T14:00:00Z",
       "asset_type": "option", "symbol": "SPY", "status": "Open", "opened_at": "2024-04-01T14:05:00Z",
       "strategy_template": "Bull Call Spread", "fees": 0.0,
       "live_snapshot": {"option_marks": [2.25, null]},
       "option_legs": [
         {"side": "buy", "contracts": 2, "right": "call", "strike": 500.0, "expiration": "2030-01-18",
          "entry_price": 1.5},
         {"side": "sell", "contracts": 2, "right": "call", "strike": 510.0, "expiration": "2030-01-18",
          "entry_price": 0.5, "exit_price": 1e-05}
       ]},
      {"trade_id": "t-watch", "created_at": "2024-05-01T14:00:00Z", "updated_at": "2024-05-01T14:00:00Z",
       "asset_type": "stock", "symbol": "BIG", "status": "Watch List", "opened_at": "2024-05-01T14:00:00Z",
       "stock_position_side": "short", "stock_quantity": 1e16, "stock_entry_price": 0.00001,
       "live_snapshot": {"spot_price": 0.00002}},
      {"trade_id": "t-odd", "created_at": "2024-02-01T14:00:00Z", "updated_at": "2024-02-01T14:00:00Z",
       "asset_type": "option", "symbol": "", "status": "paused", "opened_at": "2024-02-01T14:00:00Z"}
    ])");
    std::vector<TradeRecord> trades;
    for (const Json& item : journal) {
        trades.push_back(TradeRecord::from_dict(item));
    }
    return trades;
}

// One row of a table-driven test. The exporters share one signature, so a plain function pointer
// is enough to run them all through the same loop.
struct ExportCase {
    const char* golden_name;
    int (*exporter)(const std::vector<TradeRecord>&, const QString&);
    // Counts data rows without the header line. It is 0 for an export with no rows, even though
    // the file then still holds one line.
    int expected_rows;
};

}  // namespace

TEST(CsvWriter, CellTextAndQuoting)
{
    EXPECT_EQ(kestrava::csv_cell_text(Json(100.0)), "100.0");
    EXPECT_EQ(kestrava::csv_cell_text(Json(1e-05)), "1e-05");
    EXPECT_EQ(kestrava::csv_cell_text(Json(1e16)), "1e+16");
    // The sum is not exactly 0.3 in binary, so all 17 digits are needed for the text to read back
    // as the same double.
    EXPECT_EQ(kestrava::csv_cell_text(Json(0.1 + 0.2)), "0.30000000000000004");
    EXPECT_EQ(kestrava::csv_cell_text(Json(-2)), "-2");
    EXPECT_EQ(kestrava::csv_cell_text(Json(nullptr)), "");
    EXPECT_EQ(kestrava::csv_cell_text(Json(std::numeric_limits<double>::infinity())), "inf");

    // The header is the union of the keys in the order they first appear: a and b from the first
    // row, then c from the second. A row without a column leaves it blank, hence the trailing
    // comma in row one and the leading comma in row two. Quotes, line breaks and commas cause
    // quoting, while the spaces around x are kept without it.
    std::vector<kestrava::ExportRow> rows{{{"a", " x "}, {"b", "say \"hi\""}}, {{"b", "l1\nl2"}, {"c", "1,2"}}};
    EXPECT_EQ(kestrava::csv_document(rows), "a,b,c\r\n x ,\"say \"\"hi\"\"\",\r\n,\"l1\nl2\",\"1,2\"\r\n");
    // With no rows there are no keys to make a header from, so the document is the single word
    // "empty" and a line end.
    EXPECT_EQ(kestrava::csv_document({}), "empty\r\n");
}

TEST(CsvWriter, TextCellsThatASpreadsheetWouldRunAsFormulasAreQuoted)
{
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front, unless the whole
    // text reads as a number: "-2+3" is changed but "-12.5" is not. Only the first character
    // counts, so "a=b" passes through.
    const std::pair<Json, std::string> cases[] = {
        {Json("=HYPERLINK(\"http://x\",\"y\")"), "'=HYPERLINK(\"http://x\",\"y\")"},
        {Json("+cmd|' /C calc'!A0"), "'+cmd|' /C calc'!A0"},
        {Json("-2+3"), "'-2+3"},
        {Json("@SUM(A1:A2)"), "'@SUM(A1:A2)"},
        {Json("\tTAB"), "'\tTAB"},
        {Json("\rCR"), "'\rCR"},
        {Json("AAPL"), "AAPL"},
        {Json("a=b"), "a=b"},
        {Json("-12.5"), "-12.5"},  // a number held as text stays a number
        {Json("+3"), "+3"},
        {Json(-12.5), "-12.5"},  // numbers are written as numbers
        {Json(-2), "-2"},
        {Json(""), ""},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(kestrava::csv_cell_text(value), text) << value.dump();
    }
    // The apostrophe belongs to the cell's text, so it lands inside the CSV quotes: @x, y becomes
    // '@x, y and is then quoted because of its comma.
    std::vector<kestrava::ExportRow> rows{{{"symbol", "=1+1"}, {"note", "@x, y"}}};
    EXPECT_EQ(kestrava::csv_document(rows), "symbol,note\r\n'=1+1,\"'@x, y\"\r\n");
}

TEST(CsvExport, AnExportReplacesALinkPlantedAtItsNameInsteadOfWritingThroughIt)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside.txt");
    {
        // The inner block closes the file, so its text is on disk before the export runs.
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not yours");
    }
    const QString target = dir.filePath("exports/kestrava_trades.csv");
    QDir().mkpath(dir.filePath("exports"));
    // The first argument is the file pointed at and the second the name of the link. The exports
    // folder has to exist by now, since making a link does not create folders.
    ASSERT_TRUE(QFile::link(outside, target));
    EXPECT_EQ(kestrava::export_trades_csv(fixture_journal(), target), 4);
    // The name must now hold a regular file. Opening the target for writing would have followed
    // the link, kept it in place and overwritten outside.txt.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(read_file(outside), QByteArray("not yours"));
    EXPECT_TRUE(read_file(target).startsWith("trade_id,"));
}

TEST(CsvExport, GoldenFilesForEveryExport)
{
    QTemporaryDir dir;
    const std::vector<TradeRecord> trades = fixture_journal();
    // The legs count is 2 although the journal holds three legs, because the one on the stock
    // trade is left out. In the summary count, 15 is what an empty journal also yields, and the
    // remaining terms come from the trades.
    const ExportCase cases[] = {
        {"trades.csv", kestrava::export_trades_csv, 4},
        {"journal_entries.csv", kestrava::export_journal_csv, 2},
        {"option_legs.csv", kestrava::export_option_legs_csv, 2},
        {"audit.csv", kestrava::export_audit_csv, 9},
        {"report_summary.csv", kestrava::export_report_summary_csv, 15 + 1 + 4 + 4 + 2},
    };
    for (const ExportCase& item : cases) {
        SCOPED_TRACE(item.golden_name);
        // Neither nested nor nested/more exists at first, so the exporter has to create the
        // missing folders itself.
        const QString path = dir.filePath(QStringLiteral("nested/more/") + QString::fromUtf8(item.golden_name));
        EXPECT_EQ(item.exporter(trades, path), item.expected_rows);
        // Compared byte for byte, line ends included. The conversion to std::string makes a
        // mismatch print as text.
        EXPECT_EQ(read_file(path).toStdString(), golden(QString::fromUtf8(item.golden_name)).toStdString());
    }
}

TEST(CsvExport, EmptyJournalGoldenFiles)
{
    QTemporaryDir dir;
    const ExportCase cases[] = {
        {"empty.csv", kestrava::export_trades_csv, 0},
        {"empty.csv", kestrava::export_journal_csv, 0},
        {"empty.csv", kestrava::export_option_legs_csv, 0},
        {"empty.csv", kestrava::export_audit_csv, 0},
        {"report_summary_empty.csv", kestrava::export_report_summary_csv, 15},
    };
    // Four cases share the golden name empty.csv, so the output files are numbered to keep one
    // exporter's file from standing in for another's.
    int n = 0;
    for (const ExportCase& item : cases) {
        SCOPED_TRACE(item.golden_name);
        const QString path = dir.filePath(QStringLiteral("out%1.csv").arg(n++));
        EXPECT_EQ(item.exporter({}, path), item.expected_rows);
        EXPECT_EQ(read_file(path).toStdString(), golden(QString::fromUtf8(item.golden_name)).toStdString());
    }
    // Only stock trades (one even carrying a leg) and no journal entries: both files stay "empty".
    std::vector<TradeRecord> stock_only{fixture_journal()[2], fixture_journal()[0]};
    // Index 1 here is t-stock, the one trade with journal entries. Clearing them leaves the
    // journal export nothing to list, while its stray leg stays to show that the legs export skips
    // stock trades.
    stock_only[1].journal_entries.clear();
    EXPECT_EQ(kestrava::export_option_legs_csv(stock_only, dir.filePath("legs.csv")), 0);
    EXPECT_EQ(read_file(dir.filePath("legs.csv")), QByteArray("empty\r\n"));
    EXPECT_EQ(kestrava::export_journal_csv(stock_only, dir.filePath("journal.csv")), 0);
    EXPECT_EQ(read_file(dir.filePath("journal.csv")), QByteArray("empty\r\n"));
}

TEST(CsvExport, FailedWriteLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava_trades.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export\r\n");
    }
    // Writes beyond 64 bytes fail (as on a full disk), whoever runs the test.
    std::vector<TradeRecord> trades = fixture_journal();
    // The limit and the signal handler belong to the whole process, so both are saved here and put
    // back below.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the exporter can report.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    // The exception is caught and noted in a flag instead of using EXPECT_THROW, so that its
    // message can be checked too.
    try {
        kestrava::export_trades_csv(trades, path);
    } catch (const kestrava::FileOperationError& error) {
        failed = true;
        EXPECT_FALSE(error.message().isEmpty());
    }
    // Restored before the remaining checks, since the limit would also apply to other files the
    // process writes, such as a test log.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_TRUE(failed);
    EXPECT_EQ(read_file(path), QByteArray("previous export\r\n"));
    // Hidden files are counted as well, so a partly written temporary file left beside the target
    // would raise the count above 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CsvExport, ExistingTargetIsReplacedAndCountMatchesDataLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava_trades.csv");
    EXPECT_EQ(kestrava::export_trades_csv(fixture_journal(), path), 4);
    // The second export is shorter than the first, so rows left over from the old file would show
    // up in the line count.
    EXPECT_EQ(kestrava::export_trades_csv({fixture_journal()[1]}, path), 1);
    const QList<QByteArray> lines = read_file(path).split('\n');
    EXPECT_EQ(lines.size(), 3);  // header, one data line, and the empty rest after the last CR LF
    // Splitting on line feeds works for t-option because none of its cells contains one. The note
    // of t-stock has a line break inside quotes and would add a line.
    EXPECT_TRUE(lines[1].startsWith("t-option,"));
}

TEST(CsvExport, TargetBehindAFileFailsBeforeWriting)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path treats a regular file as a folder, so no folder can be made there. The trade list
    // is empty, which leaves the path as the cause of the failure.
    EXPECT_THROW(kestrava::export_trades_csv({}, dir.filePath("blocker/out.csv")), kestrava::FileOperationError);
}

TEST(ReportSummaryCsv, SectionsColumnsAndPartialReports)
{
    // The unknown keys show how rows are built: "extra" in the monthly row is dropped, while
    // "bonus" in the strategy row becomes a column. The month and the strategy name go into the
    // name column, but a tag gets its own. Numbers keep their kind, so 0 and 0.0 are written
    // differently, and null is a blank cell.
    Json report = Json::parse(R"({
      "summary": {"total_trades": 1, "realized_pl": 0},
      "monthly_rows": [{"month": "2024-01", "trades": 1, "wins": 0, "losses": 0, "realized_pl": 0.0, "extra": 9}],
      "strategy_rows": [{"name": "Long Stock", "trades": 1, "active": 1, "watchlist": 0, "closed": 0,
                         "realized_pl": 0, "win_rate": null, "avg_pl": null, "bonus": "x"}],
      "tag_rows": [{"tag": "momentum", "trades": 1, "realized_pl": 0, "avg_pl": null}]
    })");
    const std::string text = kestrava::csv_document(kestrava::report_summary_rows(report));
    EXPECT_EQ(text,
              "section,name,value,trades,wins,losses,realized_pl,active,watchlist,closed,win_rate,avg_pl,bonus,tag\r\n"
              "summary,total_trades,1,,,,,,,,,,,\r\n"
              "summary,realized_pl,0,,,,,,,,,,,\r\n"
              "monthly,2024-01,,1,0,0,0.0,,,,,,,\r\n"
              "strategy,Long Stock,,1,,,0,1,0,0,,,x,\r\n"
              "tag,,,1,,,0,,,,,,,momentum\r\n");
    EXPECT_TRUE(kestrava::report_summary_rows(Json::object()).empty());
    // The strategy row starts with nine keys, bonus included. A section key added in place, or a
    // name taken out, would change that count.
    EXPECT_EQ(report.at("strategy_rows")[0].size(), 9u);  // the report is not changed
}

TEST(CsvExport, ALongJournalsRowsFollowItsTradesInOrder)
{
    // Enough trades to be listed side by side: the rows still come trade by trade, and within a
    // trade entry by entry and leg by leg.
    std::vector<TradeRecord> trades;
    std::vector<std::string> expected_entries;
    std::vector<std::string> expected_legs;
    // Entries cycle through 0, 1 and 2 per trade, and odd trades are options with two legs. For i
    // = 5 this gives entries t5-e0 and t5-e1 and legs t5#1 and t5#2. The uneven counts mean a
    // row's position cannot be worked out from its trade's index alone.
    for (int i = 0; i < 2500; ++i) {
        const std::string id = QStringLiteral("t%1").arg(i).toStdString();
        Json entries = Json::array();
        for (int e = 0; e < i % 3; ++e) {
            const std::string entry = id + QStringLiteral("-e%1").arg(e).toStdString();
            entries.push_back({{"entry_id", entry}, {"note", "n"}});
            expected_entries.push_back(entry);
        }
        Json legs = Json::array();
        if (i % 2) {
            // Starts at 1 because the exported leg_index counts from 1, and the expected keys are
            // built from the same number.
            for (int l = 1; l <= 2; ++l) {
                legs.push_back({{"side", "buy"}, {"right", "call"}, {"strike", 100 + l}, {"contracts", 1}});
                expected_legs.push_back(id + QStringLiteral("#%1").arg(l).toStdString());
            }
        }
        trades.push_back(report_fixtures::journal_trade({{"trade_id", id},
                                                         {"asset_type", i % 2 ? "option" : "stock"},
                                                         {"journal_entries", entries},
                                                         {"option_legs", legs}}));
    }
    std::vector<std::string> ids;
    for (const Json& row : kestrava::trade_export_rows(trades)) {
        ids.push_back(row["trade_id"].get<std::string>());
    }
    // Fatal on purpose: the loop below indexes both lists with one counter and would read past the
    // end if the sizes differed.
    ASSERT_EQ(ids.size(), trades.size());
    for (size_t i = 0; i < trades.size(); ++i) {
        EXPECT_EQ(ids[i], trades[i].trade_id.toStdString());
    }
    std::vector<std::string> entries;
    for (const Json& row : kestrava::journal_export_rows(trades)) {
        entries.push_back(row["entry_id"].get<std::string>());
    }
    EXPECT_EQ(entries, expected_entries);
    std::vector<std::string> legs;
    for (const Json& row : kestrava::option_leg_export_rows(trades)) {
        // Joins the trade and the leg number into the form used above, such as t1#2, so one
        // comparison covers both the order of trades and the order of legs within each.
        legs.push_back(row["trade_id"].get<std::string>() + "#" + std::to_string(row["leg_index"].get<int>()));
    }
    EXPECT_EQ(legs, expected_legs);
}
