/*
 * Checks how expired option legs are settled: when a day's close may be used, which price counts,
 * and what is written to the trade and its journal. The clock, date and key helpers are tested on
 * their own; the SettlementTest cases run the whole path against a fake quote client, from the
 * time check through the price search to exit prices, the journal entry and the trade's status.
 * The time is passed in as an argument, so only the last two cases measure real time. Failed
 * searches are remembered for a while, so cases that retry must move that time forward far enough.
 */
#include "trade/expiry_settlement.h"

#include "support/fake_quote_client.h"
#include "trade/settlement_memory.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <thread>

using trade::expiration_day;
using trade::finalize_expired_option_trade;
using trade::SettlementFailureMemory;
using trade::TradeRecord;

using test_support::FakeQuoteClient;

namespace {

// Moments are given in UTC so that the results don't depend on the zone of the machine that runs
// the tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Puts contracts last so that most cases can leave it at 1. An entry of std::nullopt stands for an
// unknown premium, which is not the same as a premium of 0.0.
trade::OptionLegRecord leg(const char* side, const char* right, double strike, const char* expiration,
                           std::optional<double> entry = 1.0, int contracts = 1)
{
    return test_support::option_leg(side, contracts, right, strike, expiration, entry);
}

// updated_at starts at an old fixed time, so a test can tell whether a settlement moved it.
TradeRecord option_trade(trade::OptionLegList legs, const char* symbol = "AAPL")
{
    TradeRecord t;
    t.asset_type = "option";
    t.symbol = symbol;
    t.updated_at = "2025-01-01T00:00:00Z";
    t.option_legs = std::move(legs);
    return t;
}

// The settlement calls take no client; scope makes the fake the default one that they reach. fake
// must be declared before scope, because members are initialised in that order and scope is built
// from it.
class SettlementTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeQuoteClient> fake = std::make_shared<FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope{fake};

    // The list ends on the given day and skips the weekend, so 152.35 is the close of Friday the
    // 17th and 94 that of Friday the 24th. Most expected prices below follow from these two.
    void SetUp() override
    {
        // Mon 2025-01-13 .. Fri 2025-01-17, then Mon 2025-01-20 .. Fri 2025-01-24.
        fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                                   {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}));
    }
};

TEST(SettlementClock, ReadinessAroundTheCloseAcrossDaylightSavingChanges)
{
    // Each pair of cases lies one second apart around 16:30 in New York, which shows that the
    // boundary itself already counts as ready.
    struct Case {
        QDate day;
        QDateTime now;
        bool ready;
    };
    const Case cases[] = {
        // Standard time (UTC-5) before the March change, daylight time (UTC-4) after it.
        {{2025, 3, 7}, utc(2025, 3, 7, 21, 29, 59), false},
        {{2025, 3, 7}, utc(2025, 3, 7, 21, 30, 0), true},
        {{2025, 3, 10}, utc(2025, 3, 10, 20, 29, 59), false},
        {{2025, 3, 10}, utc(2025, 3, 10, 20, 30, 0), true},
        // And back in November.
        {{2024, 11, 1}, utc(2024, 11, 1, 20, 29, 59), false},
        {{2024, 11, 1}, utc(2024, 11, 1, 20, 30, 0), true},
        {{2024, 11, 4}, utc(2024, 11, 4, 21, 29, 59), false},
        {{2024, 11, 4}, utc(2024, 11, 4, 21, 30, 0), true},
        // The same moment given in another zone; a moment without a zone counts as UTC.
        {{2025, 3, 10}, QDateTime(QDate(2025, 3, 10), QTime(16, 30), QTimeZone("America/New_York")), true},
        {{2025, 3, 10}, QDateTime(QDate(2025, 3, 10), QTime(20, 29, 59)), false},
        {{2025, 3, 10}, QDateTime(QDate(2025, 3, 10), QTime(20, 30, 0)), true},
    };
    // The moment is added to the message, since the cases share one line of code.
    for (const Case& c : cases) {
        EXPECT_EQ(trade::expiration_settlement_ready(c.day, c.now), c.ready)
            << c.now.toString(Qt::ISODate).toStdString();
    }
    // The timestamp is the same 16:30 New York boundary written in UTC, so its hour moves with
    // daylight saving time: 21:30 in January, 20:30 in July.
    EXPECT_EQ(trade::expiration_close_timestamp(QDate(2025, 1, 17)), QStringLiteral("2025-01-17T21:30:00Z"));
    EXPECT_EQ(trade::expiration_close_timestamp(QDate(2025, 7, 18)), QStringLiteral("2025-07-18T20:30:00Z"));
    // 03:00 UTC on the 18th is 22:00 on the 17th in New York.
    EXPECT_EQ(trade::new_york_date(utc(2025, 1, 18, 3, 0)), QDate(2025, 1, 17));
}

