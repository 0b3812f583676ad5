/*
 * Checks the readers that turn loosely typed payload and leg values into tickers, prices, whole
 * numbers and display text. The tolerant readers answer bad input with an empty optional or a
 * placeholder, while snapshot_whole and snapshot_real throw. Most checks are tables of input and
 * expected result, with the input dumped on failure.
 */
#include "trade/snapshot_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace trade;

TEST(SnapshotPayload, TickerAndSpot)
{
    const struct {
        Json payload;
        const char* ticker;
    } tickers[] = {
        {{{"underlying", " spy "}}, "SPY"},
        {{{"underlying_symbol", "   "}, {"symbol", "QQQ"}}, "UNKNOWN"},
        {{{"underlying_symbol", ""}, {"symbol", "qqq"}}, "QQQ"},
        {Json::object(), "UNKNOWN"},
        {nullptr, "UNKNOWN"},
    };
    // Blank and empty differ: "   " counts as a stated underlying_symbol and trims to nothing,
    // giving UNKNOWN, while "" is passed over and symbol is read.
    for (const auto& c : tickers) {
        EXPECT_EQ(payload_ticker(c.payload), c.ticker) << c.payload.dump();
    }
    EXPECT_EQ(payload_spot({{"underlying_price_at_open", "abc"}, {"spot", 101.5}}), 101.5);
    EXPECT_EQ(payload_spot({{"underlying_price_at_open", std::nan("")}, {"spot", "99"}}), 99.0);
    // Zero is a readable price and wins over the later spot key; only unreadable values such as
    // "abc" or NaN fall through.
    EXPECT_EQ(payload_spot({{"underlying_price_at_open", 0}, {"spot", 101.5}}), 0.0);
    EXPECT_EQ(payload_spot(Json::object()), std::nullopt);
}

TEST(SnapshotPayload, LegClasses)
{
    SnapshotLeg untyped;
    untyped.attributes = {{"strike", 100}};
    EXPECT_TRUE(untyped.is_option_leg());
    EXPECT_FALSE(untyped.is_stock_leg());
    // A missing leg_type means an option leg, but one that is present and empty, null or unknown
    // makes the leg neither option nor stock.
    for (const Json& type : {Json(""), Json("FUTURE"), Json(nullptr)}) {
        SnapshotLeg leg;
        leg.attributes = {{"leg_type", type}};
        EXPECT_FALSE(leg.is_option_leg()) << type.dump();
        EXPECT_FALSE(leg.is_stock_leg()) << type.dump();
    }
    SnapshotLeg stock;
    stock.attributes = {{"leg_type", "stock"}};
    EXPECT_TRUE(stock.is_stock_leg());
    EXPECT_EQ(untyped.read("qty", 0, 0), Json(0));
    SnapshotLeg zero;
    zero.attributes = {{"qty", 0}};
    // The second argument stands in for a missing key, the third for a stored value that counts as
    // empty, such as 0. Without a third argument the stored 0 is returned.
    EXPECT_EQ(zero.read("qty", 5, 7), Json(7));
    EXPECT_EQ(zero.read("qty", 5), Json(0));
}

TEST(SnapshotPayload, NumberReaders)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Json value;
        std::optional<double> f;
        std::optional<std::int64_t> i;
    } cases[] = {
        {" 1.5 ", 1.5, 1},
        {"1e2", 100.0, 100},
        {std::nan(""), std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {inf, inf, std::nullopt},
        {"$5", std::nullopt, std::nullopt},
        {true, 1.0, 1},
        {nullptr, std::nullopt, std::nullopt},
        {"7.9", 7.9, 7},
        {"-7.9", -7.9, -7},
    };
    // Infinity survives as a float but has no whole number. Fractions are cut towards zero, so
    // "-7.9" gives -7.
    for (const auto& c : cases) {
        EXPECT_EQ(base::safe_float(c.value), c.f) << c.value.dump();
        EXPECT_EQ(snapshot_int(c.value), c.i) << c.value.dump();
    }
    EXPECT_EQ(snapshot_whole(Json(2.7), "q"), 2);
    EXPECT_EQ(snapshot_whole(Json(-2.7), "q"), -2);
    EXPECT_EQ(snapshot_whole(Json(" 12 "), "q"), 12);
    // Stricter than snapshot_int, which reads "7.9" as 7: here text must be whole, though the
    // number 2.7 is still cut to 2.
    EXPECT_THROW(snapshot_whole(Json("2.5"), "q"), std::invalid_argument);
    EXPECT_THROW(snapshot_whole(Json(inf), "q"), std::invalid_argument);
    EXPECT_THROW(snapshot_real(Json("x"), "p"), std::invalid_argument);
}

TEST(SnapshotPayload, TextHelpers)
{
    EXPECT_EQ(snapshot_money(std::nullopt), "—");
    EXPECT_EQ(snapshot_money(1234.5), "$1,234.50");
    // A tie rounds to the even digit, so 2.5 without decimals gives 2, not 3.
    EXPECT_EQ(snapshot_money(2.5, 0), "$2");
    EXPECT_EQ(snapshot_money(-3), "$-3.00");
    EXPECT_EQ(snapshot_money(187.25), "$187.25");
    EXPECT_EQ(snapshot_date(QDateTime(QDate(2025, 1, 17), QTime(23, 59), Qt::UTC)), "2025-01-17");
    EXPECT_EQ(snapshot_date(QDate(2025, 1, 17)), "2025-01-17");
    EXPECT_EQ(snapshot_date(Json(" 2025-01-17 ")), "2025-01-17");
    EXPECT_EQ(snapshot_date(Json(nullptr)), "—");
    EXPECT_EQ(snapshot_date(Json("   ")), "—");
    const struct {
        double value;
        const char* text;
    } numbers[] = {{105.0, "105"}, {102.5, "102.5"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"}, {187.5, "187.5"}};
    // Six significant digits are kept, without trailing zeros; very large or small values switch
    // to an exponent.
    for (const auto& n : numbers) {
        EXPECT_EQ(general_number(n.value), n.text);
    }
}
