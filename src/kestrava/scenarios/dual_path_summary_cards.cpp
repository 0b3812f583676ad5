/*
 * Turns a list of scenarios into the text of the four tracker cards. The fixed specs give each
 * card's key, title and extra line count, while the texts are built fresh from one set of totals
 * on each call. The two lists are separate, so their keys and order have to be kept in step by
 * hand.
 */
#include "kestrava/scenarios/dual_path_summary_cards.h"

#include "kestrava/scenarios/dual_path_display.h"
#include "kestrava/scenarios/dual_path_metrics.h"

namespace kestrava::dual_path {

const std::vector<SummaryCardSpec>& summary_card_specs()
{
    static const std::vector<SummaryCardSpec> specs = {
        {QStringLiteral("risk"), QStringLiteral("Risk (Potential)"), 1},
        {QStringLiteral("profit"), QStringLiteral("Total Possible Profit"), 1},
        {QStringLiteral("current_pl"), QStringLiteral("Current P/L (Unrealized)"), 1},
        {QStringLiteral("thesis"), QStringLiteral("Total Thesis P/L"), 2},
    };
    return specs;
}

// An empty scenario list still yields four cards. Any scope key other than "market_basket" is
// captioned as My Trades, an empty one included.
std::vector<SummaryCardTexts> summary_card_texts(const std::vector<DualPathScenarioRecord>& scenarios,
                                                 const QString& scope_key)
{
    const DualPathTotals totals = summarize_dual_path_scenarios(scenarios);
    const QString caption = scope_key == QLatin1String("market_basket") ? QStringLiteral("Market Basket scope")
                                                                        : QStringLiteral("My Trades scope");
    auto card = [](const QString& key, const LaneTotals& values, bool is_signed, QStringList footer) {
        return SummaryCardTexts{key, metric_money(values.stock, is_signed), metric_money(values.option, is_signed),
                                std::move(footer)};
    };
    auto fraction_line = [](const QString& label, const LaneTotals& values) {
        return label + QStringLiteral(": Stock ") + metric_money(values.stock, true) + QStringLiteral(" | Options ") +
               metric_money(values.option, true);
    };
    // Risk and profit are printed unsigned, the two P/L cards signed. The thesis card shows the
    // 100% totals as its main figures and uses its two footer lines for 75% and 50%, so it carries
    // no scope caption.
    return {
        card(QStringLiteral("risk"), totals.risk, false, {caption}),
        card(QStringLiteral("profit"), totals.profit, false, {caption}),
        card(QStringLiteral("current_pl"), totals.current_pl, true, {caption}),
        card(QStringLiteral("thesis"), totals.thesis_100, true,
             {fraction_line(QStringLiteral("75%"), totals.thesis_75),
              fraction_line(QStringLiteral("50%"), totals.thesis_50)}),
    };
}

}  // namespace kestrava::dual_path
