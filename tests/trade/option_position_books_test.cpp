/*
 * Checks how a list of option legs becomes open positions, close summaries and contract counts.
 * The books match closes against the oldest lots of a series, in leg order, and the position list
 * and open contract figures reflect what is left. The summaries only add up opened and closed
 * amounts under a finer key and match no lots, so their averages can differ from those of the
 * positions. The two also treat untidy text differently: summaries trim side and right, the books
 * do not. Several tests pin these differences on purpose, so a shared clean-up step would break
 * them.
 */
#include "trade/option_position_books.h"
#include "support/generic_option_leg.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trade;

namespace {

const QDate kJan(2025, 1, 17);
const QDate kFeb(2025, 2, 21);

// The option symbol gets the same ending whatever strike, right or expiration is passed. Tests
// that expect separate series therefore show that those fields tell them apart, not the symbol.
OptionLeg leg(const QString& side, const QString& open_close, int qty, double price, double strike = 100.0,
              const QString& right = "CALL", const QDate& expiration = kJan, const QString& symbol = "SPY")
{
    OptionLeg l = test_support::generic_option_leg(side, open_close, qty, price, strike, right, expiration, symbol);
    l.option_symbol = symbol + "250117C00100000";
    return l;
}

}  // namespace

TEST(OptionPositionBooks, FifoKeepsNewestLotsWhileSummariesDoNotMatchLots)
{
    const std::vector<OptionLeg> legs = {leg("BUY", "OPEN", 3, 1.00), leg("BUY", "OPEN", 2, 2.00),
                                         leg("SELL", "CLOSE", 4, 1.50)};
    // The close of 4 uses up the lot of 3 and takes 1 from the lot of 2, leaving 1 contract at
    // 2.00. A SELL to close works on the long book, since it ends bought contracts.
    const OptionBooks books = build_remaining_option_books(legs);
    ASSERT_EQ(books.long_open.size(), 1u);
    const LotQueue& lots = books.long_open.entries().front().second;
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots.front().quantity, 1);
    EXPECT_EQ(lots.front().open_price, 2.00);

    const auto positions = list_remaining_option_positions(legs);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].side, "BUY");
    EXPECT_EQ(positions[0].quantity, 1);
    EXPECT_DOUBLE_EQ(positions[0].avg_open_price, 2.00);

    // The same legs give another average here: 3 x 1.00 + 2 x 2.00 = 7.00 over 5 opened contracts
    // is 1.40, although 1 contract remains in both views. The value is price times contracts,
    // without the factor of 100 per contract.
    const CloseSummaries summaries = compute_close_summaries(legs);
    ASSERT_EQ(summaries.long_map.size(), 1u);
    EXPECT_TRUE(summaries.short_map.empty());
    const CloseSummary& s = summaries.long_map.entries().front().second;
    EXPECT_EQ(s.opened_qty, 5);
    EXPECT_DOUBLE_EQ(s.opened_value, 7.00);
    EXPECT_EQ(s.closed_qty, 4);
    EXPECT_EQ(s.remaining_qty(), 1);
    EXPECT_DOUBLE_EQ(s.avg_open_price(), 1.40);
    EXPECT_DOUBLE_EQ(s.avg_close_price(), 1.50);
}