TEST(SettlementDays, ExpirationTextsAndLegKeys)
{
    EXPECT_EQ(expiration_day("2025-01-17"), QDate(2025, 1, 17));
    // Outer spaces are dropped and only the leading ISO date is read; a time or a remark after it
    // is ignored.
    EXPECT_EQ(expiration_day(" 2025-01-17T00:00:00Z "), QDate(2025, 1, 17));
    EXPECT_EQ(expiration_day("2025-01-17 (monthly)"), QDate(2025, 1, 17));
    // Text that doesn't start with such a date gives no day, and a leg with it is never settled
    // (see TradesThatAreNotSettled).
    EXPECT_FALSE(expiration_day("Jan 17 2025").has_value());
    EXPECT_FALSE(expiration_day("").has_value());
    // The key joins the leg's position counted from zero, side, right, strike with six decimals
    // and the plain day. The time in the stored expiration is left out, so both ways to write the
    // day give one key.
    EXPECT_EQ(trade::settlement_leg_key(0, leg("sell", "put", 95, "2025-01-17T00:00:00Z"), QDate(2025, 1, 17)),
              QStringLiteral("0|sell|put|95.000000|2025-01-17"));
    // The right is read without regard to case or outer spaces.
    EXPECT_DOUBLE_EQ(trade::settlement_intrinsic(152.35, 150, " call "), 152.35 - 150);
    EXPECT_DOUBLE_EQ(trade::settlement_intrinsic(90, 95, "PUT"), 5.0);
    // An unknown right has no intrinsic value, although the price is below the strike.
    EXPECT_DOUBLE_EQ(trade::settlement_intrinsic(90, 95, "straddle"), 0.0);
}

TEST_F(SettlementTest, SettlesAtExpirationCloseWritesNoteAndClosesTrade)
{
    // Both legs are sold. The call ends 2.35 in the money and the put at 95 worthless, so the
    // result is (3.00 - 2.35) * 100 + 1.50 * 100 = 215.
    TradeRecord t =
        option_trade({leg("sell", "call", 150, "2025-01-17", 3.00), leg("sell", "put", 95, "2025-01-17", 1.50)});
    ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 17, 21, 30)));

    EXPECT_EQ(t.option_legs[0].exit_price, 152.35 - 150);  // not rounded
    EXPECT_EQ(t.option_legs[1].exit_price, 0.0);
    ASSERT_EQ(t.journal_entries.size(), 1u);
    const trade::JournalEntryRecord& e = t.journal_entries[0];
    EXPECT_EQ(e.kind, QStringLiteral("option_expiration"));
    EXPECT_EQ(e.title, QStringLiteral("Expired Options Settled \u2022 2025-01-17"));
    // The note rounds prices and result to two decimals and counts legs from 1, while the keys in
    // the payload count from 0.
    EXPECT_EQ(
        e.note.toStdString(),
        "Leg 1: Sell 1 Call 150 exp 2025-01-17 -> expired ITM; assignment noted only @ 2.35 using expiration close\n"
        "Leg 2: Sell 1 Put 95 exp 2025-01-17 -> expired worthless @ 0.00 using expiration close\n"
        "Trade settled with profit. Realized P/L +215.00.");
    // The whole payload is compared as text, so its keys and the unrounded sum are fixed too:
    // 215.00000000000057 is what the unrounded exit price leaves.
    EXPECT_EQ(
        e.payload.dump(),
        R"({"expiration":"2025-01-17","leg_keys":["0|sell|call|150.000000|2025-01-17","1|sell|put|95.000000|2025-01-17"],)"
        R"("realized_pl":215.00000000000057,"trade_closed":true})");
    EXPECT_EQ(t.status, QStringLiteral("closed"));
    EXPECT_EQ(t.closed_at, QStringLiteral("2025-01-17T21:30:00Z"));
    EXPECT_EQ(t.updated_at, QStringLiteral("2025-01-17T21:30:00Z"));

    // A second run changes nothing.
    const TradeRecord before = t;
    // Three days later no leg is open any more, so the run reports no change and the record stays
    // equal in every field.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 20, 12, 0)));
    EXPECT_EQ(t, before);
}

