/*
 * Checks profit and loss for stock and option trades, the marks used for open legs, hold time and
 * a few small helpers. Builders fill only the fields the calculations need, and the tests then
 * change status, side, snapshot or legs and ask again. Status decides between the realized and the
 * open figure, and known_pl gives the one that applies. A missing price gives none, not zero. The
 * last test compares the list version with the single-trade one.
 */
#include "trade/trade_pl.h"
#include "support/option_leg_record.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using trade::hold_days;
using trade::known_pl;
using trade::open_pl;
using trade::option_leg_key;
using trade::option_leg_mark;
using trade::option_marks;
using trade::realized_pl;
using trade::TradeRecord;

using test_support::option_leg;

namespace {

// Both an exit price and a status are parameters because the two are independent: an active trade
// may carry an exit price that must not be used.
TradeRecord stock_trade(const char* status, const char* side, double qty, double entry, std::optional<double> exit,
                        double fees)
{
    TradeRecord t;
    t.asset_type = "stock";
    t.status = status;
    t.stock_position_side = side;
    t.stock_quantity = qty;
    t.stock_entry_price = entry;
    t.stock_exit_price = exit;
    t.fees = fees;
    return t;
}

// The legs are taken by value and moved in, so one helper serves both braced lists and empty
// trades.
TradeRecord option_trade(const char* status, trade::OptionLegList legs, double fees = 0.0)
{
    TradeRecord t;
    t.asset_type = "option";
    t.symbol = "AAPL";
    t.status = status;
    t.option_legs = std::move(legs);
    t.fees = fees;
    return t;
}

TEST(TradePl, StockLongAndShortWithFeesOnce)
{
    // (12.50 - 10.00) * 100 - 1.00 = 249. As a short the price part turns to -250 but the fee is
    // still subtracted, giving -251 and not -249.
    TradeRecord t = stock_trade("done", "long", 100, 10.00, 12.50, 1.00);
    EXPECT_EQ(realized_pl(t), 249.0);
    EXPECT_EQ(known_pl(t), 249.0);
    EXPECT_FALSE(open_pl(t).has_value());
    t.stock_position_side = "short";
    EXPECT_EQ(realized_pl(t), -251.0);
    t.stock_position_side = "";
    EXPECT_EQ(realized_pl(t), 249.0);  // an empty side counts as long
    t.stock_position_side = "LONG";
    EXPECT_EQ(realized_pl(t), 249.0);  // lower-cased when compared
    t.stock_position_side = " long";
    EXPECT_EQ(realized_pl(t), -251.0);  // but not trimmed
}

TEST(TradePl, StockOpenUsesLiveSpotAndIgnoresExit)
{
    TradeRecord t = stock_trade("active", "long", 100, 10.00, 12.50, 1.00);
    // An active trade has no realized figure even though its exit price is set, and no open figure
    // until the snapshot supplies a spot price.
    EXPECT_FALSE(realized_pl(t).has_value());
    EXPECT_FALSE(open_pl(t).has_value());
    t.live_snapshot = {{"spot_price", 11.0}};
    EXPECT_EQ(open_pl(t), 99.0);
    EXPECT_EQ(known_pl(t), 99.0);
    t.status = "watchlist";
    EXPECT_EQ(open_pl(t), 99.0);
    // A spot price stored as text is read as a number: (11 - 10) * 100 - 1 = 99 again.
    t.live_snapshot = {{"spot_price", "11"}};
    EXPECT_EQ(open_pl(t), 99.0);
}

TEST(TradePl, StockOpenAtACallersSpotCountsEarlierSales)
{
    // 60 shares left at 10 after a sale that realized +80; fees 0.50.
    TradeRecord t = stock_trade("active", "long", 60, 10.00, std::nullopt, 0.50);
    trade::JournalEntryRecord sale;
    sale.kind = "stock_transaction";
    sale.payload = Json{{"action", "sell"}, {"realized_pl", 80.0}, {"position_after", 60.0}};
    t.journal_entries.push_back(sale);
    // 60 * (11 - 10) on the shares left, plus 80 already realized, minus 0.50 in fees, gives
    // 139.5. Leaving out the journal's sale would give 59.5.
    EXPECT_EQ(trade::stock_open_pl_at(t, 11.0), 139.5);
    EXPECT_FALSE(trade::stock_open_pl_at(t, std::nullopt).has_value());
    t.live_snapshot = {{"spot_price", 11.0}};
    EXPECT_EQ(trade::stock_open_pl(t), trade::stock_open_pl_at(t, 11.0));
}

TEST(TradePl, OptionRealizedBoughtAndSold)
{
    // (2.25 - 1.50) * 2 contracts * 100 = 150. For the sold put the difference is reversed: (3.00
    // - 1.00) * 100 - 1.30 = 198.70.
    EXPECT_EQ(realized_pl(option_trade("closed", {option_leg("buy", 2, "call", 150, "2025-01-17", 1.50, 2.25)})),
              150.0);
    const auto sold =
        realized_pl(option_trade("closed", {option_leg("sell", 1, "put", 95, "2025-01-17", 3.00, 1.00)}, 1.30));
    ASSERT_TRUE(sold.has_value());
    EXPECT_DOUBLE_EQ(*sold, 198.7);
    // Fees once per trade, not per leg.
    const auto spread =
        trade::option_realized_pl(option_trade("closed",
                                               {option_leg("buy", 1, "call", 100, "2025-01-17", 2.0, 3.0),
                                                option_leg("sell", 1, "call", 110, "2025-01-17", 1.0, 1.5)},
                                               2.0));
    // The bought leg gains 100 and the sold one loses 50; one fee of 2 leaves 48, where a fee on
    // each leg would leave 46.
    EXPECT_EQ(spread, 48.0);
    EXPECT_FALSE(realized_pl(option_trade("closed", {option_leg("buy", 1, "call", 1, "", 1.0)})).has_value());
    EXPECT_FALSE(known_pl(option_trade("closed", {option_leg("buy", 1, "call", 1, "", 1.0)})).has_value());
    EXPECT_FALSE(
        realized_pl(option_trade("closed", {option_leg("buy", 1, "call", 1, "", std::nullopt, 2.0)})).has_value());
    // No legs gives none instead of 0.0, so an empty option trade is not counted as one that broke
    // even.
    const TradeRecord empty = option_trade("closed", {});
    EXPECT_FALSE(realized_pl(empty).has_value());
    EXPECT_FALSE(open_pl(option_trade("active", {})).has_value());
    EXPECT_TRUE(option_marks(empty).empty());
}

// The key joins side, contracts, right, strike, expiration and entry price with bars. Snapshot
// rows are found by this text, so any change in format would detach marks that are already stored.
// Strike and entry price carry six decimals (0.12345671 becomes 0.123457), a missing entry price
// leaves the last part empty, and negative zero keeps its sign.
TEST(TradePl, LegKeysByteForByte)
{
    EXPECT_EQ(option_leg_key(option_leg("buy", 2, "call", 150, "2025-01-17", 3.25)),
              QStringLiteral("buy|2|call|150.000000|2025-01-17|3.250000"));
    EXPECT_EQ(option_leg_key(option_leg("sell", 1, "put", 95.5, "2025-03-21", std::nullopt)),
              QStringLiteral("sell|1|put|95.500000|2025-03-21|"));
    EXPECT_EQ(option_leg_key(option_leg(" SELL ", 3, " Put", 0.12345671, " 2025-03-21T00:00:00Z ", -0.0)),
              QStringLiteral("sell|3|put|0.123457|2025-03-21T00:00:00Z|-0.000000"));
}

TEST(TradePl, MarksKeyedThenPositionalThenEstimate)
{
    const trade::OptionLegRecord leg = option_leg("buy", 1, "call", 100, "2025-01-17", 5.0);
    const QString key = option_leg_key(leg);
    // Two identical legs have the same key, the case in which matching by key alone cannot tell
    // them apart.
    TradeRecord t = option_trade("active", {leg, leg});
    t.live_snapshot = {{"option_leg_marks", Json::array({{{"key", key.toStdString()}, {"mark", 1.0}},
                                                         {{"key", key.toStdString()}, {"mark", 2.0}}})}};
    // option_marks hands the rows with one key out in turn, so the legs get 1.0 and 2.0.
    // option_leg_mark looks at a single leg and takes the first matching row, hence 1.0 for both
    // indexes.
    EXPECT_EQ(option_marks(t), (std::vector<std::optional<double>>{1.0, 2.0}));
    EXPECT_EQ(option_leg_mark(t, t.option_legs[0], 0), 1.0);
    EXPECT_EQ(option_leg_mark(t, t.option_legs[1], 1), 1.0);
    EXPECT_EQ(trade::option_open_pl(t), -700.0);  // (1 - 5) * 100 + (2 - 5) * 100

    // A keyed row whose mark is not a number is skipped: position, then the estimate.
    t.live_snapshot = {{"option_leg_marks", Json::array({{{"key", key.toStdString()}, {"mark", "n/a"}}, 7})},
                       {"option_marks", Json::array({4.5})},
                       {"spot_price", 110},
                       {"last_close", 1}};
    // The positional list has one entry, so leg 0 gets 4.5 and leg 1 falls to the estimate: entry
    // price plus the move in spot since entry, 5 + (110 - 102) = 13. The last_close of 1 must not
    // be used while a spot price exists.
    t.entry_snapshot = {{"spot_price", 102}};
    EXPECT_EQ(option_marks(t), (std::vector<std::optional<double>>{4.5, 13.0}));
    EXPECT_EQ(option_leg_mark(t, t.option_legs[1], 1), 13.0);

    // A closed leg has no mark, and its exit price counts in the open P/L.
    t.option_legs[0].exit_price = 6.0;
    EXPECT_EQ(option_marks(t)[0], std::nullopt);
    EXPECT_EQ(option_leg_mark(t, t.option_legs[0], 0), std::nullopt);
    // The closed leg adds (6 - 5) * 100 and the open one, at its estimate, (13 - 5) * 100.
    EXPECT_EQ(open_pl(t), 100.0 + 800.0);
    // A leg without entry premium makes the result none.
    t.option_legs[1].entry_price.reset();
    EXPECT_FALSE(open_pl(t).has_value());
}

TEST(TradePl, HoldDays)
{
    TradeRecord t;
    t.opened_at = "2024-01-01T00:00:00Z";
    t.closed_at = "2024-01-03T12:00:00Z";
    EXPECT_EQ(hold_days(t), 2.5);
    t.closed_at = "2023-12-31T00:00:00Z";
    // A close before the open is held at 0.0 instead of giving a negative time.
    EXPECT_EQ(hold_days(t), 0.0);
    // An empty opened_at hands over to created_at, and an empty closed_at to the time passed in:
    // midnight to 06:00 the next day is 30 hours, or 1.25 days.
    t.opened_at = "";
    t.created_at = "2024-01-01T00:00:00Z";
    t.closed_at = "";
    EXPECT_EQ(hold_days(t, QDateTime(QDate(2024, 1, 2), QTime(6, 0), Qt::UTC)), 1.25);
    // Unreadable text is not the same as empty: created_at is still set, but it is not used and
    // the result is none.
    t.opened_at = "nonsense";
    EXPECT_FALSE(hold_days(t).has_value());
}

// A time without an offset is this machine's wall-clock time (the entry form writes opened_at so,
// the journal's actions write closed_at in UTC): each is compared as the instant it names.
TEST(TradePl, HoldDaysReadsATimeWithoutOffsetAsLocalWallClock)
{
    struct Case {
        const char* zone;
        const char* opened;
        const char* closed;
        std::optional<double> days;
    };
    const QDateTime now(QDate(2024, 1, 2), QTime(12, 0), Qt::UTC);
    // The first two rows have the same texts and differ only in zone. 09:30 is 14:30Z in New York,
    // 36 hours before the close, but 00:30Z in Tokyo, 50 hours before it. A date without a time
    // means local midnight, and an unreadable close counts as still open.
    const Case cases[] = {
        // Naive open (14:30Z in New York's winter), close in UTC.
        {"America/New_York", "2024-01-01T09:30:00", "2024-01-03T02:30:00Z", 1.5},
        {"Asia/Tokyo", "2024-01-01T09:30:00", "2024-01-03T02:30:00Z", 50.0 / 24.0},
        {"America/New_York", "2024-01-01", "2024-01-02T05:00:00Z", 1.0},
        // Open in UTC, naive close (02:30Z the next day).
        {"America/New_York", "2024-01-01T14:30:00Z", "2024-01-01T21:30:00", 0.5},
        // Both naive: the instants, so the spring-forward night is an hour short.
        {"America/New_York", "2024-03-09T12:00:00", "2024-03-11T12:00:00", 47.0 / 24.0},
        {"America/New_York", "2024-01-01T08:00:00", "2024-01-01T20:00:00", 0.5},
        // Both with offsets: the local zone plays no part.
        {"Asia/Tokyo", "2024-01-01T00:00:00+02:00", "2024-01-02T00:00:00-04:00", 1.25},
        // Still open: counts up to now (12:00Z); the naive open is 00:00Z.
        {"America/New_York", "2024-01-01T19:00:00", "", 0.5},
        {"America/New_York", "2024-01-01T19:00:00", "not a date", 0.5},
        // A naive close before the open.
        {"America/New_York", "2024-01-02T00:00:00Z", "2024-01-01T18:00:00", 0.0},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("TZ", c.zone);
        // Changing TZ alone is not enough; the C library takes up the new zone when tzset runs, so
        // it must come before hold_days.
        tzset();
        TradeRecord t;
        t.opened_at = c.opened;
        t.closed_at = c.closed;
        const std::optional<double> days = hold_days(t, now);
        ASSERT_EQ(days.has_value(), c.days.has_value()) << c.zone << " " << c.opened << " " << c.closed;
        if (days) {
            // Fractions such as 50 / 24 have no exact binary form, hence the tolerance.
            EXPECT_NEAR(*days, *c.days, 1e-12) << c.zone << " " << c.opened << " " << c.closed;
        }
    }
    // By now the last ScopedEnv has been destroyed, so this makes the C library read TZ again and
    // drop the final case's zone.
    tzset();
}

TEST(TradePl, SmallHelpers)
{
    EXPECT_EQ(trade::fmt_month("2024-03-05T10:00:00Z"), QStringLiteral("2024-03"));
    EXPECT_EQ(trade::fmt_month(""), QStringLiteral("Unknown"));
    EXPECT_EQ(trade::fmt_month("not a date"), QStringLiteral("Unknown"));

    EXPECT_FALSE(trade::avg_values({}).has_value());
    EXPECT_EQ(trade::avg_values({1, "2"}), 1.5);
    // Added plainly, the first 1.0 is lost beside 1e16 and the sum is 1, an average of 0.25.
    // Carrying the lost part along gives 2 / 4 = 0.5.
    EXPECT_EQ(trade::avg_values({1e16, 1.0, -1e16, 1.0}), 0.5);  // compensated sum

    TradeRecord a = stock_trade("closed", "long", 10, 1.0, 2.0, 0.0);
    a.fees = 0.0;
    EXPECT_EQ(realized_pl(a), 10.0);
}

}  // namespace

