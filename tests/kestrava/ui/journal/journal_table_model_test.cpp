// The journal table's columns: their titles, order, alignment, muted colour and cell texts, as a
// user sees them, for a stock trade and an option trade.
#include "kestrava/ui/journal/journal_table_model.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

using namespace kestrava;

using trade::TradeRecord;

namespace {

TradeRecord stock_trade()
{
    TradeRecord t;
    t.trade_id = "s1";
    t.opened_at = "2025-01-03T10:15:00Z";
    t.symbol = "BRK.B";
    t.company_name = "Berkshire";
    t.status = "closed";
    t.stock_quantity = 120;
    t.stock_entry_price = 410.5;
    t.stock_exit_price = 420.25;
    return t;
}

TradeRecord option_trade()
{
    TradeRecord t;
    t.trade_id = "o1";
    t.opened_at = "2024-12-31T09:30:00Z";
    t.asset_type = "option";
    t.symbol = "SPY";
    t.strategy_template = "Bull Put Spread";
    t.status = "watchlist";
    t.option_legs.push_back(trade::OptionLegRecord{.side = "sell",
                                                   .contracts = 2,
                                                   .right = "put",
                                                   .strike = 95.0,
                                                   .expiration = "2025-03-21",
                                                   .entry_price = 1.25});
    t.option_legs.push_back(trade::OptionLegRecord{
        .side = "buy", .contracts = 2, .right = "put", .strike = 90.0, .expiration = "2025-03-21", .entry_price = 0.5});
    return t;
}

TEST(JournalTableModel, ColumnsShowTheirTitlesTextsAndLooksInOrder)
{
    const QColor muted("#778899");
    JournalTableModel model(muted, false);
    model.set_trades({stock_trade(), option_trade()});
    struct Column {
        const char* header;
        bool centred;
        bool muted;
        const char* stock;
        const char* option;
    };
    const std::vector<Column> columns = {
        {"Opened", true, false, "2025-01-03 10:15", "2024-12-31 09:30"},
        {"Symbol", false, false, "BRK.B", "SPY"},
        {"Type", true, false, "Stock", "Option"},
        {"Size", true, true, "120 sh", "4 contracts"},
        {"Strategy", false, false, "Long Stock", "Bull Put Spread"},
        {"Expiration", true, false, "\u2014", "2025-03-21"},
        {"Status", true, true, "Closed", "Watchlist"},
        {"Entry", true, false, "410.50", "-$150.00"},
        {"Current", true, false, "\u2014", "L1 1.25, L2 0.50"},
        {"P/L", true, false, "+$1,170.00", "+$0.00"},
    };
    ASSERT_EQ(model.columnCount(), static_cast<int>(columns.size()));
    for (int c = 0; c < model.columnCount(); ++c) {
        const Column& column = columns[static_cast<size_t>(c)];
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(column.header)) << c;
        for (int r = 0; r < 2; ++r) {
            const QModelIndex at = model.index(r, c);
            EXPECT_EQ(at.data(Qt::TextAlignmentRole).isValid(), column.centred) << column.header;
            if (column.centred) {
                EXPECT_EQ(at.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << column.header;
            }
            if (column.muted) {
                EXPECT_EQ(at.data(Qt::ForegroundRole).value<QBrush>().color(), muted) << column.header;
            }
        }
        EXPECT_EQ(model.index(0, c).data().toString(), QString::fromUtf8(column.stock)) << column.header;
        EXPECT_EQ(model.index(1, c).data().toString(), QString::fromUtf8(column.option)) << column.header;
    }
    // The P/L shows a gain in its colour; nothing made or lost keeps the table's.
    const int pnl = model.columnCount() - 1;
    EXPECT_EQ(model.index(0, pnl).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#0a7d12"));
    EXPECT_FALSE(model.index(1, pnl).data(Qt::ForegroundRole).isValid());
    // The first column carries the trade's id for the selection.
    EXPECT_EQ(model.index(1, 0).data(Qt::UserRole).toString(), "o1");
    EXPECT_FALSE(model.index(1, 1).data(Qt::UserRole).isValid());
}

}  // namespace

// A long journal's rows share one copy of each text that repeats down it (days, types, sizes,
// strategies, expirations, statuses), and keep a copy of their own of the numbers: the rows are
// held beside the records, and a copy per row of each would make them a third of the journal.
TEST(JournalTableModel, RowsBuiltTogetherShareTheirRepeatedTexts)
{
    std::vector<TradeRecord> trades(400, option_trade());
    for (size_t i = 0; i < trades.size(); ++i) {
        trades[i].trade_id = QStringLiteral("o%1").arg(i);
        trades[i].option_legs[0].entry_price = 1.0 + static_cast<double>(i) / 100.0;
    }
    const std::vector<JournalRow> rows = journal_rows_for_trades(trades);
    ASSERT_EQ(rows.size(), trades.size());
    using Col = JournalColumn;
    for (const Col column : {Col::Opened, Col::Type, Col::Size, Col::Strategy, Col::Expiration, Col::Status}) {
        EXPECT_EQ(rows[0].cell(column), rows[1].cell(column));
        // One copy: the same characters (a text built into the program has no count to share).
        EXPECT_EQ(rows[0].cell(column).constData(), rows[1].cell(column).constData()) << column_index(column);
    }
    EXPECT_EQ(rows[0].haystack.constData(), rows[1].haystack.constData());
    EXPECT_NE(rows[0].cell(Col::Entry), rows[1].cell(Col::Entry));
}
