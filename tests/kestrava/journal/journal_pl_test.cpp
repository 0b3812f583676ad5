/*
 * Checks the journal's profit arithmetic on trades built in memory. Small builders make a stock
 * trade, an option trade or a transaction payload, and each test passes these to the journal
 * functions and compares the result with amounts worked out by hand. Projection tests only compute
 * what a transaction would do, while the action tests change the trade in place, so there the
 * order of calls matters and later checks build on earlier ones. Where the trade library computes
 * the same amount, both are compared, since the two must agree.
 */
#include "base/json_io.h"
#include "base/shared_json.h"
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/journal_pl.h"
#include "trade/trade_pl.h"
#include "support/option_leg_record.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

using namespace kestrava;

using trade::realized_pl;
using trade::TradeRecord;

using namespace kestrava::journal;

using test_support::option_leg;

namespace {

// The status is left at the record's default, which counts as open; a test that needs a closed
// trade sets it or sells the whole position. Fees are one amount for the whole trade.
TradeRecord stock(const char* side, double qty, double entry, double fees = 0.0)
{
    TradeRecord t;
    t.asset_type = "stock";
    t.stock_position_side = side;
    t.stock_quantity = qty;
    t.stock_entry_price = entry;
    t.fees = fees;
    return t;
}

// The trade starts without snapshots, so its legs have no marks until a test stores some or passes
// them in.
TradeRecord options(trade::OptionLegList legs, double fees = 0.0)
{
    TradeRecord t;
    t.asset_type = "option";
    t.symbol = "XYZ";
    t.option_legs = std::move(legs);
    t.fees = fees;
    return t;
}

// Builds the payload for either direction: the action may be "buy" as well as "sell". It carries
// no realized_pl, which apply_stock_transaction adds to the entry it stores.
Json trade_sale(const char* action, double shares, double price, double fees = 0.0)
{
    return Json{{"action", action}, {"shares", shares}, {"price", price}, {"fees", fees}, {"note", ""}};
}

}  // namespace

