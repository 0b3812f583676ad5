// Trades whose symbol, strategy name and note run to thousands of characters: every table of the
// reports window keeps its columns sized to their contents within the cap and the window's width.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "shared/widgets/elided_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrava;

TEST(ReportsLongTexts, EveryTableKeepsItsColumnsInView)
{
    // The journal file lives in a directory of its own that is removed with the test. It is
    // declared before the store, so it outlives it.
    QTemporaryDir dir;
    TradeStore store(dir.filePath("trade_journal.json"));
    const QString symbol(3000, QLatin1Char('W'));
    const QString strategy = QStringLiteral("Iron ") + QString(3000, QLatin1Char('M'));
    // The first trade gains 10 * (120 - 100) = 200 and the second loses 10 * (90 - 100) = -100, so
    // a winner and a loser both carry the long strategy and note. One symbol is long and the other
    // short.
    for (int i = 0; i < 2; ++i) {
        trade::TradeRecord trade;
        trade.trade_id = QStringLiteral("t%1").arg(i);
        trade.symbol = i == 0 ? symbol : QStringLiteral("AAPL");
        trade.strategy_template = strategy;
        trade.notes = QString(3000, QLatin1Char('n'));
        trade.status = "closed";
        trade.opened_at = "2025-03-03T15:00:00Z";
        trade.closed_at = "2025-04-01T15:00:00Z";
        trade.stock_quantity = 10;
        trade.stock_entry_price = 100.0;
        trade.stock_exit_price = i == 0 ? 120.0 : 90.0;
        store.upsert_trade(trade);
    }

    ReportsDialog dialog(store, UiSettings{});
    dialog.resize(1024, 600);
    dialog.show();
    QApplication::processEvents();
    auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    int checked = 0;
    for (int t = 0; t < tabs->count(); ++t) {
        // A tab page that is not current is hidden and would fail the visibility test below, so
        // the page is brought up and its layout run first.
        tabs->setCurrentIndex(t);
        QApplication::processEvents();
        for (QTableView* table : tabs->widget(t)->findChildren<QTableView*>()) {
            if (!table->isVisible() || table->model()->rowCount() == 0) {
                continue;
            }
            ++checked;
            const QHeaderView* header = table->horizontalHeader();
            for (int c = 0; c < header->count(); ++c) {
                // A stretched section takes whatever width is left over, so the cap does not apply
                // to it. The right-edge check below still bounds its table.
                if (header->sectionResizeMode(c) != QHeaderView::Stretch) {
                    EXPECT_LE(header->sectionSize(c), shared::content_column_cap(table))
                        << tabs->tabText(t).toStdString() << " column " << c;
                }
            }
            EXPECT_LE(table->mapTo(&dialog, QPoint(table->width(), 0)).x(), dialog.width())
                << tabs->tabText(t).toStdString();
        }
    }
    // Skipped tables prove nothing, so at least three must have been measured.
    EXPECT_GT(checked, 2);
    // Qt raises a resize to the minimum width, hence the larger of the two.
    EXPECT_EQ(dialog.width(), std::max(1024, dialog.minimumWidth()));  // the texts widen nothing
}
