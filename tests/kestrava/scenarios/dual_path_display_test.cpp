/*
 * Pins down, as exact strings and sizes, what the dual-path display helpers give for money,
 * quantities, time stamps, leaders, tones, summary cards and window sizes. Most tests walk a table
 * of inputs and expected results, so a change in rounding, sign placement or escaping shows up as
 * a failing row. Scenario records for the leader and card tests come from one small builder that
 * sets the two lanes' P/L and leaves the rest at its defaults.
 */
#include "kestrava/scenarios/dual_path_display.h"
#include "kestrava/scenarios/dual_path_summary_cards.h"
#include "kestrava/scenarios/dual_path_window_size.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrava;
using namespace kestrava::dual_path;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Built from the code point, so the expected text does not depend on the encoding of this source
// file.
const QString kInf = QString(QChar(0x221E));

// One value with its expected text from fmt_money, signed_money, and metric_money without and with
// the sign flag, in that order.
struct MoneyCase {
    MaybeMoney value;
    const char* money;
    const char* signed_text;
    const char* metric;
    const char* metric_signed;
};

// An empty argument leaves that lane without a P/L, which is a different case from a P/L of 0.0.
DualPathScenarioRecord with_pnl(MaybeMoney stock, MaybeMoney option)
{
    DualPathScenarioRecord s;
    s.stock_lane.current_pnl = stock;
    s.option_lane.current_pnl = option;
    return s;
}

}  // namespace

TEST(DualPathDisplay, MoneyForms)
{
    // Rounding works on the stored double, with exact ties going to the even digit: 2.675 is
    // stored just below the tie and gives 2.67, 0.125 gives 0.12, and in whole dollars 2.5 gives 2
    // but 3.5 gives 4. The signed forms take their sign from the value before rounding, so -0.004
    // stays "-$0.00" while -0.0, which is not below zero, gets a plus.
    const MoneyCase cases[] = {
        {std::nullopt, "-", "-", "-", "-"},
        {0.0, "$0.00", "+$0.00", "$0", "+$0"},
        {-0.0, "$-0.00", "+$0.00", "$-0", "+$0"},
        {1234567.891, "$1,234,567.89", "+$1,234,567.89", "$1,234,568", "+$1,234,568"},
        {-1234.5, "$-1,234.50", "-$1,234.50", "$-1,234", "-$1,234"},
        {-0.004, "$-0.00", "-$0.00", "$-0", "-$0"},
        {2.675, "$2.67", "+$2.67", "$3", "+$3"},
        {0.125, "$0.12", "+$0.12", "$0", "+$0"},
        {2.5, "$2.50", "+$2.50", "$2", "+$2"},
        {3.5, "$3.50", "+$3.50", "$4", "+$4"},
        {1234.5, "$1,234.50", "+$1,234.50", "$1,234", "+$1,234"},
        {-40.0, "$-40.00", "-$40.00", "$-40", "-$40"},
        {-0.4, "$-0.40", "-$0.40", "$-0", "-$0"},
    };
    for (const MoneyCase& c : cases) {
        // Names the failing row by its plain money text; -0.0 and -0.004 share "$-0.00", so those
        // two look alike in a trace.
        SCOPED_TRACE(c.money);
        EXPECT_EQ(fmt_money(c.value), QString::fromUtf8(c.money));
        EXPECT_EQ(signed_money(c.value), QString::fromUtf8(c.signed_text));
        EXPECT_EQ(metric_money(c.value), QString::fromUtf8(c.metric));
        EXPECT_EQ(metric_money(c.value, true), QString::fromUtf8(c.metric_signed));
    }
    // Both infinities give the bare symbol, with no dollar sign and no hint of direction even in
    // the signed forms.
    for (double v : {INF, -INF}) {
        EXPECT_EQ(fmt_money(v), kInf);
        EXPECT_EQ(signed_money(v), kInf);
        EXPECT_EQ(metric_money(v), kInf);
        EXPECT_EQ(metric_money(v, true), kInf);
    }
}

