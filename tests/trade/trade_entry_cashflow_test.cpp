/*
 * Checks how a trade's entry cash flow is computed and then worded. Small builders make legs and
 * trades, and two case tables go through the calculation and the label formatter. A positive
 * amount is a debit and a negative one a credit. The first table turns on which legs belong to the
 * opening batch, decided by leg stamps compared by whole UTC second and by the trade's own stamp.
 */
#include "trade/trade_entry_cashflow.h"
#include "support/generic_option_leg.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace trade;

namespace {

QDateTime utc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2025, 1, 6), QTime(h, m, s, ms), QTimeZone::utc());
}

OptionLeg opt(const QString& side, int qty, double price, std::optional<QDateTime> at = std::nullopt,
              const QString& open_close = "OPEN")
{
    OptionLeg l = test_support::generic_option_leg(side, open_close, qty, price, 100.0, "CALL", QDate(2025, 2, 21));
    l.created_at = at;
    return l;
}

StockLeg shares(const QString& side, int qty, double price, std::optional<QDateTime> at = std::nullopt)
{
    return StockLeg{"SPY", side, qty, price, 0, at};
}

// The default created_at is an invalid QDateTime, so a case that names no stamps gives the trade
// no time to lend to its unstamped legs.
OptionTrade trade_of(std::vector<OptionLeg> legs, std::vector<StockLeg> stock = {},
                     std::optional<QDateTime> opened_at = std::nullopt, QDateTime created_at = QDateTime())
{
    OptionTrade t;
    t.legs = std::move(legs);
    t.stock_legs = std::move(stock);
    t.opened_at = opened_at;
    t.created_at = created_at;
    return t;
}

}  // namespace

TEST(TradeEntryCashflow, FirstBatchOnly)
{
    const QDateTime naive(QDate(2025, 1, 6), QTime(10, 0, 0), Qt::LocalTime);
    // 12:00 two hours east is 10:00 UTC, the same second as the naive 10:00 once that is read as
    // UTC, so both legs count: 100 + 200 = 300.
    const QDateTime plus_two(QDate(2025, 1, 6), QTime(12, 0, 0), QTimeZone(2 * 3600));
    // Option prices count a hundredfold, stock prices once: the covered call pays 100 * 50.00 and
    // takes in 1.20 * 100, giving 4880. None means no opening leg was found, unlike the 0.0 of the
    // zero-quantity leg, whose 9:00 stamp sets the batch and shuts out the 10:00 leg.
    const struct {
        const char* name;
        OptionTrade trade;
        std::optional<double> expected;
    } cases[] = {
        {"no legs", trade_of({}), std::nullopt},
        {"only closing option legs", trade_of({opt("SELL", 1, 2.0, utc(10, 0, 0), "CLOSE")}), std::nullopt},
        {"debit spread in one second",
         trade_of({opt("BUY", 1, 2.50, utc(10, 0, 0)), opt("SELL", 1, 1.00, utc(10, 0, 0))}), 150.0},
        {"credit", trade_of({opt("SELL", 2, 1.25)}), -250.0},
        {"covered call", trade_of({opt("SELL", 1, 1.20)}, {shares("BUY", 100, 50.0)}), 4880.0},
        {"fractions of one second are one batch",
         trade_of({opt("BUY", 1, 1.0, utc(10, 0, 0, 200)), opt("BUY", 1, 2.0, utc(10, 0, 0, 900))}), 300.0},
        {"the next whole second is a later batch",
         trade_of({opt("BUY", 1, 1.0, utc(10, 0, 0, 900)), opt("BUY", 1, 2.0, utc(10, 0, 1, 100))}), 100.0},
        {"trade stamp earlier than every leg: only unstamped legs",
         trade_of({opt("BUY", 1, 1.0), opt("BUY", 1, 2.0, utc(10, 0, 5))}, {}, utc(10, 0, 0)), 100.0},
        {"trade stamp later: unstamped legs left out",
         trade_of({opt("BUY", 1, 1.0), opt("BUY", 1, 2.0, utc(10, 0, 5))}, {}, utc(11, 0, 0)), 200.0},
        {"created_at stands in for opened_at",
         trade_of({opt("BUY", 1, 1.0), opt("BUY", 1, 2.0, utc(10, 0, 5))}, {}, std::nullopt, utc(9, 0, 0)), 100.0},
        {"naive stamp is a UTC clock reading", trade_of({opt("BUY", 1, 1.0, naive), opt("BUY", 1, 2.0, plus_two)}),
         300.0},
        {"no stamps anywhere: everything",
         trade_of({opt("BUY", 1, 1.0), opt("SELL", 3, 1.0)}, {shares("SELL", 10, 5.0)}), -250.0},
        {"lower-case and padded sides and open/close",
         trade_of({opt(" buy ", 1, 1.0, std::nullopt, " open"), opt("", 1, 0.5, std::nullopt, "Open")}), 50.0},
        {"missing open/close skips the leg", trade_of({opt("BUY", 1, 1.0, std::nullopt, "")}), std::nullopt},
        {"a zero quantity adds nothing but its stamp anchors",
         trade_of({opt("BUY", 0, 9.0, utc(9, 0, 0)), opt("BUY", 1, 2.0, utc(10, 0, 0))}), 0.0},
        {"negative quantity counts as 0", trade_of({opt("BUY", -2, 9.0), opt("SELL", 1, 1.0)}), -100.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = compute_trade_entry_cashflow(c.trade);
        // Presence has to agree first, since *c.expected may be read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
        }
    }
}

TEST(TradeEntryCashflow, Labels)
{
    // The word follows the amount rounded to cents: 0.004 becomes 0.00 and reads Flat, while 0.005
    // becomes 0.01 and reads Debit. A negative amount shows in the word Credit, with no minus sign
    // before the dollars.
    const struct {
        std::optional<double> value;
        const char* label;
    } cases[] = {
        {std::nullopt, "—"},
        {0.004, "Flat $0.00"},
        {-0.004, "Flat $0.00"},
        {0.005, "Debit $0.01"},
        {-0.005, "Credit $0.01"},
        {1234.5, "Debit $1,234.50"},
        {-250.0, "Credit $250.00"},
        {1000000.0, "Debit $1,000,000.00"},
        {-1234.567, "Credit $1,234.57"},
        {4880.0, "Debit $4,880.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_entry_cashflow_label(c.value), QString::fromUtf8(c.label));
    }
}
