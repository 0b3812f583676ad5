/*
 * Checks the figures on the home page cards, computed from a list of trade records.
 * compute_home_metrics sorts trades by status, collects the realized profit or loss of closed ones
 * and gathers symbols; cards() then turns those totals into a value, a title and a detail text.
 * Trades without a realized figure affect the counts but neither the money total nor the win rate.
 * The formatting helpers are tested on their own for rounding and sign.
 */
#include "kestrava/home/home_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// A closed stock trade of one share whose realized P/L is exactly `pl`.
TradeRecord closed_stock(const QString& symbol, double pl, const QString& status = QStringLiteral("closed"))
{
    TradeRecord t;
    t.asset_type = QStringLiteral("stock");
    t.symbol = symbol;
    t.status = status;
    t.stock_quantity = 1.0;
    // A large entry price keeps the exit positive for the losses used here: a loss of 100 gives an
    // exit of 900, and one share makes the difference the whole result.
    t.stock_entry_price = 1000.0;
    t.stock_exit_price = 1000.0 + pl;
    return t;
}

// Sets no prices, so a trade built here can affect the counts and symbols but adds no realized
// result.
TradeRecord with_status(const QString& symbol, const QString& status)
{
    TradeRecord t;
    t.symbol = symbol;
    t.status = status;
    return t;
}

TEST(HomeMetrics, EmptyJournalCards)
{
    const auto cards = compute_home_metrics({}).cards();
    EXPECT_EQ(cards[0], (HomeMetricCard{"0", "Journal Trades", "ready for first entry"}));
    EXPECT_EQ(cards[1], (HomeMetricCard{"0", "Active Trades", "0 watchlist"}));
    // A dash means there is no realized result at all, which is kept apart from a sum that happens
    // to be zero.
    EXPECT_EQ(cards[2], (HomeMetricCard{"-", "Closed P/L", "- win rate"}));
    EXPECT_EQ(cards[3], (HomeMetricCard{"0", "Symbols", "no tickers yet"}));
}

TEST(HomeMetrics, TwoClosedStockTradesSumAndWinRate)
{
    TradeRecord win = closed_stock("AAPL", 0.0);
    win.stock_quantity = 100;
    win.stock_entry_price = 10.0;
    win.stock_exit_price = 12.504;  // 250.40
    TradeRecord loss = closed_stock("MSFT", -100.0);
    const auto metrics = compute_home_metrics({win, loss});
    const auto cards = metrics.cards();
    EXPECT_EQ(cards[0], (HomeMetricCard{"2", "Journal Trades", "loaded entries"}));
    // 100 x (12.504 - 10.00) = 250.40, and 250.40 - 100 = 150.40, shown as whole dollars.
    EXPECT_EQ(cards[2].value, "+$150");
    EXPECT_EQ(cards[2].detail, "50% win rate");
}

TEST(HomeMetrics, ZeroCountsInDenominatorOnly)
{
    // A flat trade is not a win but still counts as a closed result, so one win out of two gives
    // 50%.
    auto metrics = compute_home_metrics({closed_stock("A", 0.0), closed_stock("B", 40.0)});
    EXPECT_EQ(metrics.cards()[2].value, "+$40");
    EXPECT_EQ(metrics.cards()[2].detail, "50% win rate");

    // The two results cancel out, yet they exist, so the card shows a signed zero instead of the
    // dash.
    metrics = compute_home_metrics({closed_stock("A", 25.0), closed_stock("B", -25.0)});
    EXPECT_EQ(metrics.cards()[2].value, "+$0");
}

TEST(HomeMetrics, OptionTradeWithoutExitIsLeftOut)
{
    TradeRecord t;
    t.asset_type = QStringLiteral("option");
    t.symbol = QStringLiteral("SPY");
    t.status = QStringLiteral("closed");
    trade::OptionLegRecord leg;
    leg.entry_price = 1.5;  // no exit price
    t.option_legs.push_back(leg);
    auto cards = compute_home_metrics({t}).cards();
    EXPECT_EQ(cards[2], (HomeMetricCard{"-", "Closed P/L", "- win rate"}));

    // The option trade is closed but has no result, so the total is -10 and the rate is 0 wins out
    // of 1, not out of 2.
    cards = compute_home_metrics({t, closed_stock("X", -10.0)}).cards();
    EXPECT_EQ(cards[2].value, "-$10");
    EXPECT_EQ(cards[2].detail, "0% win rate");
}