TEST(DualPathDisplay, Quantities)
{
    // Quantities keep at most four decimals and drop trailing zeros. A tiny negative rounds to
    // zero but keeps its minus, and infinity is the word "inf" here, unlike in the money forms.
    EXPECT_EQ(fmt_qty(25.0), "25");
    EXPECT_EQ(fmt_qty(12.5), "12.5");
    EXPECT_EQ(fmt_qty(1000.0), "1,000");
    EXPECT_EQ(fmt_qty(1234.56789), "1,234.5679");
    EXPECT_EQ(fmt_qty(0.00004), "0");
    EXPECT_EQ(fmt_qty(-0.00004), "-0");
    EXPECT_EQ(fmt_qty(INF), "inf");
    EXPECT_EQ(fmt_qty(std::nullopt), "-");
}

TEST(DualPathDisplay, Stamps)
{
    // The clock time is shown as written: an offset of -04:00 shifts nothing, and seconds are cut,
    // so 09:05:59.9 stays 09:05. A bare date gets midnight. Text that is no valid date or time,
    // such as month 13 or hour 25, comes back trimmed but otherwise unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-05-03T14:30:00Z", "2024-05-03 14:30"},
        {"2024-05-03T14:30:00-04:00", "2024-05-03 14:30"},
        {"2024-05-03T14:30:00.123456+00:00", "2024-05-03 14:30"},
        {"2024-05-03 09:05:59.9", "2024-05-03 09:05"},
        {" 2024-05-03 ", "2024-05-03 00:00"},
        {"   ", ""},
        {"", ""},
        {"  next week ", "next week"},
        {"2024-13-03", "2024-13-03"},
        {"2024-05-03T25:00", "2024-05-03T25:00"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(fmt_stamp(in), out) << in;
    }
}

TEST(DualPathDisplay, LeaderAndClosed)
{
    // Half a cent apart counts as a tie. A lane with a P/L leads one without, even when that P/L
    // is a loss.
    EXPECT_EQ(leader_short_text(with_pnl(10.0, 10.005)), "Tied");
    EXPECT_EQ(leader_short_text(with_pnl(std::nullopt, -5.0)), "Option");
    EXPECT_EQ(leader_short_text(with_pnl(-5.0, std::nullopt)), "Stock");
    EXPECT_EQ(leader_short_text(with_pnl(std::nullopt, std::nullopt)), "Pending");
    EXPECT_EQ(leader_short_text(with_pnl(12.0, 10.0)), "Stock");
    EXPECT_EQ(leader_short_text(with_pnl(10.0, 12.0)), "Option");

    DualPathScenarioRecord s;
    // Case and surrounding blanks are ignored, but the whole word must match, so "closing" is not
    // closed.
    s.tracking_status = "  CLOSED ";
    EXPECT_TRUE(is_closed_scenario(s));
    for (const char* status : {"", "closing", "open"}) {
        s.tracking_status = status;
        EXPECT_FALSE(is_closed_scenario(s)) << status;
    }
}