TEST(OptionPositionBooks, RemainingQuantitiesAndAverages)
{
    // In the first case one contract of the 1.50 lot is closed, so 1 x 1.50 + 2 x 2.50 = 6.50 is
    // spread over 3 contracts. A close never turns into a position on the other side: whatever
    // finds no open lot is dropped, both before the first open and beyond the open quantity.
    const struct {
        const char* name;
        std::vector<OptionLeg> legs;
        int quantity;  // 0: no position
        double average;
    } cases[] = {
        {"partly used lot keeps its rest",
         {leg("BUY", "OPEN", 2, 1.50), leg("BUY", "OPEN", 2, 2.50), leg("SELL", "CLOSE", 1, 3.0)},
         3,
         6.50 / 3},
        {"close before any open is lost", {leg("SELL", "CLOSE", 2, 1.0), leg("BUY", "OPEN", 1, 1.25)}, 1, 1.25},
        {"closing more than is open empties the book",
         {leg("BUY", "OPEN", 2, 1.0), leg("SELL", "CLOSE", 5, 1.0)},
         0,
         0.0},
        {"zero and negative quantities change nothing",
         {leg("BUY", "OPEN", 1, 1.0), leg("BUY", "OPEN", 0, 9.0), leg("SELL", "CLOSE", -3, 1.0)},
         1,
         1.0},
        {"right padded with blanks is not a right for the books", {leg("BUY", "OPEN", 1, 1.0, 100, " call ")}, 0, 0.0},
        {"side with a trailing blank is neither side", {leg("BUY ", "OPEN", 1, 1.0)}, 0, 0.0},
    };
    for (const auto& c : cases) {
        const auto positions = list_remaining_option_positions(c.legs);
        // A fully closed series must be missing from the list, not present with quantity 0, so
        // there is no average to compare.
        if (c.quantity == 0) {
            EXPECT_TRUE(positions.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(positions.size(), 1u) << c.name;
        EXPECT_EQ(positions[0].quantity, c.quantity) << c.name;
        EXPECT_DOUBLE_EQ(positions[0].avg_open_price, c.average) << c.name;
    }
    // The lost close still touched the series.
    const OptionBooks books = build_remaining_option_books({leg("SELL", "CLOSE", 2, 1.0)});
    ASSERT_EQ(books.long_open.size(), 1u);
    // An entry in the book can hold an empty queue, so the size of long_open counts series that
    // were touched, not positions that are open. Code that reads front() has to check the queue
    // first.
    EXPECT_TRUE(books.long_open.entries().front().second.empty());
}

TEST(OptionPositionBooks, SummariesTrimWhereBooksDoNot)
{
    // The summaries read the first leg as an opened long call. The second, a BUY to close in lower
    // case, belongs to the short side, where nothing was opened.
    const std::vector<OptionLeg> legs = {leg("BUY ", "OPEN", 1, 1.0, 100, " call "), leg("BUY", "close", 2, 0.5)};
    const CloseSummaries summaries = compute_close_summaries(legs);
    ASSERT_EQ(summaries.long_map.size(), 1u);
    EXPECT_EQ(summaries.long_map.entries().front().first.right, "CALL");
    ASSERT_EQ(summaries.short_map.size(), 1u);
    const CloseSummary& closes_only = summaries.short_map.entries().front().second;
    // Two contracts closed against none opened gives 0 remaining and not -2, and the average open
    // price is 0.0 where a plain division would divide by zero.
    EXPECT_EQ(closes_only.remaining_qty(), 0);
    EXPECT_EQ(closes_only.avg_open_price(), 0.0);
    EXPECT_EQ(closes_only.avg_close_price(), 0.5);
    EXPECT_TRUE(list_remaining_option_positions(legs).empty());
}

TEST(OptionPositionBooks, SeriesAndPositionKeys)
{
    OptionLeg fallback_leg = leg("BUY", "OPEN", 1, 1.0, 100, "CALL", kJan, "");
    EXPECT_EQ(option_series_key_for_leg(fallback_leg, " xyz ").underlying, "XYZ");
    // The fallback symbol applies only if the leg's own symbol is empty. Three blanks are not
    // empty, so they block the fallback and are then trimmed to "".
    OptionLeg blank_leg = leg("BUY", "OPEN", 1, 1.0, 100, "CALL", kJan, "   ");
    EXPECT_EQ(option_series_key_for_leg(blank_leg, "xyz").underlying, "");

    OptionLeg a = leg("BUY", "OPEN", 1, 1.0);
    OptionLeg b = leg("BUY", "OPEN", 1, 3.0);
    // Apart from price, the legs now differ only in the letter case of the option symbol. The
    // series key ignores that, so the books merge them into one position of 2, while the position
    // key keeps it and the summaries hold two entries.
    b.option_symbol = a.option_symbol.toLower();
    EXPECT_EQ(option_series_key_for_leg(a), option_series_key_for_leg(b));
    EXPECT_NE(position_key_for_leg(a), position_key_for_leg(b));
    const auto positions = list_remaining_option_positions({a, b});
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].quantity, 2);
    EXPECT_EQ(compute_close_summaries({a, b}).long_map.size(), 2u);

    OptionLeg undated = leg("BUY", "OPEN", 1, 1.0);
    // A null date has to give an empty text in the key, so undated legs can still be grouped.
    undated.expiration = QDate();
    EXPECT_EQ(position_key_for_leg(undated).expiration_text, "");
}