TEST_F(SettlementTest, OutcomeWordingAndResultWords)
{
    struct Case {
        trade::OptionLegRecord leg;
        const char* note;
    };
    // The first case is (2.35 - 1.00) * 100 * 2 = 270. In the second the strike equals the close,
    // which counts as worthless and not as in the money, so the 0.50 paid is lost.
    const Case cases[] = {
        {leg("buy", "call", 150, "2025-01-17", 1.0, 2),
         "Leg 1: Buy 2 Call 150 exp 2025-01-17 -> expired ITM; exercise noted only @ 2.35 using expiration close\n"
         "Trade settled with profit. Realized P/L +270.00."},
        {leg("buy", "put", 152.35, "2025-01-17", 0.5),
         "Leg 1: Buy 1 Put 152.35 exp 2025-01-17 -> expired worthless @ 0.00 using expiration close\n"
         "Trade settled with loss. Realized P/L -50.00."},
        {leg("sell", "call", 160, "2025-01-17", 0.0),
         "Leg 1: Sell 1 Call 160 exp 2025-01-17 -> expired worthless @ 0.00 using expiration close\n"
         "Trade settled with flat result. Realized P/L +0.00."},
        // No entry premium: the P/L is unknown, never "+0.00".
        {leg("sell", "put", 155, "2025-01-17", std::nullopt),
         "Leg 1: Sell 1 Put 155 exp 2025-01-17 -> expired ITM; assignment noted only @ 2.65 using expiration close\n"
         "Trade settled. Realized P/L unknown."},
    };
    for (const Case& c : cases) {
        TradeRecord t = option_trade({c.leg});
        ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 18, 12, 0)));
        ASSERT_EQ(t.journal_entries.size(), 1u);
        EXPECT_EQ(t.journal_entries[0].note.toStdString(), c.note);
        // The key is present in every case, even where the result is unknown; there its value is
        // null.
        EXPECT_TRUE(t.journal_entries[0].payload.contains("realized_pl"));
    }
    TradeRecord unknown = option_trade({leg("sell", "put", 155, "2025-01-17", std::nullopt)});
    finalize_expired_option_trade(unknown, utc(2025, 1, 18, 12, 0));
    EXPECT_TRUE(unknown.journal_entries[0].payload["realized_pl"].is_null());
    // An unknown result doesn't keep the trade open.
    EXPECT_EQ(unknown.status, QStringLiteral("closed"));
}

TEST_F(SettlementTest, WaitsForTheNewYorkCloseOfTheDay)
{
    // One leg is tried twice, one second before the boundary and on it.
    TradeRecord t = option_trade({leg("buy", "call", 150, "2025-01-17")});
    // 16:29:59 in New York; the UTC (and Tokyo) date may already be later.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 17, 21, 29, 59)));
    // A run that comes too early must leave no trace, neither an exit price nor a journal entry.
    EXPECT_TRUE(t.option_legs[0].is_open());
    EXPECT_TRUE(t.journal_entries.empty());
    EXPECT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 17, 21, 30, 0)));
    EXPECT_FALSE(t.option_legs[0].is_open());
}

