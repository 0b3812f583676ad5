// One stock trade's P/L must read the same wherever it is shown. Each history below is built by
// the journal's own transaction step (partial sales keep their result in the entries'
// "realized_pl"), stored, read back, and then read through every place that shows the figure.
#include "kestrava/home/home_metrics.h"
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/report_data.h"
#include "kestrava/reports/report_summary_csv.h"
#include "kestrava/ui/journal/journal_table_model.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/records/trade_record_summary_dialog.h"
#include "trade/trade_pl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <vector>

using namespace kestrava;

using trade::TradeRecord;

namespace {

struct Step {
    const char* action;
    double shares;
    double price;
    double fees;
};

struct History {
    const char* name;
    const char* side;  // of the opening position
    double quantity;
    double entry;
    std::vector<Step> steps;
    std::optional<double> spot_after;  // live price stored after the last step (open trades)
    bool closed;
    double pl;  // fees included
};

Json step_payload(const Step& s)
{
    return Json{{"action", s.action}, {"shares", s.shares}, {"price", s.price}, {"fees", s.fees}, {"note", ""}};
}

TradeRecord build(const History& h)
{
    TradeRecord trade;
    trade.trade_id = QString::fromLatin1(h.name);
    trade.symbol = QStringLiteral("ACME");
    trade.stock_position_side = QString::fromLatin1(h.side);
    trade.stock_quantity = h.quantity;
    trade.stock_entry_price = h.entry;
    trade.opened_at = QStringLiteral("2025-03-03T15:00:00Z");
    for (const Step& s : h.steps) {
        journal::apply_stock_transaction(trade, step_payload(s));
    }
    if (h.spot_after) {
        trade.live_snapshot = Json{{"spot_price", *h.spot_after}};
    }
    return trade;
}

// The value of the metric tile labelled `label`, tags dropped.
QString tile_value(const QString& html, const QString& label)
{
    const int at = html.indexOf(QStringLiteral(">") + label + QStringLiteral("</div>"));
    if (at < 0) {
        return QStringLiteral("<no tile>");
    }
    const int value = html.indexOf(QStringLiteral("class='value"), at);
    const int start = html.indexOf(QLatin1Char('>'), value) + 1;
    const int end = html.indexOf(QStringLiteral("</div>"), start);
    QString text = html.mid(start, end - start);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

// The cells of the line whose first cells are `lead` in a CSV file with a header line.
std::optional<double> csv_number(const QString& path, const QString& column, const QStringList& lead = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    const QStringList header = lines.first().split(QLatin1Char(','));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char(','));
        if (cells.mid(0, lead.size()) != lead) {
            continue;
        }
        const int c = header.indexOf(column);
        bool ok = false;
        const double v = c >= 0 && c < cells.size() ? cells[c].toDouble(&ok) : 0.0;
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    return std::nullopt;
}

const std::vector<History>& histories()
{
    static const std::vector<History> all = {
        // +80 on the first sale, -120 on the second, fees 1.25.
        {"partial_sales", "long", 100, 10, {{"sell", 40, 12, 0.50}, {"sell", 60, 8, 0.75}}, std::nullopt, true, -41.25},
        // +60 then -70, fees 2.
        {"short_cover", "short", 100, 20, {{"buy", 30, 18, 1.0}, {"buy", 70, 21, 1.0}}, std::nullopt, true, -12.0},
        // The long closes at +200 and a short 50 at 12 opens; covering it at 11 makes +50; fees 2.
        {"flip", "long", 100, 10, {{"sell", 150, 12, 1.0}, {"buy", 50, 11, 1.0}}, std::nullopt, true, 248.0},
        // +200 closes the trade; reopened with 50 at 11: +40 on 20, then -60 on the last 30; fees 4.
        {"reopened",
         "long",
         100,
         10,
         {{"sell", 100, 12, 1.0}, {"buy", 50, 11, 1.0}, {"sell", 20, 13, 1.0}, {"sell", 30, 9, 1.0}},
         std::nullopt,
         true,
         176.0},
        // Average 11 on 200, +100 on 50 sold, 150 left open at 11.5: +75 open; fees 2.
        {"add_then_partial", "long", 100, 10, {{"buy", 100, 12, 1.0}, {"sell", 50, 13, 1.0}}, 11.5, false, 173.0},
    };
    return all;
}

}  // namespace