TEST(TradePl, KnownPlsOfALongListAreEachTradesOwnInOrder)
{
    // Long enough to be worked out in slices; every kind of trade, with and without a figure.
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 2345; ++i) {
        // Prices, sizes and kinds repeat with different periods (17, 7, 3, 5), so neighbouring
        // trades differ and a figure put in the wrong place is likely to be noticed.
        const double price = 1.0 + i % 17;
        switch (i % 5) {
        case 0:
            trades.push_back(stock_trade("closed", "long", 10 + i % 7, price, price + 1.5, 0.5));
            break;
        case 1: {
            // Trades of this kind have i = 1, 6, 11 and so on, alternately odd and even, so both
            // short and long positions occur.
            TradeRecord t = stock_trade("active", i % 2 ? "short" : "long", 5, price, std::nullopt, 0.0);
            t.live_snapshot = {{"spot_price", price + i % 3}};
            trades.push_back(std::move(t));
            break;
        }
        case 2:
            trades.push_back(
                option_trade("closed", {option_leg("buy", 1 + i % 3, "call", 100, "2025-01-17", price, 2.0)}));
            break;
        case 3: {
            TradeRecord t = option_trade("active", {option_leg("sell", 2, "put", 90 + i % 11, "2030-01-18", price)});
            // The mark is half the entry price and is given by position, so each sold leg shows an
            // open gain without needing a key.
            t.live_snapshot = {{"option_marks", Json::array({price / 2})}};
            trades.push_back(std::move(t));
            break;
        }
        default:
            trades.push_back(stock_trade("active", "long", 5, price, std::nullopt, 0.0));  // no spot: none
            break;
        }
    }
    const std::vector<std::optional<double>> known = trade::known_pls(trades);
    ASSERT_EQ(known.size(), trades.size());
    for (size_t i = 0; i < trades.size(); ++i) {
        // Exact equality also covers trades without a figure, where both sides must be none; the
        // index in the message tells which place in the list went wrong.
        ASSERT_EQ(known[i], known_pl(trades[i])) << "trade " << i;
    }
    EXPECT_TRUE(trade::known_pls({}).empty());
}
