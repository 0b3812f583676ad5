/*
 * Puts a picker run into words: a numbered trace of the thesis and its best match, and advisories
 * that set the thesis direction against the market trend. The trace uses only the thesis and the
 * ranked list, while the advisories read the market context anew through the same trend reading as
 * the ranking. Both functions only build text and keep no state, so they can be called in either
 * order.
 */
#include "strategies/picker_trace.h"

#include "base/text_format.h"
#include "strategies/fit_heuristics.h"
#include "strategies/strategy_keys.h"

namespace strategies {

namespace {

QString fixed(double value, int decimals)
{
    return QString::fromStdString(base::format_fixed(value, decimals));
}

// Takes the text by value because replace() edits in place; "undefined_ok" becomes "undefined ok"
// and the thesis stays as it was.
QString underscores_as_blanks(QString text)
{
    return text.replace('_', ' ');
}

QString move_text(const StrategyPickerThesis& t)
{
    // The high end alone decides, as the thesis builder keeps low at or below high; the negated
    // test also catches NaN. A pct move of 3 to 8 reads "3.0%-8.0%", a usd move of 5 to 12.5 reads
    // "$5.00-$12.50".
    if (!(t.target_move_high > 0)) {
        return QStringLiteral("unspecified size");
    }
    if (t.target_move_unit == "pct") {
        return fixed(t.target_move_low, 1) + "%-" + fixed(t.target_move_high, 1) + "%";
    }
    return "$" + fixed(t.target_move_low, 2) + "-$" + fixed(t.target_move_high, 2);
}

// Sign always shown: "+4.2", "-3.0", "+0.0".
QString signed_one_decimal(double value)
{
    // The sign is read from the formatted text, not from the number, so it agrees with the digits
    // shown: 0.04 gives "+0.0".
    const QString text = fixed(value, 1);
    return text.startsWith('-') ? text : "+" + text;
}

}  // namespace

namespace detail {

QString fmt_float(double value)
{
    return fixed(value, 2);
}

}  // namespace detail

QStringList strategy_picker_trace(const StrategyPickerThesis& t,
                                  const std::vector<StrategyPickerRecommendation>& recommendations)
{
    // Equal ends mean the thesis came from a single horizon, so one number is printed instead of a
    // window such as "30-60 days".
    const QString days = t.horizon_min_days != t.horizon_max_days
                             ? QStringLiteral("%1-%2 days").arg(t.horizon_min_days).arg(t.horizon_max_days)
                             : QStringLiteral("%1 days").arg(t.horizon_days);
    // The direction is worked into the move text; a direction outside these four leaves it without
    // a prefix.
    QString move = move_text(t);
    if (t.direction == "up") {
        move = "upward " + move;
    } else if (t.direction == "down") {
        move = "downward " + move;
    } else if (t.direction == "flat") {
        move = "sideways +/-" + move;
    } else if (t.direction == "volatile") {
        move = "either-way " + move;
    }

    QStringList lines;
    lines << "1. Normalized thesis: " + t.direction + ", " + days + ", target move " + move + ", " +
                 underscores_as_blanks(t.risk_preference) + " risk preference.";
    lines << "2. Short-option preference: " + underscores_as_blanks(t.short_options) +
                 "; volatility view: " + underscores_as_blanks(t.volatility_view) + ".";
    lines << QStringLiteral(
        "3. Filtered the strategy library by direction, timeframe, risk style, short-option usage, and share "
        "requirements.");
    // Must come before front(), which is undefined on an empty vector.
    if (recommendations.empty()) {
        lines << QStringLiteral("4. No high-confidence strategy fit was found; loosen risk or direction inputs.");
    } else {
        // Expects the list best first, as the ranking returns it; later entries aren't mentioned.
        // The first reason is the first rule that matched, not the one with the most points.
        const StrategyPickerRecommendation& top = recommendations.front();
        const QString reason =
            top.reasons.isEmpty() ? QStringLiteral("it best matched the selected inputs") : top.reasons.front();
        lines << "4. Top fit: " + top.profile.label + " at " + QString::number(top.score) + "/100 because " + reason +
                     ".";
    }
    return lines;
}

QStringList strategy_picker_market_advisories(const StrategyPickerThesis& thesis, const Json& market_context)
{
    if (!market_context.is_object() || market_context.empty()) {
        return {QStringLiteral("Market advisory: moving-average/trend context is not available yet.")};
    }
    const Json& ctx = market_context;
    const QString regime = detail::infer_trend_regime(ctx);
    // Each figure is optional, and one that is absent only drops its own sentence or the snapshot
    // below.
    const std::optional<double> mv30 = detail::ctx_float(ctx, "move_30d_pct");
    const std::optional<double> mv90 = detail::ctx_float(ctx, "move_90d_pct");
    const std::optional<double> last = detail::ctx_float(ctx, "last_close");
    const std::optional<double> ma20 = detail::ctx_float(ctx, "ma20");
    const std::optional<double> ma50 = detail::ctx_float(ctx, "ma50");
    const std::optional<double> ma200 = detail::ctx_float(ctx, "ma200");

    QString first = "Market advisory: current underlying trend reads " + regime + ".";
    if (mv30) {
        first += " 30D move is " + signed_one_decimal(*mv30) + "%.";
    }
    if (mv90) {
        first += " 90D move is " + signed_one_decimal(*mv90) + "%.";
    }

    // Normalised again, so a thesis filled in by hand with " Up " compares like one from the
    // builder.
    const QString direction = thesis.direction.trimmed().toLower();
    QString second;
    // The first matching case supplies the second text, so exactly one is chosen. A volatile
    // thesis gets the same advice whatever the trend.
    if ((direction == "up" && regime == "bearish") || (direction == "down" && regime == "bullish")) {
        second = QStringLiteral(
            "Trend-change advisory: your thesis appears to be calling for a reversal from the current moving-average "
            "trend. That can still be valid, but the trade should be sized and timed as a reversal setup, not a "
            "trend-following setup.");
    } else if (direction == "flat" && (regime == "bullish" || regime == "bearish")) {
        second = QStringLiteral(
            "Trend-conflict advisory: a neutral/range thesis is fighting a directional moving-average backdrop.");
    } else if (direction == "volatile") {
        second = QStringLiteral(
            "Volatility advisory: direction is less important here; contract scoring should emphasize cost, "
            "liquidity, and enough time for a large move.");
    } else {
        second = QStringLiteral(
            "Trend advisory: thesis direction is broadly aligned with the current moving-average backdrop.");
    }

    QStringList texts{first, second};
    // Last close, MA20 and MA50 are needed together, while MA200 is an optional tail: "MA
    // snapshot: last 101.50, MA20 100.00, MA50 98.25." ends there without it.
    if (last && ma20 && ma50) {
        QString third = "MA snapshot: last " + detail::fmt_float(*last) + ", MA20 " + detail::fmt_float(*ma20) +
                        ", MA50 " + detail::fmt_float(*ma50);
        third += ma200 ? ", MA200 " + detail::fmt_float(*ma200) + "." : QStringLiteral(".");
        texts << third;
    }
    return texts;
}

}  // namespace strategies