TEST(HomeMetrics, MoneyTexts)
{
    // Halves round to the even dollar: 1234.50 becomes 1,234 while 1235.50 becomes 1,236, and 0.5
    // becomes 0 while 1.5 becomes 2. The sign is taken before rounding, so -0.40 shows as "-$0".
    const std::vector<std::pair<std::optional<double>, const char*>> cases = {
        {-1234.50, "-$1,234"}, {1235.50, "+$1,236"}, {999.50, "+$1,000"}, {-0.40, "-$0"},   {1000000.0, "+$1,000,000"},
        {0.0, "+$0"},          {0.5, "+$0"},         {1.5, "+$2"},        {150.0, "+$150"}, {std::nullopt, "-"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(fmt_home_money(value), QString::fromLatin1(expected)) << (value ? *value : NAN);
    }
}

TEST(HomeMetrics, WinRates)
{
    struct Case {
        int wins;
        int total;
        const char* text;
    };
    // Percentages also round halves to even: 1 of 8 is 12.5 and gives 12%, 3 of 8 is 37.5 and
    // gives 38%, and 5 of 8 is 62.5 and gives 62%.
    const Case cases[] = {{1, 8, "12%"}, {3, 8, "38%"}, {2, 3, "67%"}, {0, 1, "0%"}, {1, 1, "100%"}, {5, 8, "62%"}};
    for (const Case& c : cases) {
        std::vector<TradeRecord> trades;
        for (int i = 0; i < c.total; ++i) {
            trades.push_back(closed_stock("T", i < c.wins ? 10.0 : -10.0));
        }
        EXPECT_EQ(compute_home_metrics(trades).win_rate_text(), QString::fromLatin1(c.text))
            << c.wins << " of " << c.total;
    }
}

TEST(HomeMetrics, StatusMapping)
{
    // Statuses are matched through loose spellings: "Done" counts as closed and "watch list" as
    // watchlist. "pending" fits no group, so the three groups add up to 5 of the 6 trades.
    std::vector<TradeRecord> trades = {
        with_status("A", "Open"),        with_status("B", "opened"),  with_status("C", "watch list"),
        closed_stock("D", 20.0, "Done"), with_status("E", "pending"), with_status("F", ""),
    };
    const auto metrics = compute_home_metrics(trades);
    // The records a store lends give the same figures as copies of them.
    std::vector<std::shared_ptr<const TradeRecord>> lent;
    for (const TradeRecord& t : trades) {
        lent.push_back(std::make_shared<const TradeRecord>(t));
    }
    const auto from_lent = compute_shared_home_metrics(lent);
    EXPECT_EQ(from_lent.cards(), metrics.cards());
    // The cards show rounded text, so the raw values are compared too; a small difference between
    // the two paths could otherwise go unnoticed.
    EXPECT_EQ(from_lent.realized_values, metrics.realized_values);
    EXPECT_EQ(metrics.trades, 6);
    EXPECT_EQ(metrics.active, 3);  // Open, opened and the empty status
    EXPECT_EQ(metrics.watchlist, 1);
    EXPECT_EQ(metrics.closed, 1);
    const auto cards = metrics.cards();
    EXPECT_EQ(cards[1], (HomeMetricCard{"3", "Active Trades", "1 watchlist"}));
    EXPECT_EQ(cards[2].value, "+$20");
    EXPECT_EQ(cards[3].value, "6");  // the pending trade still counts through its symbol
}

TEST(HomeMetrics, WatchlistTradeCountsOnlyInDetail)
{
    const auto cards = compute_home_metrics({with_status("QQQ", "watchlist")}).cards();
    EXPECT_EQ(cards[0].value, "1");
    EXPECT_EQ(cards[1], (HomeMetricCard{"0", "Active Trades", "1 watchlist"}));
    // With few symbols the detail lists them by name, and a watchlist trade supplies its symbol
    // like any other.
    EXPECT_EQ(cards[3], (HomeMetricCard{"1", "Symbols", "QQQ"}));
}

TEST(HomeMetrics, SymbolsCardShowsCountAndFirstFour)
{
    std::vector<TradeRecord> trades;
    for (const char* s : {"MSFT", "AAPL", "AAPL", "TSLA", "NVDA", "AMD", ""}) {
        trades.push_back(with_status(s, "active"));
    }
    const auto cards = compute_home_metrics(trades).cards();
    // The seven trades hold five distinct symbols once the repeated AAPL and the empty one are
    // left out. The names are sorted before the first four are taken, so TSLA is counted but not
    // listed.
    EXPECT_EQ(cards[3], (HomeMetricCard{"5", "Symbols", "AAPL, AMD, MSFT, NVDA"}));
}

}  // namespace