TEST(DualPathDisplay, ComparisonTones)
{
    struct Case {
        MaybeMoney value, other;
        // True when the larger value is the better one; false swaps the two tones.
        bool higher;
        const char* tone;
    };
    // A missing side gives no tone, and neither do two infinities, even of opposite sign; an
    // infinity against a finite number is still ranked.
    const Case cases[] = {
        {5.0, 5.02, true, "negative"}, {5.02, 5.0, true, "positive"},   {5.0, 5.02, false, "positive"},
        {5.0, 5.009, true, ""},        {5.0, 5.01, true, ""},  // the doubles lie just under a cent apart
        {std::nullopt, 3.0, true, ""}, {3.0, std::nullopt, true, ""},   {INF, INF, true, ""},
        {INF, -INF, true, ""},         {INF, 100.0, false, "negative"}, {100.0, INF, false, "positive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparison_tone(c.value, c.other, c.higher), c.tone);
    }
}

TEST(DualPathDisplay, ToneBlocksEscapeAndFallBackToNeutral)
{
    EXPECT_EQ(tone_block("$12.00", "positive"),
              "<span style='background:#e8f7ee; color:#166534; padding:2px 6px; border-radius:6px;'>$12.00</span>");
    // An unknown tone name gets the same neutral colours as an empty one.
    for (const char* tone : {"", "sideways"}) {
        const QString html = tone_block("a<b", tone);
        EXPECT_TRUE(html.contains("background:#eef3f8; color:#334155;")) << tone;
        EXPECT_TRUE(html.contains(">a&lt;b</span>")) << tone;
    }
    EXPECT_TRUE(tone_block("x", "negative").contains("background:#fdecec; color:#991b1b;"));

    // Equal values give plain text with no span around it, yet the text must still be escaped.
    EXPECT_EQ(comparative_text("Calls & puts", 5.0, 5.0, true), "Calls &amp; puts");
    EXPECT_TRUE(comparative_text("<b>", 6.0, 5.0, true).contains("#166534"));
    EXPECT_EQ(comparative_money(5.0, 5.0, true), "$5.00");
    EXPECT_EQ(comparative_money(-5.0, 5.0, true),
              "<span style='background:#fdecec; color:#991b1b; padding:2px 6px; border-radius:6px;'>$-5.00</span>");
}

TEST(DualPathSummaryCards, EmptyScopeShowsDashesAndCaptions)
{
    const auto cards = summary_card_texts({}, "my_trades");
    // Stops the test on a wrong count, since the lines below index up to the fourth card.
    ASSERT_EQ(cards.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i].stock, "-");
        EXPECT_EQ(cards[i].option, "-");
        EXPECT_EQ(cards[i].footer_lines, QStringList{"My Trades scope"});
    }
    EXPECT_EQ(cards[3].key, "thesis");
    EXPECT_EQ(cards[3].footer_lines, (QStringList{"75%: Stock - | Options -", "50%: Stock - | Options -"}));
    EXPECT_EQ(summary_card_texts({}, "market_basket")[0].footer_lines, QStringList{"Market Basket scope"});
    EXPECT_EQ(summary_card_specs()[3].extra_lines, 2);
    EXPECT_EQ(summary_card_specs()[2].title, "Current P/L (Unrealized)");
}

TEST(DualPathSummaryCards, WholeDollarTotals)
{
    DualPathScenarioRecord s = with_pnl(0.0, -310.4);
    s.stock_lane.budget = 12345.6;
    // Price times quantity, 100 × 123.456, comes to the same 12,345.6 as the budget, so the first
    // card's $12,346 agrees with both.
    s.stock_lane.entry_price = 100.0;
    s.stock_lane.share_quantity = 123.456;
    const auto cards = summary_card_texts({s}, "my_trades");
    EXPECT_EQ(cards[0].stock, "$12,346");
    EXPECT_EQ(cards[2].stock, "+$0");
    EXPECT_EQ(cards[2].option, "-$310");
}

TEST(DualPathWindowSize, TruncatedAtEachScale)
{
    struct Case {
        double scale;
        QSize initial, minimum;
    };
    // Fractions are cut, not rounded: 930 × 1.25 = 1162.5 gives 1162. A scale of 0 gives the same
    // sizes as 1.0 rather than an empty window.
    const Case cases[] = {
        {1.25, {1725, 1162}, {1600, 1075}},
        {1.4, {1931, 1302}, {1792, 1204}},  // 1380 * 1.4 lies just under 1932
        {0.0, {1380, 930}, {1280, 860}},
        {1.0, {1380, 930}, {1280, 860}},
    };
    for (const Case& c : cases) {
        const DualPathWindowSize size = dual_path_window_size(c.scale);
        EXPECT_EQ(size.initial, c.initial) << c.scale;
        EXPECT_EQ(size.minimum, c.minimum) << c.scale;
    }
}
