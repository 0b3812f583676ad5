/*
 * Compares the HTML made from "Label: value" lines with the exact expected markup. The label turns
 * bold, a value that is recognised gets a coloured bold span, and other text is escaped and left
 * uncoloured. The consensus, trend and spot formatters each have their own rule for the colour,
 * while the generic one uses none.
 */
#include "market/company_info_html.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Builds the expected span and inserts the text as given, so callers pass it already escaped. Both
// values are filled in with one `arg` call, so a marker such as %1 inside the text would not be
// replaced in turn.
QString span(const char* color, const QString& escaped)
{
    return QStringLiteral("<span style=\"color:%1;\"><b>%2</b></span>").arg(QLatin1String(color), escaped);
}

}  // namespace

TEST(CompanyInfoHtml, ConsensusLines)
{
    using market::format_consensus_html;
    // Just the rating is coloured; the count in parentheses stays outside the span.
    EXPECT_EQ(format_consensus_html("Consensus: Buy (23 ratings)"),
              "<b>Consensus:</b> " + span("#1f9d55", "Buy") + " (23 ratings)");
    EXPECT_EQ(format_consensus_html("Consensus: Strong Sell"), "<b>Consensus:</b> " + span("#822727", "Strong Sell"));
    EXPECT_EQ(format_consensus_html("Consensus: n/a"), QStringLiteral("<b>Consensus:</b> n/a"));
    EXPECT_EQ(format_consensus_html("Consensus: " + kEllipsis), "<b>Consensus:</b> " + kEllipsis);
    // With no value there is no space after the label either.
    EXPECT_EQ(format_consensus_html("Consensus:"), QStringLiteral("<b>Consensus:</b>"));
    // The label is matched with its capital letter: in lower case the line is merely escaped,
    // without bold or colour.
    EXPECT_EQ(format_consensus_html("consensus: Buy <x>"), QStringLiteral("consensus: Buy &lt;x&gt;"));
}

TEST(CompanyInfoHtml, TrendAndSpotLines)
{
    using market::format_spot_html;
    using market::format_trend_html;
    EXPECT_EQ(format_trend_html("Trend: Bullish"), "<b>Trend:</b> " + span("#1f9d55", "Bullish"));
    // The word is recognised in any of these spellings, and its own capitals are kept in the
    // output.
    EXPECT_EQ(format_trend_html("Trend: BEARISH"), "<b>Trend:</b> " + span("#c53030", "BEARISH"));
    EXPECT_EQ(format_trend_html("Trend: Neutral"), "<b>Trend:</b> " + span("#b7791f", "Neutral"));
    EXPECT_EQ(format_trend_html("Trend: n/a"), QStringLiteral("<b>Trend:</b> n/a"));

    EXPECT_EQ(format_spot_html("Spot: 187.40 (+1.23 +0.66%)"),
              "<b>Spot:</b> " + span("#1f9d55", "187.40 (+1.23 +0.66%)"));
    // The sign as written decides, not the number: -0.00 is red and +0.00 is green, though both
    // are zero. Without a change in parentheses there is no colour.
    EXPECT_EQ(format_spot_html("Spot: 187.40 (-0.00)"), "<b>Spot:</b> " + span("#c53030", "187.40 (-0.00)"));
    EXPECT_EQ(format_spot_html("Spot: 187.40 (+0.00)"), "<b>Spot:</b> " + span("#1f9d55", "187.40 (+0.00)"));
    EXPECT_EQ(format_spot_html("Spot: 187.40"), QStringLiteral("<b>Spot:</b> 187.40"));
    EXPECT_EQ(format_spot_html("Spot: n/a"), QStringLiteral("<b>Spot:</b> n/a"));
}

TEST(CompanyInfoHtml, GenericLinesEscapeEverythingFromOutside)
{
    using market::format_label_html;
    EXPECT_EQ(format_label_html("Earnings: n/a"), QStringLiteral("<b>Earnings:</b> n/a"));
    EXPECT_EQ(format_label_html("Last earnings: 2025-01-30"), QStringLiteral("<b>Last earnings:</b> 2025-01-30"));
    // The first colon ends the label, so the one in 10:30 belongs to the value.
    EXPECT_EQ(format_label_html("Note: 10:30"), QStringLiteral("<b>Note:</b> 10:30"));
    EXPECT_EQ(format_label_html("Company: A&B <x>"), QStringLiteral("<b>Company:</b> A&amp;B &lt;x&gt;"));
    // Without a colon there is no label, and the whole line is escaped, both kinds of quotes
    // included.
    EXPECT_EQ(format_label_html("no colon <i>'q'\""), QStringLiteral("no colon &lt;i&gt;&#x27;q&#x27;&quot;"));
    // The label is escaped as well, not just the value.
    EXPECT_EQ(format_label_html("<script>: x"), QStringLiteral("<b>&lt;script&gt;:</b> x"));
    // A value that looks like markup stays text inside the coloured span, too.
    EXPECT_EQ(market::format_trend_html("Trend: <b>x</b>"), QStringLiteral("<b>Trend:</b> &lt;b&gt;x&lt;/b&gt;"));
}

TEST(CompanyInfoHtml, BlankInputsGiveNothing)
{
    const std::function<QString(const QString&)> formatters[] = {
        market::format_label_html, market::format_consensus_html, market::format_trend_html, market::format_spot_html};
    for (const auto& f : formatters) {
        // Qt treats a null and an empty string as equal, so either would pass here.
        EXPECT_EQ(f(QString()), QString());
        EXPECT_EQ(f(QStringLiteral("   ")), QString());
    }
    // Surrounding blanks are ignored in the lookup; a rating that is not known yields no colour at
    // all, not a default one.
    EXPECT_EQ(market::consensus_color(QStringLiteral(" Strong Buy ")), QStringLiteral("#0a7a2f"));
    EXPECT_FALSE(market::consensus_color(QStringLiteral("Outperform")));
}