TEST_F(SettlementTest, TwoDaysInOneRunAndAcrossRuns)
{
    // The leg that expires later comes first, so the entries below prove that days are settled in
    // date order and not in leg order.
    const trade::OptionLegList legs = {leg("buy", "call", 95, "2025-01-24", 1.0),
                                       leg("sell", "call", 150, "2025-01-17", 1.0)};
    TradeRecord both = option_trade(legs);
    ASSERT_TRUE(finalize_expired_option_trade(both, utc(2025, 1, 27, 15, 0)));
    ASSERT_EQ(both.journal_entries.size(), 2u);
    EXPECT_EQ(both.journal_entries[0].payload["expiration"], "2025-01-17");
    EXPECT_EQ(both.journal_entries[1].payload["expiration"], "2025-01-24");
    // Only the entry that closes the trade carries the result and "trade_closed"; after the first
    // day one leg is still open.
    EXPECT_FALSE(both.journal_entries[0].note.contains("Trade settled"));
    // The bought call at 95 ends worthless against 94 and loses 100; the sold call loses (2.35 -
    // 1.00) * 100 = 135.
    EXPECT_TRUE(both.journal_entries[1].note.contains("Trade settled with loss. Realized P/L -235.00."));
    EXPECT_FALSE(both.journal_entries[0].payload.contains("trade_closed"));
    // The closing time is that of the last expiration, not the run's own time on the 27th.
    EXPECT_EQ(both.closed_at, QStringLiteral("2025-01-24T21:30:00Z"));

    // Only the earlier day has passed: that leg settles, the trade stays open.
    TradeRecord split = option_trade(legs);
    ASSERT_TRUE(finalize_expired_option_trade(split, utc(2025, 1, 20, 15, 0)));
    EXPECT_EQ(split.journal_entries.size(), 1u);
    EXPECT_EQ(split.status, QStringLiteral("active"));
    // Settling only some of the legs leaves updated_at alone.
    EXPECT_EQ(split.updated_at, QStringLiteral("2025-01-01T00:00:00Z"));
    EXPECT_TRUE(split.option_legs[0].is_open());
    // The second run settles the remaining leg, but the result covers the whole trade, so it is
    // the same -235 as in a single run.
    ASSERT_TRUE(finalize_expired_option_trade(split, utc(2025, 1, 24, 21, 30)));
    ASSERT_EQ(split.journal_entries.size(), 2u);
    EXPECT_EQ(split.journal_entries[1].note.toStdString(),
              "Leg 1: Buy 1 Call 95 exp 2025-01-24 -> expired worthless @ 0.00 using expiration close\n"
              "Trade settled with loss. Realized P/L -235.00.");
    EXPECT_EQ(split.closed_at, QStringLiteral("2025-01-24T21:30:00Z"));
    EXPECT_EQ(split.status, QStringLiteral("closed"));
}

TEST_F(SettlementTest, TradesThatAreNotSettled)
{
    TradeRecord closed = option_trade({leg("buy", "call", 150, "2025-01-17")});
    // The status is compared without regard to case or outer spaces, so this trade counts as
    // closed.
    closed.status = " Closed ";
    TradeRecord stock = option_trade({leg("buy", "call", 150, "2025-01-17")});
    stock.asset_type = "stock";
    TradeRecord by_hand = option_trade({leg("buy", "call", 150, "2025-01-17")});
    // A leg with an exit price is already closed and must keep the price entered by hand.
    by_hand.option_legs[0].exit_price = 1.0;
    TradeRecord no_day = option_trade({leg("buy", "call", 150, "Jan 17 2025")});
    // The loop goes over pointers so that the records themselves are passed, and each is compared
    // as a whole with its earlier copy.
    for (TradeRecord* t : {&closed, &stock, &by_hand, &no_day}) {
        const TradeRecord before = *t;
        EXPECT_FALSE(finalize_expired_option_trade(*t, utc(2025, 2, 1, 0, 0)));
        EXPECT_EQ(*t, before);
    }
    // A watchlist trade is settled like an active one. Its put already has an exit price, so
    // settling the call closes the trade.
    TradeRecord watch = option_trade({leg("buy", "call", 150, "2025-01-17"), leg("buy", "put", 100, "2025-01-17")});
    watch.status = "watchlist";
    watch.option_legs[1].exit_price = 0.5;  // closed by hand
    EXPECT_TRUE(finalize_expired_option_trade(watch, utc(2025, 2, 1, 0, 0)));
    EXPECT_EQ(watch.status, QStringLiteral("closed"));
    // Only the leg settled by this run is named, not the one closed by hand.
    EXPECT_EQ(watch.journal_entries[0].payload["leg_keys"], Json::array({"0|buy|call|150.000000|2025-01-17"}));
}