TEST(JournalStockProjection, WorkedCases)
{
    struct Case {
        const char* side;
        const char* action;
        double shares;
        double price;
        // Signed share count: above zero is long, below zero is short.
        double new_signed;
        // Empty when the position ends flat, as no shares are left to have an average.
        std::optional<double> new_avg;
        double closed_qty;
        // Empty when the transaction closes no shares, which is not the same as a result of zero.
        std::optional<double> realized;
        const char* position;
    };
    // Every case starts from 100 shares at 10. Buying 50 at 13 averages to (1000 + 650) / 150 =
    // 11. Selling 150 at 12 closes 100 for a gain of 200 and opens 50 short at the new price, 12.
    // Reducing a position leaves its average alone: a short that buys back 30 at 8 makes (10 - 8)
    // * 30 = 60 and stays at 10.
    const Case cases[] = {
        {"long", "buy", 50, 13, 150, 11.0, 0, std::nullopt, "Long 150 sh"},
        {"long", "sell", 40, 12, 60, 10.0, 40, 80.0, "Long 60 sh"},
        {"long", "sell", 100, 12, 0, std::nullopt, 100, 200.0, "Flat"},
        {"long", "sell", 150, 12, -50, 12.0, 100, 200.0, "Short 50 sh"},
        {"short", "buy", 30, 8, -70, 10.0, 30, 60.0, "Short 70 sh"},
        {"long", "sell", 0, 12, 100, 10.0, 0, std::nullopt, "Long 100 sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.action + " " + std::to_string(c.shares));
        const auto p = project_stock_transaction(stock(c.side, 100, 10), c.action, c.shares, c.price);
        EXPECT_DOUBLE_EQ(p.new_signed, c.new_signed);
        EXPECT_EQ(p.new_avg, c.new_avg);
        EXPECT_DOUBLE_EQ(p.closed_qty, c.closed_qty);
        EXPECT_EQ(p.realized, c.realized);
        EXPECT_EQ(p.position_text, QString::fromUtf8(c.position));
        EXPECT_FALSE(p.projected_open_pnl.has_value());  // no live price
    }
}

TEST(JournalStockProjection, ClosedTradeIsFlatAndMissingEntryPrice)
{
    // A closed trade still stores its 100 shares, but the projection must count it as holding
    // none. Selling 20 therefore opens a short at 15 and realizes nothing, although the old
    // average of 10 is still reported.
    TradeRecord closed = stock("long", 100, 10);
    closed.status = "closed";
    const auto sale = project_stock_transaction(closed, "sell", 20, 15);
    EXPECT_EQ(sale.current_signed, 0.0);
    EXPECT_EQ(sale.new_avg, 15.0);
    EXPECT_EQ(sale.current_avg, 10.0);
    EXPECT_FALSE(sale.realized.has_value());

    // With no entry price the current average is missing, while a purchase at price 0 gives a real
    // average of 0. Code that treats 0 as missing would fail here.
    TradeRecord bare;
    bare.asset_type = "stock";
    const auto open = project_stock_transaction(bare, "buy", 10, 0);
    EXPECT_FALSE(open.current_avg.has_value());
    EXPECT_EQ(open.new_avg, 0.0);

    // A remainder this small counts as flat, so rounding dust from fractional shares does not keep
    // a position open or give it an average.
    const auto tiny = project_stock_transaction(stock("long", 0.0000005, 10), "buy", 0, 10);
    EXPECT_EQ(tiny.position_text, "Flat");
    EXPECT_FALSE(tiny.new_avg.has_value());

    // The projected open result covers only the shares that remain: 60 * (11 - 10) = 60. The 80
    // realized by the sale is not part of it.
    TradeRecord live = stock("long", 100, 10);
    live.live_snapshot = {{"spot_price", 11.0}};
    EXPECT_EQ(project_stock_transaction(live, "sell", 40, 12).projected_open_pnl, 60.0);
}

TEST(JournalStockPl, UnrealizedAndRealized)
{
    // Fees reduce the result in both directions: 100 * (11 - 10) - 5 = 95 for the long, and -100 -
    // 5 = -105 for the short.
    TradeRecord t = stock("long", 100, 10, 5);
    EXPECT_DOUBLE_EQ(*stock_unrealized(t, 11.0), 95.0);
    t.stock_position_side = "short";
    EXPECT_DOUBLE_EQ(*stock_unrealized(t, 11.0), -105.0);
    EXPECT_FALSE(stock_unrealized(t, std::nullopt).has_value());
    // Closed but without an exit price: the result is unknown, not zero.
    t.status = "closed";
    EXPECT_FALSE(stock_realized(t).has_value());
}

// Long 100 at 10, sell 40 at 12 (+80), then sell 60 at 8 (-120): the trade made -40, and every
// reader of the journal sees that amount.
TEST(JournalStockActions, PartialSalesKeepWhatTheyRealized)
{
    TradeRecord t = stock("long", 100, 10);
    apply_stock_transaction(t, trade_sale("sell", 40, 12));
    EXPECT_EQ(t.stock_quantity, 60.0);
    EXPECT_EQ(t.stock_entry_price, 10.0);
    EXPECT_EQ(t.status, "active");
    // The open result adds what earlier sales made: 60 * (11 - 10) + 80 = 140.
    t.live_snapshot = {{"spot_price", 11.0}};
    EXPECT_DOUBLE_EQ(*stock_unrealized(t, 11.0), 60.0 + 80.0);
    EXPECT_DOUBLE_EQ(*trade::open_pl(t), 140.0);

    // The closing sale keeps the quantity at the 60 shares it closed instead of writing 0, because
    // the result is computed from it: 60 * (8 - 10) + 80 - 1.5 = -41.5.
    apply_stock_transaction(t, trade_sale("sell", 60, 8, 1.5));
    EXPECT_EQ(t.status, "closed");
    EXPECT_EQ(t.stock_quantity, 60.0);
    EXPECT_EQ(t.stock_exit_price, 8.0);
    EXPECT_DOUBLE_EQ(*stock_realized(t), -41.5);
    EXPECT_DOUBLE_EQ(*realized_pl(t), -41.5);
    EXPECT_DOUBLE_EQ(*trade::known_pl(t), -41.5);
    EXPECT_DOUBLE_EQ(*current_and_pnl(t).pnl, -41.5);

    // The entry stores this sale's own result before fees, 60 * (8 - 10) = -120. Its
    // position_after is 0 even though the trade's quantity stays 60.
    const Json& last = t.journal_entries.back().payload;
    EXPECT_EQ(last.at("realized_pl").get<double>(), -120.0);
    EXPECT_EQ(last.at("position_after").get<double>(), 0.0);
    EXPECT_EQ(t.journal_entries.back().title, "Sell 60 shares @ 8");
    EXPECT_EQ(t.journal_entries.back().note, "Sell 60 shares @ 8");
}

TEST(JournalStockActions, FlipAndReopenAndLegacy)
{
    TradeRecord flip = stock("long", 100, 10);
    // Selling more than is held turns the trade around: side, quantity and entry price now
    // describe the 50 new short shares, and the 200 made on the long survives only in the journal
    // entry. Buying back at 11 adds (12 - 11) * 50 = 50.
    apply_stock_transaction(flip, trade_sale("sell", 150, 12));
    EXPECT_EQ(flip.stock_position_side, "short");
    EXPECT_EQ(flip.stock_quantity, 50.0);
    EXPECT_EQ(flip.stock_entry_price, 12.0);
    EXPECT_EQ(flip.journal_entries.back().payload.at("realized_pl").get<double>(), 200.0);
    apply_stock_transaction(flip, trade_sale("buy", 50, 11));
    EXPECT_EQ(flip.status, "closed");
    EXPECT_DOUBLE_EQ(*realized_pl(flip), 200.0 + 50.0);

    // A closed trade bought again keeps its earlier result.
    TradeRecord again = stock("long", 100, 10);
    apply_stock_transaction(again, trade_sale("sell", 100, 12));
    // Reopening starts a new position at 15 and must clear the old exit price. At a spot of 16 the
    // 30 shares add 30 to the 200 made before.
    apply_stock_transaction(again, trade_sale("buy", 30, 15));
    EXPECT_EQ(again.status, "active");
    EXPECT_EQ(again.stock_entry_price, 15.0);
    EXPECT_FALSE(again.stock_exit_price.has_value());
    again.live_snapshot = {{"spot_price", 16.0}};
    EXPECT_DOUBLE_EQ(*trade::open_pl(again), 200.0 + 30.0);

    // Without stored amounts a trade computes from its stock fields alone.
    TradeRecord legacy = stock("long", 60, 10, 1.0);
    // The old entry's payload has no realized_pl, and the gain of its sale is not worked out
    // afterwards: 60 * (8 - 10) - 1 = -121, without the 80.
    legacy.status = "closed";
    legacy.stock_exit_price = 8.0;
    trade::JournalEntryRecord old_entry;
    old_entry.kind = "stock_transaction";
    old_entry.payload = trade_sale("sell", 40, 12);
    legacy.journal_entries.push_back(old_entry);
    EXPECT_DOUBLE_EQ(*realized_pl(legacy), -121.0);
    EXPECT_DOUBLE_EQ(*stock_realized(legacy), -121.0);
}

TEST(JournalStockActions, StatusFeesAndTitles)
{
    TradeRecord t = stock("long", 100, 10, 2.0);
    // Adding shares averages by size, (100 * 10 + 50 * 20) / 150 = 13.33, and the transaction's
    // fee is added to the trade's: 2.0 + 1.5 = 3.5.
    apply_stock_transaction(t, trade_sale("buy", 50, 20, 1.5));
    EXPECT_NEAR(*t.stock_entry_price, 13.333333, 1e-6);
    EXPECT_DOUBLE_EQ(t.fees, 3.5);
    EXPECT_EQ(t.journal_entries.back().title, "Buy 50 shares @ 20");

    TradeRecord s = stock("short", 100, 10);
    // An exact buy-back closes the short without changing its side or quantity. Both are needed
    // afterwards for 100 * (10 - 9) = 100; with the side lost the sign would be wrong.
    apply_stock_transaction(s, trade_sale("buy", 100, 9));
    EXPECT_EQ(s.status, "closed");
    EXPECT_EQ(s.stock_position_side, "short");
    EXPECT_EQ(s.stock_quantity, 100.0);
    EXPECT_FALSE(s.closed_at.isEmpty());
    EXPECT_DOUBLE_EQ(*realized_pl(s), 100.0);
}

TEST(JournalOptionPl, LegKeyAndLabel)
{
    // The key is compared as text with stored rows, so its format must not drift: prices have six
    // decimals, the expiration is trimmed, and a missing entry price leaves the last part empty,
    // unlike a price of 0.
    EXPECT_EQ(journal::option_leg_key(option_leg("sell", 1, "put", 95.5, " 2025-06-20 ", std::nullopt)),
              "sell|1|put|95.500000|2025-06-20|");
    EXPECT_EQ(journal::option_leg_key(option_leg("buy", 2, "call", 150, "2025-01-17", 3.2)),
              "buy|2|call|150.000000|2025-01-17|3.200000");
    EXPECT_EQ(journal::option_leg_key(option_leg("buy", 1, "call", 1, "x", 0.0)), "buy|1|call|1.000000|x|0.000000");
    EXPECT_EQ(option_leg_label(option_leg("buy", 2, "call", 150, "2025-01-17", 1.0)), "Buy 2 Call 150 exp 2025-01-17");
    // The index passed in counts from 0, the label from 1.
    EXPECT_EQ(option_leg_label(option_leg("sell", 1, "put", 145, "2025-03-21", 1.0), 1),
              "Leg 2: Sell 1 Put 145 exp 2025-03-21");
}

TEST(JournalOptionPl, MarksFromKeyedRowsThenPositionsThenEstimate)
{
    const auto a = option_leg("buy", 1, "call", 100, "2025-01-17", 2.0);
    const auto b = option_leg("sell", 1, "call", 110, "2025-01-17", 1.0);
    TradeRecord t = options({a, b});
    // The keyed rows are stored in the opposite order to the legs, so the right answer needs a
    // match by key. The positional 9.0 values must lose.
    t.live_snapshot = {{"option_marks", {9.0, 9.0}},
                       {"option_leg_marks",
                        {{{"key", journal::option_leg_key(b).toStdString()}, {"mark", 0.5}},
                         {{"key", journal::option_leg_key(a).toStdString()}, {"mark", 3.0}}}}};
    EXPECT_EQ(journal::option_marks(t), (Marks{3.0, 0.5}));

    // Two identical legs share one key. Each row is used once, in order, so the legs get 1.0 and
    // 1.5.
    TradeRecord twins = options({a, a});
    twins.live_snapshot = {{"option_marks", {7.0, 8.0}},
                           {"option_leg_marks",
                            {{{"key", journal::option_leg_key(a).toStdString()}, {"mark", 1.0}},
                             {{"key", journal::option_leg_key(a).toStdString()}, {"mark", 1.5}}}}};
    EXPECT_EQ(journal::option_marks(twins), (Marks{1.0, 1.5}));
    // The first leg uses up the one remaining row, so its twin falls back to its positional mark,
    // 8.0, and does not get 1.0 a second time.
    twins.live_snapshot["option_leg_marks"].erase(1);
    EXPECT_EQ(journal::option_marks(twins), (Marks{1.0, 8.0}));

    // A keyed row without a mark: the leg is estimated, its positional value is not used.
    TradeRecord keyed_none = options({a});
    keyed_none.live_snapshot = {
        {"spot_price", 105.0},
        {"option_marks", {2.5}},
        {"option_leg_marks", {{{"key", journal::option_leg_key(a).toStdString()}, {"mark", nullptr}}}}};
    const Marks m = journal::option_marks(keyed_none);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0], std::optional<double>(2.5));

    // A closed leg keeps a stored number; without one it has no mark.
    TradeRecord closed = options({option_leg("buy", 1, "call", 100, "2025-01-17", 2.0, 3.0), a});
    closed.live_snapshot = {{"option_marks", {4.0}}};
    const Marks cm = journal::option_marks(closed);
    EXPECT_EQ(cm[0], 4.0);
    closed.live_snapshot = Json::object();
    EXPECT_FALSE(journal::option_marks(closed)[0].has_value());
}