TEST(StockPlEverywhere, EveryWindowShowsTheStoredRealizedResult)
{
    for (const History& h : histories()) {
        SCOPED_TRACE(h.name);
        QTemporaryDir dir;
        TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
        TradeRecord built = build(h);
        store.upsert_trade(built);
        const std::optional<TradeRecord> stored = store.get_trade(built.trade_id);
        ASSERT_TRUE(stored);
        const TradeRecord& trade = *stored;
        ASSERT_EQ(trade.is_closed(), h.closed);
        const QString pl_text = records::signed_money_text(h.pl);

        // The store's rule and the journal window's P/L column.
        ASSERT_TRUE(trade::known_pl(trade));
        EXPECT_NEAR(*trade::known_pl(trade), h.pl, 1e-9);
        const auto column = journal_row_for_trade(trade).pnl;
        ASSERT_TRUE(column);
        EXPECT_NEAR(*column, h.pl, 1e-9);

        // The trade summary's Dashboard and Position tabs.
        TradeRecordSummaryDialog summary(store, trade, UiSettings{});
        EXPECT_EQ(tile_value(summary.overview_html(), QStringLiteral("Known P/L")), pl_text);
        EXPECT_EQ(tile_value(summary.position_html(), QStringLiteral("Known P/L")), pl_text);

        // The stock transaction dialog's current position.
        StockTransactionDialog transaction(trade);
        EXPECT_TRUE(
            transaction.current_position_html().contains(QStringLiteral("<b>Current Trade P/L:</b> ") + pl_text))
            << transaction.current_position_html().toStdString();

        // Home metrics and the report count realized results of closed trades.
        const HomeMetrics home = compute_home_metrics({trade});
        const Json summary_json = build_report_data({trade}).summary.to_json();
        if (h.closed) {
            ASSERT_TRUE(home.realized_sum());
            EXPECT_NEAR(*home.realized_sum(), h.pl, 1e-9);
            EXPECT_NEAR(summary_json["realized_pl"].get<double>(), h.pl, 1e-9);
        } else {
            EXPECT_FALSE(home.realized_sum());
        }
        EXPECT_NEAR(summary_json["known_total_pl"].get<double>(), h.pl, 1e-9);

        // Both CSV files.
        const QString trades_csv = dir.filePath(QStringLiteral("trades.csv"));
        export_trades_csv({trade}, trades_csv);
        const auto csv_known = csv_number(trades_csv, QStringLiteral("known_pl"));
        ASSERT_TRUE(csv_known);
        EXPECT_NEAR(*csv_known, h.pl, 1e-9);
        const QString report_csv = dir.filePath(QStringLiteral("report.csv"));
        export_report_summary_csv({trade}, report_csv);
        const auto csv_total = csv_number(report_csv, QStringLiteral("value"),
                                          {QStringLiteral("summary"), QStringLiteral("known_total_pl")});
        ASSERT_TRUE(csv_total);
        EXPECT_NEAR(*csv_total, h.pl, 1e-9);
    }
}

TEST(StockPlEverywhere, StockDialogCountsEarlierSalesWhileThePositionIsOpen)
{
    // Buy 100 at 10, sell 40 at 12 (fee 0.50): 60 left, +80 realized; at 11 the 60 make +60.
    TradeRecord trade;
    trade.symbol = QStringLiteral("ACME");
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    journal::apply_stock_transaction(trade, step_payload({"sell", 40, 12, 0.50}));
    trade.live_snapshot = Json{{"spot_price", 11.0}};
    ASSERT_FALSE(trade.is_closed());
    StockTransactionDialog dialog(trade);
    EXPECT_TRUE(dialog.current_position_html().contains(QStringLiteral("<b>Current Trade P/L:</b> +$139.50")))
        << dialog.current_position_html().toStdString();
    EXPECT_TRUE(dialog.current_position_html().contains(QStringLiteral("<b>Position:</b> Long 60 sh")));
}