TEST_F(SettlementTest, StoredSnapshotPricesNeverSettleALeg)
{
    // No bar for the day at all: stored values, whatever their date or form, settle nothing.
    fake->set_history("MSFT", test_support::make_daily_history("MSFT", QDate(2025, 1, 10), {300}));
    struct Case {
        const char* name;
        Json snapshot;
    };
    const Case cases[] = {
        {"another day", {{"as_of", "2025-01-16"}, {"previous_close", 110}, {"spot_price", 111}}},
        {"the day, spot only", {{"as_of", "2025-01-17"}, {"previous_close", ""}, {"spot_price", 111}}},
        {"the day, previous close as text", {{"as_of", "2025-01-17"}, {"previous_close", "104.5"}}},
        {"zero and negative", {{"as_of", "2025-01-17"}, {"previous_close", 0}, {"spot_price", -5}}},
        {"not finite", {{"as_of", "2025-01-17"}, {"previous_close", "nan"}, {"spot_price", "inf"}}},
    };
    for (const Case& c : cases) {
        TradeRecord t = option_trade({leg("buy", "call", 100, "2025-01-17")}, "MSFT");
        // The snapshot is the only other place a price could come from; each case would settle the
        // leg if it were read.
        t.live_snapshot = c.snapshot;
        EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 21, 12, 0))) << c.name;
        EXPECT_TRUE(t.option_legs[0].is_open()) << c.name;
        EXPECT_TRUE(t.journal_entries.empty()) << c.name;
    }
}

TEST_F(SettlementTest, StoredSnapshotOfTheExpirationDayIsNoProofOfItsClose)
{
    // Refreshed at 11:00 New York time on the expiration day: the snapshot's last bar is that
    // day's partial bar, so "as_of" is the expiration day while both prices are intraday. With
    // the close unreachable the leg must wait, not settle at 104.50 for good.
    fake->set_failure(FakeQuoteClient::Op::History, "MSFT", "offline");
    // Both sources have to fail. A working quote could otherwise serve as the spot fallback.
    fake->set_failure(FakeQuoteClient::Op::FastQuote, "MSFT", "offline");
    TradeRecord t = option_trade({leg("buy", "call", 100, "2025-01-17")}, "MSFT");
    // Read as a close, 104.5 would give the leg an exit price of 4.50, and a settled leg isn't
    // looked at again.
    t.live_snapshot = {
        {"as_of", "2025-01-17"}, {"last_close", 104.5}, {"previous_close", 104.5}, {"spot_price", 104.6}};
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 18, 15, 0)));
    EXPECT_TRUE(t.option_legs[0].is_open());
    EXPECT_TRUE(t.journal_entries.empty());

    // Back online a while later (the failed search is remembered for fifteen minutes): the
    // day's real close settles it.
    fake->clear_failures();
    fake->set_history("MSFT", test_support::make_daily_history("MSFT", QDate(2025, 1, 17), {106.25}));
    // Sixteen minutes after the failed run, just past the time for which the failure is
    // remembered. The exit price is 106.25 - 100 = 6.25.
    ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 18, 15, 16)));
    EXPECT_EQ(t.option_legs[0].exit_price, 6.25);
    EXPECT_TRUE(t.journal_entries[0].note.contains("@ 6.25 using expiration close"));
}

