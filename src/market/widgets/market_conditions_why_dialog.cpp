/*
 * Turns a scored market-conditions result into a plain-words explanation and shows it in a
 * read-only dialog. Each of the four subscores is first sorted into a high, middle or low band,
 * and that band picks both the short word beside the score and one sentence of the paragraph
 * below. The regime guidance follows the result's own regime value, not the bands, so the two can
 * differ in tone. The dialog builds the text once, in its constructor, and keeps only the text
 * view.
 */
#include "market/widgets/market_conditions_why_dialog.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace market {

namespace {

// High is the favourable end for all four subscores, so a high volatility score reads "Calm" and a
// high shock score reads "Stable".
enum class Band { High, Middle, Low };

// Both limits belong to the outer bands. With the defaults, 67 is High, 66 and 41 are Middle, and
// 40 is Low. The high limit is tested first, so it would win if a caller passed overlapping
// limits.
Band band_of(int score, int hi = 67, int lo = 40)
{
    if (score >= hi) {
        return Band::High;
    }
    if (score <= lo) {
        return Band::Low;
    }
    return Band::Middle;
}

// Middle leaves the switch and is returned after it, so the function returns a string on every
// path. The texts are read as UTF-8.
QString pick(Band b, const char* high, const char* middle, const char* low)
{
    switch (b) {
    case Band::High:
        return QString::fromUtf8(high);
    case Band::Low:
        return QString::fromUtf8(low);
    case Band::Middle:
        break;
    }
    return QString::fromUtf8(middle);
}

}  // namespace

// Collects the text as a list of lines and joins them at the end; an empty entry becomes a blank
// line between sections. The bands are worked out once at the top because each is used twice, for
// the subscore word and for the sentence.
QString market_conditions_why_text(const MarketConditionsGaugeResult& r)
{
    const Band trend = band_of(r.trend_score);
    const Band vol = band_of(r.volatility_score);
    const Band shock = band_of(r.shock_score);
    const Band breadth = band_of(r.breadth_score);

    QStringList lines;
    lines << QStringLiteral("Overall Regime: %1 (%2/100)").arg(QString::fromStdString(r.regime)).arg(r.composite_score);
    lines << QStringLiteral("Advisory: ") + QString::fromStdString(r.advisory);
    // Without a date the whole line is dropped, so no bare "As of:" label appears.
    if (!r.as_of.empty()) {
        lines << QStringLiteral("As of: ") + QString::fromStdString(r.as_of);
    }
    lines << QString();
    lines << QStringLiteral("Subscores (0-100):");
    lines << QStringLiteral("- Trend Regime: %1 (%2)")
                 .arg(r.trend_score)
                 .arg(pick(trend, "Bullish", "Neutral", "Bearish"));
    lines << QStringLiteral("- Volatility Regime: %1 (%2)")
                 .arg(r.volatility_score)
                 .arg(pick(vol, "Calm", "Normal", "Stressed"));
    lines << QStringLiteral("- Directional Shock: %1 (%2)")
                 .arg(r.shock_score)
                 .arg(pick(shock, "Stable", "Swinging", "Extreme"));
    lines << QStringLiteral("- Breadth/Participation: %1 (%2)")
                 .arg(r.breadth_score)
                 .arg(pick(breadth, "Broad", "Mixed", "Narrow"));
    lines << QString();
    lines << QStringLiteral("Why:");
    // One sentence per subscore, in the same order as the list above. They are joined with spaces
    // into a single line, so the text view wraps them as one paragraph.
    const QStringList sentences = {
        pick(trend, "The broad trend is mostly supportive and indexes are generally acting healthy.",
             "The broad trend is mixed, with no clear directional edge.",
             "The broad trend is fragile and price action is leaning defensive."),
        pick(vol, "Volatility looks calm-to-normal, which usually means a more orderly tape.",
             "Volatility is in the middle range, so conditions are manageable but not quiet.",
             "Volatility looks elevated, so price action can be jumpy and less forgiving."),
        pick(shock, "Recent price moves look stable rather than extreme.",
             "Recent price moves are active, but not at extreme levels.",
             "Recent price moves have been forceful, with higher shock risk."),
        pick(breadth, "Participation is broad, with many areas of the market helping.",
             "Participation is uneven across market groups.",
             "Participation is narrow, with fewer areas carrying the tape."),
    };
    lines << sentences.join(QLatin1Char(' '));
    // Only the two named regimes have their own guidance; another regime value, an empty one
    // included, gets the balanced text.
    if (r.regime == REGIME_RISK_ON) {
        lines << QStringLiteral("Overall this leans constructive. You can still trade normally, but keep normal risk "
                                "controls and avoid over-sizing any single idea.");
    } else if (r.regime == REGIME_RISK_OFF) {
        lines << QStringLiteral("Overall this leans defensive. Favor cleaner risk control, smaller sizing, and tighter "
                                "management.");
    } else {
        lines << QStringLiteral("Overall this is balanced/mixed. Be selective, keep expectations realistic, and let "
                                "setup quality drive decisions.");
    }
    lines << QString();
    lines << QStringLiteral("Data Behind The Scores:");
    // The scoring's lines are copied in their given order; with none, the heading stands alone.
    for (const auto& line : r.why_lines) {
        lines << QStringLiteral("- ") + QString::fromStdString(line);
    }
    lines << QString();
    lines << QStringLiteral("How to read this:");
    lines << QStringLiteral("- Trend Regime: market direction health and momentum.");
    lines << QStringLiteral("- Volatility Regime: how calm or stressed the tape is.");
    lines << QStringLiteral("- Directional Shock: whether recent moves are unusually forceful.");
    lines << QStringLiteral("- Breadth/Participation: how much of the market is participating.");
    lines << QString();
    lines << QStringLiteral("Note: this is advisement for awareness, not a trade blocker.");
    return lines.join(QLatin1Char('\n'));
}

// The result is read only during construction, so the dialog does not follow later readings. The
// child widgets belong to the dialog through Qt's parent ownership.
MarketConditionsWhyDialog::MarketConditionsWhyDialog(const MarketConditionsGaugeResult& result, double scale,
                                                     QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Market Conditions - Why"));
    // The scaled size is cut to whole pixels: a scale of 1.25 gives 900 by 650.
    resize(static_cast<int>(720 * scale), static_cast<int>(520 * scale));
    auto* layout = new QVBoxLayout(this);
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    // Set as plain text, so characters such as "<" in the scoring's lines appear as written and
    // the line breaks are kept.
    text_->setPlainText(market_conditions_why_text(result));
    layout->addWidget(text_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Close"));
    // A Close button has the reject role, so a click arrives as the box's rejected signal; without
    // this connection the button would not close the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace market