TEST(OptionPositionBooks, SortAndSideFilter)
{
    OptionLeg undated = leg("SELL", "OPEN", 1, 0.4, 90, "PUT");
    undated.expiration = QDate();
    const std::vector<OptionLeg> legs = {
        leg("SELL", "OPEN", 1, 1.0, 105, "CALL", kFeb),
        leg("SELL", "OPEN", 1, 1.0, 95, "PUT"),
        leg("BUY", "OPEN", 1, 2.0, 110, "CALL"),
        leg("SELL", "OPEN", 1, 1.0, 110, "CALL"),
        leg("BUY", "OPEN", 1, 2.0, 100, "CALL"),
        leg("BUY", "OPEN", 1, 1.0, 50, "CALL", kJan, "AAA"),
        undated,
    };
    // The order is underlying, expiration, right, strike, then side. Undated legs come first
    // within their underlying, which explains the double blank in "SPY  PUT 90 SELL". The right
    // goes before the strike, so the 110 call precedes the 95 put, and BUY goes before SELL at the
    // same strike.
    const auto positions = list_remaining_option_positions(legs);
    QStringList order;
    for (const auto& p : positions) {
        order << QString("%1 %2 %3 %4 %5")
                     .arg(p.underlying_symbol, p.expiration.toString(Qt::ISODate), p.right, QString::number(p.strike),
                          p.side);
    }
    EXPECT_EQ(order, QStringList({"AAA 2025-01-17 CALL 50 BUY", "SPY  PUT 90 SELL", "SPY 2025-01-17 CALL 100 BUY",
                                  "SPY 2025-01-17 CALL 110 BUY", "SPY 2025-01-17 CALL 110 SELL",
                                  "SPY 2025-01-17 PUT 95 SELL", "SPY 2025-02-21 CALL 105 SELL"}));

    // The side filter is trimmed and ignores case, unlike the sides of the legs in the books. It
    // knows no synonyms, so "long" matches nothing, and an empty text means no filter, which
    // returns all 7 positions.
    const auto shorts = list_remaining_option_positions(legs, {}, QString(" sell "));
    EXPECT_EQ(shorts.size(), 4u);
    for (const auto& p : shorts) {
        EXPECT_EQ(p.side, "SELL");
    }
    EXPECT_TRUE(list_remaining_option_positions(legs, {}, QString("long")).empty());
    EXPECT_EQ(list_remaining_option_positions(legs, {}, QString("")).size(), 7u);
}

TEST(OptionPositionBooks, EmptyInput)
{
    EXPECT_TRUE(compute_close_summaries({}).long_map.empty());
    const OptionBooks books = build_remaining_option_books({});
    EXPECT_TRUE(books.long_open.empty());
    EXPECT_TRUE(books.short_open.empty());
    EXPECT_TRUE(list_remaining_option_positions({}).empty());
}

TEST(OptionPositionBooks, ConsumeFifo)
{
    LotQueue lots{{2, 1.0, 0, kJan}, {3, 2.0, 1, kJan}};
    // A negative amount leaves the lots as they are and does not add contracts.
    consume_fifo(lots, -4);
    EXPECT_EQ(lots.size(), 2u);
    // Taking 3 removes the first lot of 2 and one contract of the next. The rest keeps its own
    // leg_index, so it can still be traced to the leg that opened it.
    consume_fifo(lots, 3);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots.front().quantity, 2);
    EXPECT_EQ(lots.front().leg_index, 1);
    // Asking for more than the 2 contracts left empties the queue and leaves no negative lot
    // behind.
    consume_fifo(lots, 10);
    EXPECT_TRUE(lots.empty());
}

TEST(OpenContracts, CountsAndSignedAverage)
{
    // The average is signed by cash flow: premium paid is negative, premium received positive. For
    // the debit spread that is (-2.00 + 0.50) / 2 = -0.75, divided by all open contracts and not
    // by the net of long and short. Only remaining lots count, so after the two contracts at 1.00
    // are closed the average is -3.00. With no open contracts there is no average, which is not
    // the same as 0.0.
    const struct {
        const char* name;
        std::vector<OptionLeg> legs;
        OpenContractCounts counts;
        std::optional<double> average;
    } cases[] = {
        {"nothing", {}, {0, 0}, std::nullopt},
        {"debit spread of two series",
         {leg("BUY", "OPEN", 1, 2.00, 100), leg("SELL", "OPEN", 1, 0.50, 110)},
         {1, 1},
         -0.75},
        {"short only", {leg("SELL", "OPEN", 2, 1.20)}, {0, 2}, 1.20},
        {"partly closed", {leg("BUY", "OPEN", 3, 1.00), leg("SELL", "CLOSE", 2, 1.5)}, {1, 0}, -1.00},
        {"remaining lot's own price",
         {leg("BUY", "OPEN", 2, 1.00), leg("BUY", "OPEN", 2, 3.00), leg("SELL", "CLOSE", 2, 2.0)},
         {2, 0},
         -3.00},
        {"closed beyond what was open",
         {leg("SELL", "OPEN", 1, 1.0), leg("BUY", "CLOSE", 4, 0.5)},
         {0, 0},
         std::nullopt},
        {"long call and long put of different series add up",
         {leg("BUY", "OPEN", 1, 1.0, 100, "CALL"), leg("BUY", "OPEN", 2, 1.0, 90, "PUT")},
         {3, 0},
         -1.0},
        {"odd rights and quantities do not count",
         {leg("BUY", "OPEN", 1, 1.0, 100, "CALL "), leg("SELL", "OPEN", 0, 1.0)},
         {0, 0},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compute_open_contract_counts_from_legs(c.legs), c.counts) << c.name;
        const auto average = compute_open_contract_avg_entry_from_legs(c.legs);
        // Presence is compared first and ends the test on a mismatch, because the dereference of
        // c.average below is valid only when both are set.
        ASSERT_EQ(average.has_value(), c.average.has_value()) << c.name;
        if (average) {
            EXPECT_DOUBLE_EQ(*average, *c.average) << c.name;
        }
    }
}