// Legs without a mark are estimated from the two prices the snapshots store: the journal's marks
// and the trade's open P/L read those members alone, and snapshots still held as the text they
// were read from (a long journal's records) stay that text instead of being built whole for them.
TEST(JournalOptionPl, EstimatesReadTheStoredPricesAlone)
{
    const auto call = option_leg("buy", 2, "call", 100, "2025-01-17", 5.0);
    const auto put = option_leg("sell", 1, "put", 95, "2025-01-17", 2.0);
    const Json live = {{"symbol", "XYZ"}, {"spot_price", 110.0}, {"as_of", "2025-06-02"}};
    const Json entry = {{"spot_price", 102.0}, {"last_close", 101.0}, {"ma20", 99.0}};
    // Makes a snapshot that is still held as file text. The text is shared with the result, which
    // keeps it alive after this lambda returns.
    const auto held = [](const Json& value) {
        auto text = std::make_shared<const std::string>(base::dump_json_file_text_at(value, 3));
        return base::SharedJson::from_file_text(text, *text, 3);
    };
    TradeRecord built = options({call, put});
    built.live_snapshot = live;
    built.entry_snapshot = entry;
    TradeRecord as_text = built;
    as_text.live_snapshot = held(live);
    as_text.entry_snapshot = held(entry);

    // The extrinsic 3 is the 5.0 paid less the 102 - 100 the call was worth at entry. Taking
    // last_close, 101, instead of spot_price would give 4 and a mark of 14.
    const Marks expected{13.0, 2.0};  // intrinsic 10 + entry extrinsic 3; the put stays out of the money
    EXPECT_EQ(journal::option_marks(built), expected);
    EXPECT_EQ(journal::option_marks(as_text), expected);
    EXPECT_EQ(trade::option_marks(as_text), (std::vector<std::optional<double>>{13.0, 2.0}));
    EXPECT_EQ(trade::open_pl(as_text), trade::open_pl(built));
    EXPECT_EQ(journal::current_and_pnl(as_text).pnl, journal::current_and_pnl(built).pnl);
    // Checked last, so that it covers all the readers above: one that parsed a whole snapshot
    // would show here.
    EXPECT_FALSE(as_text.live_snapshot.is_parsed());
    EXPECT_FALSE(as_text.entry_snapshot.is_parsed());
}