TEST_F(SettlementTest, CurrentSpotOnlyWhenItsTimeIsTheExpirationDay)
{
    // Without history only the current quote is left, and its market time decides whether it may
    // stand in for the close.
    fake->set_failure(FakeQuoteClient::Op::History, "NVDA", "no history");
    quote::FastQuote q = test_support::make_fast_quote("NVDA", 120.0);
    // The field holds seconds since the epoch; it is built from New York time because the day is
    // judged there.
    q.fields["regularMarketTime"] =
        QDateTime(QDate(2025, 1, 21), QTime(16, 0), QTimeZone("America/New_York")).toSecsSinceEpoch();
    fake->set_fast_quote("NVDA", q);
    TradeRecord t = option_trade({leg("sell", "put", 125, "2025-01-17")}, "NVDA");
    // The quote is from the 21st, four days after the expiration, so its price says nothing about
    // the 17th.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 21, 22, 0)));
    EXPECT_TRUE(t.option_legs[0].is_open());

    q.fields["regularMarketTime"] =
        QDateTime(QDate(2025, 1, 17), QTime(16, 0), QTimeZone("America/New_York")).toSecsSinceEpoch();
    fake->set_fast_quote("NVDA", q);
    // Now the quote's time lies on the expiration day and the run at 17:00 New York time is past
    // the boundary: 125 - 120 = 5.00. The note names the fallback, so a reader can tell it from a
    // real close.
    ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 17, 22, 0)));
    EXPECT_EQ(t.option_legs[0].exit_price, 5.0);
    EXPECT_TRUE(t.journal_entries[0].note.contains("@ 5.00 using current spot fallback"));
}

TEST_F(SettlementTest, OnePriceSearchPerSymbolAndDayInARun)
{
    // Three legs in two trades need the same AAPL close; the third trade has a symbol the fake
    // knows nothing about.
    std::vector<TradeRecord> trades = {
        option_trade({leg("buy", "call", 150, "2025-01-17")}),
        option_trade({leg("sell", "put", 155, "2025-01-17"), leg("buy", "call", 140, "2025-01-17")}),
        option_trade({leg("buy", "call", 150, "2025-01-17")}, "NOPE")};
    // Resets the counter so that only the requests of this run are counted.
    fake->clear_calls();
    EXPECT_TRUE(trade::finalize_expired_option_trades(trades, utc(2025, 1, 20, 12, 0)));
    // AAPL: one range request. NOPE: the failing range request and the latest-price history.
    EXPECT_EQ(fake->call_count(FakeQuoteClient::Op::History), 3);
    // This leg got its price from the search made for the first trade.
    EXPECT_EQ(trades[1].option_legs[1].exit_price, 152.35 - 140);
    // A symbol without a price leaves its own trade open and doesn't stop the others in the run.
    EXPECT_TRUE(trades[2].option_legs[0].is_open());
    EXPECT_TRUE(trades[2].journal_entries.empty());
    // A second run changes nothing.
    EXPECT_FALSE(trade::finalize_expired_option_trades(trades, utc(2025, 1, 20, 12, 0)));
}

TEST_F(SettlementTest, NoSecondEntryForTheSameDayAndLegs)
{
    // Two legs expire on the same day and so share one entry with two keys.
    TradeRecord t = option_trade({leg("buy", "call", 150, "2025-01-17"), leg("buy", "call", 151, "2025-01-17")});
    ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 20, 12, 0)));
    ASSERT_EQ(t.journal_entries.size(), 1u);
    // Reopened elsewhere and settled again: the equal entry is found (keys in any order).
    Json keys = t.journal_entries[0].payload["leg_keys"];
    std::string padded = " ";
    padded += keys[0].get<std::string>();
    // The stored keys are swapped and one gets a leading space, so the search for an equal entry
    // must trim the keys and ignore their order.
    t.journal_entries[0].payload["leg_keys"] = Json::array({keys[1], padded});
    // Clearing the exit prices and the status makes both legs due again while the old entry stays
    // in the journal.
    t.option_legs[0].exit_price.reset();
    t.option_legs[1].exit_price.reset();
    t.status = "active";
    EXPECT_TRUE(trade::journal_has_expiration_entry(
        t, " 2025-01-17",
        {QString::fromStdString(keys[0].get<std::string>()), QString::fromStdString(keys[1].get<std::string>())}));
    // The run still reports a change, since the legs get their prices back; only a second entry is
    // avoided.
    ASSERT_TRUE(finalize_expired_option_trade(t, utc(2025, 1, 21, 12, 0)));
    EXPECT_EQ(t.journal_entries.size(), 1u);
    // The result line is added to the note of the entry that was found, so it now appears twice.
    EXPECT_EQ(t.journal_entries[0].note.count("Trade settled"), 2);
}

