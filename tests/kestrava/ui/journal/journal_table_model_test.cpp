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

namespace {

using Trades = std::vector<std::shared_ptr<const TradeRecord>>;

Trades lent(const std::vector<TradeRecord>& trades)
{
    Trades out;
    for (const TradeRecord& t : trades) {
        out.push_back(std::make_shared<const TradeRecord>(t));
    }
    return out;
}

// Every cell, P/L, status, kind and search text of the model, by row.
std::vector<JournalRow> model_rows(const JournalTableModel& model)
{
    std::vector<JournalRow> rows;
    for (int r = 0; r < model.row_count(); ++r) {
        rows.push_back(model.row_at(r));
    }
    return rows;
}

void expect_same_rows(const std::vector<JournalRow>& shown, const std::vector<JournalRow>& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t r = 0; r < shown.size(); ++r) {
        EXPECT_EQ(shown[r].trade_id, expected[r].trade_id) << r;
        EXPECT_EQ(shown[r].cells, expected[r].cells) << r;
        EXPECT_EQ(shown[r].pnl, expected[r].pnl) << r;
        EXPECT_EQ(shown[r].entry, expected[r].entry) << r;
        EXPECT_EQ(shown[r].stock, expected[r].stock) << r;
        EXPECT_EQ(shown[r].status, expected[r].status) << r;
        EXPECT_EQ(shown[r].asset_type, expected[r].asset_type) << r;
        EXPECT_EQ(shown[r].haystack, expected[r].haystack) << r;
    }
}

}  // namespace

// A reload that lists the same trades applies only what changed to the rows shown; what the table
// shows afterwards, and what its widths are measured over beforehand, is what rows made afresh
// from the new records would show. Enough trades for the changes to be worked out in slices.
TEST(JournalTableModel, AReloadsChangesLeaveTheRowsNewRowsWouldBe)
{
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 900; ++i) {
        TradeRecord t = i % 2 == 0 ? option_trade() : stock_trade();
        t.trade_id = QStringLiteral("t%1").arg(i);
        t.status = "active";
        trades.push_back(std::move(t));
    }
    const Trades before = lent(trades);
    struct Change {
        const char* what;
        int row;
        void (*apply)(TradeRecord&);
    };
    const std::vector<Change> changes = {
        {"a stock's live price: its current and P/L cells", 1,
         [](TradeRecord& t) {
             t.live_snapshot = {{"spot_price", 415.0}};
         }},
        {"an option's marks", 2,
         [](TradeRecord& t) {
             t.live_snapshot = {{"option_marks", {1.5, 0.25}}};
         }},
        {"the status: a row of its own", 3, [](TradeRecord& t) { t.status = "closed"; }},
        {"the company, which is searched", 5, [](TradeRecord& t) { t.company_name = "Other Co"; }},
        {"a repeated text: the strategy", 6, [](TradeRecord& t) { t.strategy_template = "Iron Condor"; }},
        {"a copy equal to the record", 7, [](TradeRecord&) {}},
        {"the last row", 899, [](TradeRecord& t) { t.stock_entry_price = 1.0; }},
    };
    std::vector<TradeRecord> changed = trades;
    Trades after = before;
    for (const Change& c : changes) {
        c.apply(changed[static_cast<size_t>(c.row)]);
        after[static_cast<size_t>(c.row)] = std::make_shared<const TradeRecord>(changed[static_cast<size_t>(c.row)]);
    }
    const std::vector<JournalRow> expected = journal_rows_for_trades(changed);

    JournalTableModel model(QColor("#778899"), false);
    model.set_rows(journal_rows_for_trades(before));
    const quint64 generation = model.rows_generation();
    std::optional<JournalRowChanges> found = journal_row_changes(*model.shown_rows(), before, after);
    ASSERT_TRUE(found.has_value());
    // Only the replaced records were made again; a row whose status, search text or entry changed
    // is replaced whole, the others by their cells and P/L.
    std::vector<int> whole;
    for (const auto& [row, replaced] : found->rows) {
        whole.push_back(row);
    }
    EXPECT_EQ(whole, (std::vector<int>{3, 5, 6, 899}));
    for (const JournalRowChanges::Cell& cell : found->cells) {
        EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const Change& c) { return c.row == cell.row; }))
            << cell.row;
    }
    for (int r = 0; r < model.row_count(); ++r) {
        for (int c = 0; c < JOURNAL_COLUMN_COUNT; ++c) {
            ASSERT_EQ(found->text(*model.shown_rows(), r, c),
                      expected[static_cast<size_t>(r)].cell(static_cast<JournalColumn>(c)))
                << r << "," << c;
        }
    }

    const std::shared_ptr<const JournalTableRows> held = model.shown_rows();  // a reload still reading
    const std::vector<JournalRow> held_before = held->rows;
    ASSERT_TRUE(model.apply_changes(generation, std::move(*found)));
    expect_same_rows(model_rows(model), expected);
    expect_same_rows(held->rows, held_before);
    EXPECT_EQ(model.row_of_id("t899"), 899);

    // Changes worked out over rows no longer shown change nothing.
    std::optional<JournalRowChanges> stale = journal_row_changes(*held, before, after);
    ASSERT_TRUE(stale.has_value());
    EXPECT_FALSE(model.apply_changes(generation, std::move(*stale)));
    expect_same_rows(model_rows(model), expected);
}

// Another list of trades is no change of the rows shown: it is shown as rows of its own.
TEST(JournalTableModel, OtherTradesOrAnotherOrderAreNoChangesOfTheRows)
{
    const Trades before = lent({stock_trade(), option_trade()});
    const JournalTableRows shown = journal_table_rows(journal_rows_for_trades(before));
    const Trades swapped = {before[1], before[0]};
    TradeRecord other = stock_trade();
    other.trade_id = "s2";
    const Trades renamed = {std::make_shared<const TradeRecord>(other), before[1]};
    const Trades shorter = {before[0]};
    for (const Trades* after : {&swapped, &renamed, &shorter}) {
        EXPECT_FALSE(journal_row_changes(shown, before, *after).has_value());
    }
    const std::optional<JournalRowChanges> same = journal_row_changes(shown, before, before);
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->cells.empty() && same->pnls.empty() && same->rows.empty());
}