TEST(JournalOptionPl, OpenRealizedAndCash)
{
    // A contract stands for 100 shares: (4.5 - 3.0) * 2 * 100 - 1.30 = 298.70. The sold leg loses
    // the same 300 and still pays the fee.
    TradeRecord bought = options({option_leg("buy", 2, "call", 100, "2025-01-17", 3.0)}, 1.30);
    EXPECT_NEAR(*option_unrealized(bought, {4.5}), 298.70, 1e-9);
    TradeRecord sold = options({option_leg("sell", 2, "call", 100, "2025-01-17", 3.0)}, 1.30);
    EXPECT_NEAR(*option_unrealized(sold, {4.5}), -301.30, 1e-9);
    EXPECT_FALSE(option_unrealized(options({bought.option_legs[0], bought.option_legs[0]}), {}).has_value());

    // One leg has no exit price, so the whole trade has no realized result, even with the status
    // closed. A partial sum would pass for the full one.
    TradeRecord half =
        options({option_leg("buy", 1, "call", 100, "x", 1.0, 2.0), option_leg("buy", 1, "call", 100, "x", 1.0)});
    half.status = "closed";
    EXPECT_FALSE(option_realized(half).has_value());

    EXPECT_DOUBLE_EQ(*option_leg_close_pnl(option_leg("sell", 1, "call", 100, "x", 2.0), 0.5), 150.0);
    // An empty list of legs is worth 0, but a trade without legs has no entry value and is shown
    // as a dash.
    EXPECT_EQ(option_legs_entry_value({}), 0.0);
    EXPECT_EQ(fmt_debit_credit(option_legs_entry_value({})), "$0.00 even");
    EXPECT_EQ(fmt_debit_credit(option_entry_value(options({}))), "\u2014");
    // The sign is decided after rounding to cents, so less than half a cent either way is even.
    // Positive amounts are debits, negative ones credits.
    EXPECT_EQ(fmt_debit_credit(0.004), "$0.00 even");
    EXPECT_EQ(fmt_debit_credit(-0.004), "$0.00 even");
    EXPECT_EQ(fmt_debit_credit(0.005), "$0.01 debit");
    EXPECT_EQ(fmt_debit_credit(-1250.5), "$1,250.50 credit");
    EXPECT_DOUBLE_EQ(*option_leg_cash_effect(option_leg("sell", 2, "put", 90, "x", 1.5)), -300.0);
}