TEST_F(SettlementTest, ExpirationDayWithoutASessionSettlesAtTheLastCloseBeforeIt)
{
    // A Saturday expiration (before 2015) and a holiday typed by hand (Monday 2025-01-20 had no
    // session in this history): both settle at the close of the session before the day.
    quote::PriceHistory weekdays = test_support::make_daily_history(
        "IBM", QDate(2014, 1, 24), {180, 181, 182, 183, 184.5, 186, 187, 188, 189, 190});
    // The ten closes fill two trading weeks, so 184.5 is that of Friday 2014-01-17, the session
    // before the Saturday.
    fake->set_history("IBM", weekdays);
    TradeRecord saturday = option_trade({leg("buy", "call", 180, "2014-01-18")}, "IBM");
    ASSERT_TRUE(finalize_expired_option_trade(saturday, utc(2014, 1, 19, 12, 0)));
    EXPECT_EQ(saturday.option_legs[0].exit_price, 4.5);  // Friday 2014-01-17 closed at 184.5
    // The note says "last session close" here, because the price isn't from the expiration day
    // itself.
    EXPECT_TRUE(saturday.journal_entries[0].note.contains("@ 4.50 using last session close"));

    // The history is joined from two parts: Monday the 13th to Friday the 17th, and Tuesday the
    // 21st to Friday the 24th. The later part is what proves that the 20th had no session.
    quote::PriceHistory with_gap =
        test_support::make_daily_history("HOL", QDate(2025, 1, 17), {100, 101, 102, 103, 104});
    quote::PriceHistory after = test_support::make_daily_history("HOL", QDate(2025, 1, 24), {110, 111, 112, 113});
    // Added at the end, so the bars stay in date order.
    with_gap.bars.insert(with_gap.bars.end(), after.bars.begin(), after.bars.end());  // no bar on the 20th
    fake->set_history("HOL", with_gap);
    TradeRecord holiday = option_trade({leg("sell", "put", 110, "2025-01-20")}, "HOL");
    ASSERT_TRUE(finalize_expired_option_trade(holiday, utc(2025, 1, 22, 12, 0)));
    EXPECT_EQ(holiday.option_legs[0].exit_price, 6.0);  // strike 110 against Friday's 104
}

TEST_F(SettlementTest, AWeekdayWithoutItsBarWaitsUntilALaterSessionProvesNoSession)
{
    // At 17:00 New York on the day itself the day's bar may simply not be published yet.
    quote::PriceHistory through_friday =
        test_support::make_daily_history("LAG", QDate(2025, 1, 17), {100, 101, 102, 103, 104});
    // The last bar is Friday's, and nothing after Monday the 20th tells a holiday from a bar that
    // is late.
    fake->set_history("LAG", through_friday);
    TradeRecord t = option_trade({leg("buy", "call", 100, "2025-01-20")}, "LAG");
    // The time check has passed, so only the missing bar holds the leg back. Friday's 104 would
    // settle it at 4.00 for good.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 20, 22, 0)));
    EXPECT_TRUE(t.option_legs[0].is_open());
}

TEST_F(SettlementTest, ASymbolWithoutHistoryStaysOpenAndIsNotAskedAgainForAWhile)
{
    TradeRecord t = option_trade({leg("buy", "call", 100, "2025-01-17")}, "GONE");
    fake->clear_calls();
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 20, 12, 0)));
    EXPECT_TRUE(t.option_legs[0].is_open());
    // The number of requests a failed search makes isn't fixed here, only that there is at least
    // one; the later checks compare with it.
    const size_t first = fake->calls().size();
    EXPECT_GT(first, 0u);

    // Ten minutes later: remembered, no request.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 20, 12, 10)));
    // An equal count shows that the second run was answered from memory alone.
    EXPECT_EQ(fake->calls().size(), first);
    // After fifteen minutes the service is asked again.
    EXPECT_FALSE(finalize_expired_option_trade(t, utc(2025, 1, 20, 12, 16)));
    // The run at 12:10 must not have renewed the memory: counted from there it would last until
    // 12:25 and block this request.
    EXPECT_GT(fake->calls().size(), first);
}

