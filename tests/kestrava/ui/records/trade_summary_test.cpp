#include "kestrava/ui/records/trade_record_summary_dialog.h"
#include "find_child.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

// The label/value pairs of the "Trade Setup" grid, in order.
QStringList setup_labels(const QString& html)
{
    const int start = html.indexOf(QStringLiteral("<h2>Trade Setup</h2>"));
    const int end = html.indexOf(QStringLiteral("<h2>Current Thesis</h2>"));
    QStringList labels;
    static const QRegularExpression label(QStringLiteral("<div class='label'>([^<]*)</div>"));
    auto it = label.globalMatch(html.mid(start, end - start));
    while (it.hasNext()) {
        labels << it.next().captured(1);
    }
    return labels;
}

}  // namespace

TEST(TradeSummaryDashboard, PlanRowsFollowTheJournalRow)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    trade.thesis_payload = Json{{"portfolio_trade_plan_title", "Income <plan>"},
                                {"portfolio_trade_plan_max_risk", 500.0},
                                {"portfolio_trade_plan_objective_mode", "profit_target"},
                                {"portfolio_trade_plan_objective_value", 250.0}};
    TradeRecordSummaryDialog dialog(store, trade, UiSettings{});
    const QString html = dialog.overview_html();
    const QStringList labels = setup_labels(html);
    ASSERT_GE(labels.size(), 18);
    EXPECT_EQ(labels.mid(labels.indexOf(QStringLiteral("Journal"))),
              (QStringList{QStringLiteral("Journal"), QStringLiteral("Trade Plan"), QStringLiteral("Plan Max Risk"),
                           QStringLiteral("Plan Profit Target")}));
    EXPECT_TRUE(html.contains(QStringLiteral("Income &lt;plan&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("$500.00")));
    EXPECT_TRUE(html.contains(QStringLiteral("$250.00")));

    // Without a plan the grid ends with the journal row.
    trade.thesis_payload = Json::object();
    TradeRecordSummaryDialog plain(store, trade, UiSettings{});
    EXPECT_EQ(setup_labels(plain.overview_html()).last(), QStringLiteral("Journal"));
}

TEST(TradeSummaryDashboard, HugeStoredValuesAreCutWithTheWholeTextAsToolTip)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    trade.company_name = QStringLiteral("<b>") + QString(300, QLatin1Char('W')) + QStringLiteral("</b>");
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    trade.fees = 1e308;
    TradeRecordSummaryDialog dialog(store, trade, UiSettings{});
    dialog.resize(1024, 600);
    dialog.show();

    // The Fees tile shows a cut text; its title holds the whole amount.
    const QString position = dialog.position_html();
    const int fees = position.indexOf(QStringLiteral(">Fees</div>"));
    ASSERT_GE(fees, 0);
    const QString tile = position.mid(fees, position.indexOf(QStringLiteral("</td>"), fees) - fees);
    EXPECT_TRUE(tile.contains(QStringLiteral("<span title='$100,000,000,")));
    EXPECT_TRUE(tile.contains(QStringLiteral("\u2026</span>")));
    EXPECT_LT(tile.size(), 800);

    // The header line is elided; its tool tip shows the stored text as written, not as markup.
    auto* subtitle = child<QLabel>(dialog, "subtitleLabel");
    EXPECT_LE(subtitle->mapTo(&dialog, QPoint(subtitle->width(), 0)).x(), dialog.width());
    EXPECT_TRUE(subtitle->toolTip().startsWith(QStringLiteral("<qt>&lt;b&gt;WWW")));
    EXPECT_LE(dialog.width(), 1024);
}