TEST(JournalOptionPl, MarksTextAndCurrentValue)
{
    const auto l = option_leg("buy", 1, "call", 100, "x", 1.0, 1.0);
    EXPECT_EQ(option_marks_text(options({})), "\u2014");
    // With a limit of 3, the legs beyond it are only counted, here "+1". A list of marks shorter
    // than the legs is allowed and shows dashes.
    EXPECT_EQ(option_marks_text(options({l, l, l, l}), Marks{1.2, std::nullopt, 0.5, 3.0}, 3),
              "L1 1.20, L2 \u2014, L3 0.50 +1");
    EXPECT_EQ(option_marks_text(options({l, l, l, l, l}), Marks{}, 3), "L1 \u2014, L2 \u2014, L3 \u2014 +2");
    EXPECT_EQ(option_marks_text(options({l, l, l}), Marks{1, 2, 3}, 3), "L1 1.00, L2 2.00, L3 3.00");

    TradeRecord s = stock("long", 100, 10);
    // A snapshot with only last_price gives a stock trade no current value.
    s.live_snapshot = {{"last_price", 11.0}};
    const auto cur = current_and_pnl(s);
    EXPECT_EQ(cur.text, "\u2014");
    EXPECT_FALSE(cur.pnl.has_value());
}

TEST(JournalOptionActions, AddAndCloseLegs)
{
    TradeRecord t = options({option_leg("buy", 1, "call", 100, "2025-01-17", 2.0, 3.0)});
    t.status = "closed";
    t.closed_at = "2025-01-01T00:00:00Z";
    t.live_snapshot = {{"spot_price", 1.0}};
    // Adding an open leg to a closed trade reopens it, so the closing time and the old live
    // snapshot must go.
    add_option_leg(t, option_leg("sell", 2, "put", 95.5, "2025-02-21", 1.25), QString());
    EXPECT_EQ(t.status, "active");
    EXPECT_TRUE(t.closed_at.isEmpty());
    EXPECT_TRUE(t.live_snapshot.empty());
    EXPECT_EQ(t.journal_entries.back().kind, "option_leg_add");
    EXPECT_EQ(t.journal_entries.back().title, "Added Sell 2 Put 95.5");

    // Index 2 is one past the last leg. A refused index returns false and leaves no journal entry.
    EXPECT_FALSE(close_option_leg(t, 2, 1.0, QString()));
    EXPECT_FALSE(close_option_leg(t, -1, 1.0, QString()));
    EXPECT_EQ(t.journal_entries.size(), 1u);
    // Leg 0 already has an exit price, so closing leg 1 leaves none open and closes the trade. The
    // title counts legs from 1, the payload's leg_index from 0.
    EXPECT_TRUE(close_option_leg(t, 1, 0.5, "done"));
    EXPECT_EQ(t.status, "closed");
    const trade::JournalEntryRecord& e = t.journal_entries.back();
    EXPECT_EQ(e.title, "Closed leg 2 @ 0.5");
    EXPECT_EQ(e.note, "done");
    EXPECT_EQ(e.payload.at("leg_index").get<int>(), 1);
    EXPECT_EQ(e.payload.at("leg").at("exit_price").get<double>(), 0.5);
}