TEST(SettlementMemory, AFailureIsForgottenAfterFifteenMinutesOrAtTheNextNewYorkClose)
{
    // A failure is kept for fifteen minutes or until the next 16:30 in New York, whichever comes
    // first. At 12:00 UTC that close is hours away, so the full time applies.
    EXPECT_EQ(SettlementFailureMemory::remembered_until(utc(2025, 1, 20, 12, 0)), utc(2025, 1, 20, 12, 15));
    // 16:25 New York (21:25 UTC in January): a new close can appear at 16:30.
    EXPECT_EQ(SettlementFailureMemory::remembered_until(utc(2025, 1, 20, 21, 25)), utc(2025, 1, 20, 21, 30));
    // Exactly at the close the next one is a day off, so the full fifteen minutes apply again.
    EXPECT_EQ(SettlementFailureMemory::remembered_until(utc(2025, 1, 20, 21, 30)), utc(2025, 1, 20, 21, 45));
    // Summer time: 16:30 New York is 20:30 UTC.
    EXPECT_EQ(SettlementFailureMemory::remembered_until(utc(2025, 7, 18, 20, 20)), utc(2025, 7, 18, 20, 30));
}

// A read may settle on a thread of the global pool, or while its threads are all busy: the search
// still runs at once, and does not wait out the run's budget in the pool's queue.
TEST_F(SettlementTest, APriceSearchRunsWhileEveryGlobalPoolThreadIsBusy)
{
    QThreadPool* global = QThreadPool::globalInstance();
    std::promise<void> release;
    // A shared future, because every blocked task waits on its own copy and one set_value releases
    // them all.
    const std::shared_future<void> released = release.get_future().share();
    // One waiting task for each thread leaves the global pool no free thread, so work queued there
    // couldn't start before the release.
    for (int i = 0; i < global->maxThreadCount(); ++i) {
        global->start([released] { released.wait(); });
    }
    TradeRecord t = option_trade({leg("sell", "call", 150, "2025-01-17", 3.00)});
    QElapsedTimer clock;
    clock.start();
    // The result is stored and checked only after the release, so a failed check can't leave the
    // pool's threads blocked.
    const bool settled = finalize_expired_option_trade(t, utc(2025, 1, 17, 21, 30));
    const qint64 took = clock.elapsed();
    release.set_value();
    // Waits for the tasks to end, so the pool is free again for later tests.
    global->waitForDone();
    EXPECT_TRUE(settled);
    EXPECT_EQ(t.option_legs[0].exit_price, 152.35 - 150);
    // Half the budget is a wide margin for a fake that answers at once, yet a search stuck in the
    // queue until the deadline would exceed it.
    EXPECT_LT(took, trade::SETTLEMENT_SEARCH_BUDGET_MS / 2);
}

TEST_F(SettlementTest, PriceSearchesOfARunStopAtTheRunsDeadline)
{
    // A service that takes far longer than the budget: the run returns within it.
    fake->set_history_handler(
        [](const std::string&, const quote::HistoryRequest&) -> quote::Result<quote::PriceHistory> {
            // The delay is real time, since the deadline is measured by a real clock and not by
            // the moment passed to the run.
            std::this_thread::sleep_for(std::chrono::seconds(6));
            return quote::Result<quote::PriceHistory>::failure("too late");
        });
    // Two symbols need two searches, which shows that the budget belongs to the whole run and
    // isn't granted anew for each symbol.
    std::vector<TradeRecord> trades = {option_trade({leg("buy", "call", 150, "2025-01-17")}, "SLOW1"),
                                       option_trade({leg("buy", "call", 150, "2025-01-17")}, "SLOW2")};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(trade::finalize_expired_option_trades(trades, utc(2025, 1, 20, 12, 0)));
    // The extra second allows for thread start and a busy machine.
    EXPECT_LT(clock.elapsed(), trade::SETTLEMENT_SEARCH_BUDGET_MS + 1000);
    // A search cut off by the deadline counts as no price, so the leg waits for a later run.
    EXPECT_TRUE(trades[0].option_legs[0].is_open());
}

}  // namespace
