/*
 * Checks that the journal, home metrics, report summary and export row give the same realized
 * amount for one stock trade. Each test builds a record in memory and sends it through a store
 * file, so the readers work on the reloaded trade. Expected amounts are fixed numbers, so readers
 * agreeing on a wrong one still fail.
 */
#include "kestrava/home/home_metrics.h"
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/report_data.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrava;

using trade::TradeRecord;

namespace {

TradeRecord long_100_at_10()
{
    TradeRecord t;
    t.asset_type = "stock";
    t.symbol = "ABC";
    t.stock_quantity = 100;
    t.stock_entry_price = 10;
    return t;
}

Json sale(double shares, double price)
{
    return Json{{"action", "sell"}, {"shares", shares}, {"price", price}, {"fees", 0.0}, {"note", ""}};
}

struct Readers {
    std::optional<double> journal;
    std::optional<double> home;
    double report = 0.0;
    Json csv;
};

// Saved and read back, as every window sees the trade.
Readers read_everywhere(TradeRecord trade)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath("trade_journal.json"));
    // The store can change the record it is given, such as its update time; the by-value parameter
    // keeps that from the caller.
    store.upsert_trade(trade);
    const std::vector<TradeRecord> trades = store.load_trades();
    Readers r;
    r.journal = journal::current_and_pnl(trades.at(0)).pnl;
    r.home = compute_home_metrics(trades).realized_sum();
    r.report = build_report_data(trades).summary.realized_pl.value;
    r.csv = trade_export_rows(trades).at(0).at("realized_pl");
    return r;
}

}  // namespace

TEST(RealizedAmounts, PartialSalesAgreeInJournalHomeReportsAndExport)
{
    TradeRecord t = long_100_at_10();
    journal::apply_stock_transaction(t, sale(40, 12));
    // The first sale gains (12 - 10) * 40 = 80, this one loses (10 - 8) * 60 = 120: net -40, all
    // 100 shares sold.
    journal::apply_stock_transaction(t, sale(60, 8));
    const Readers r = read_everywhere(t);
    ASSERT_TRUE(r.journal.has_value());
    EXPECT_DOUBLE_EQ(*r.journal, -40.0);
    EXPECT_DOUBLE_EQ(*r.home, -40.0);
    EXPECT_DOUBLE_EQ(r.report, -40.0);
    EXPECT_DOUBLE_EQ(r.csv.get<double>(), -40.0);
}

TEST(RealizedAmounts, LegacyTradeComputesAsBefore)
{
    TradeRecord t = long_100_at_10();
    // No sale is applied here; the trade's own fields give (8 - 10) * 60 - 2 in fees = -122.
    t.status = "closed";
    t.stock_quantity = 60;
    t.stock_exit_price = 8;
    t.fees = 2.0;
    const Readers r = read_everywhere(t);
    EXPECT_DOUBLE_EQ(*r.journal, -122.0);
    EXPECT_DOUBLE_EQ(*r.home, -122.0);
    EXPECT_DOUBLE_EQ(r.report, -122.0);
    EXPECT_DOUBLE_EQ(r.csv.get<double>(), -122.0);
}
