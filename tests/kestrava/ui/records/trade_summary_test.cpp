#include "kestrava/ui/records/trade_record_summary_dialog.h"
#include "find_child.h"

#include <gtest/gtest.h>

#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace kestrava;

using trade::TradeRecord;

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

// Each event of the journal history is a framed box of its own with room below it, laid out as the
// page's browser lays it out: an opening, three entries and a close give five boxes one under the
// other, none touching the next.
TEST(TradeSummaryJournal, EventsStandApartInFramedBoxes)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    trade.stock_quantity = 50;
    trade.stock_entry_price = 160;
    trade.status = QStringLiteral("closed");
    trade.opened_at = QStringLiteral("2025-01-10T15:00:00Z");
    trade.closed_at = QStringLiteral("2025-02-20T15:00:00Z");
    for (const char* at : {"2025-01-20T15:00:00Z", "2025-02-01T15:00:00Z", "2025-02-20T15:00:00Z"}) {
        trade::JournalEntryRecord entry;
        entry.created_at = QString::fromLatin1(at);
        entry.kind = QStringLiteral("stock_transaction");
        entry.title = QStringLiteral("Sold 20 shares");
        entry.note = QStringLiteral("Trim\ninto strength");
        entry.payload = Json{{"action", "sell"}, {"shares", 20}, {"price", 180.0}, {"fees", 1.0}};
        trade.journal_entries.push_back(entry);
    }
    TradeRecordSummaryDialog dialog(store, trade, UiSettings{});
    QTextDocument document;
    document.setHtml(dialog.journal_html());
    document.setTextWidth(700);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    std::vector<QRectF> boxes;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || table->rows() != 1 || table->columns() != 1) {
            continue;
        }
        const QTextTableCellFormat cell = table->cellAt(0, 0).format().toTableCellFormat();
        EXPECT_GE(cell.topBorder(), 1.0);
        EXPECT_GE(cell.bottomBorder(), 1.0);
        // The frame's rectangle holds its margins; the box drawn is what lies inside them.
        const QTextFrameFormat format = table->frameFormat();
        boxes.push_back(layout->frameBoundingRect(table).adjusted(0, format.topMargin(), 0, -format.bottomMargin()));
    }
    ASSERT_EQ(boxes.size(), 5u);
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i].top() - boxes[i - 1].bottom(), 8.0) << i;
    }
}

// A closed trade's Dashboard shows no present value: its "Current" card and "Current Spot" row both
// read "—", and its stored live price is the spot at close.
TEST(TradeSummaryDashboard, AClosedTradeShowsItsCloseNotACurrentValue)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    TradeRecord trade;
    trade.symbol = QStringLiteral("AAPL");
    trade.status = QStringLiteral("closed");
    trade.stock_quantity = 50;
    trade.stock_entry_price = 160;
    trade.stock_exit_price = 186.87;
    trade.live_snapshot = Json{{"spot_price", 186.87}};
    TradeRecordSummaryDialog dialog(store, trade, UiSettings{});
    const QString html = dialog.overview_html();
    const auto shown = [&html](const QString& label) {
        static const QRegularExpression value(QStringLiteral("^</div><div[^>]*>([^<]*)</div>"));
        const int at = html.indexOf(QStringLiteral(">") + label + QStringLiteral("</div>"));
        return at < 0 ? QStringLiteral("(missing)") : value.match(html.mid(at + label.size() + 1)).captured(1);
    };
    EXPECT_EQ(shown(QStringLiteral("Current")), QStringLiteral("—"));
    EXPECT_EQ(shown(QStringLiteral("Current Spot")), QStringLiteral("—"));
    EXPECT_EQ(shown(QStringLiteral("Spot At Close")), QStringLiteral("186.87"));
}
