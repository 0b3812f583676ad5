/*
 * Turns scenario figures into display text and picks the colours that compare two lanes. The
 * formatters map a missing value to "-" and, for money, an infinite one to "∞" before any digits
 * are written. comparison_tone decides which side is better; comparative_money and
 * comparative_text pass its result to tone_block, or return text without a pill when there is no
 * tone. The functions keep no state between calls, apart from constants and one compiled pattern.
 */
#include "kestrava/scenarios/dual_path_display.h"

#include "base/iso_datetime.h"
#include "base/text_format.h"
#include "kestrava/scenarios/dual_path_metrics.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace kestrava::dual_path {

namespace {

const QString kMissing = QStringLiteral("-");
const QString kInfinity = QString(QChar(0x221E));
// Shared by leader_short_text and comparison_tone, so that the leader and the colours agree on
// what counts as equal.
constexpr double kTieTolerance = 0.01;

QString grouped(double value, int decimals)
{
    return QString::fromStdString(base::format_thousands(value, decimals));
}

// "+" for zero and negative zero too, so a flat lane never reads as a loss.
QString sign_of(double value)
{
    return value >= 0.0 ? QStringLiteral("+") : QStringLiteral("-");
}

}  // namespace

QString fmt_money(MaybeMoney value)
{
    if (!value) {
        return kMissing;
    }
    // Tested before formatting; either sign of infinity gives the same symbol.
    if (std::isinf(*value)) {
        return kInfinity;
    }
    return QStringLiteral("$") + grouped(*value, 2);
}

QString fmt_qty(MaybeMoney value)
{
    if (!value) {
        return kMissing;
    }
    QString text = grouped(*value, 4);
    if (!std::isfinite(*value)) {
        return text;
    }
    // The decimal point stops this loop, so zeros of the whole part survive: 1000 goes from
    // "1,000.0000" to "1,000." and then to "1,000".
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

QString fmt_stamp(const QString& value)
{
    const QString raw = value.trimmed();
    // These texts stand for no stamp and give an empty result, not the "-" of the money
    // formatters.
    if (raw.isEmpty() || raw == QLatin1String("0") || raw.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return {};
    }
    QString text = raw;
    // The pattern knows only numeric offsets. The change is made on a copy, so a text that fails
    // below is returned with its "Z" intact.
    text.replace(QLatin1Char('Z'), QLatin1String("+00:00"));
    // Time, seconds, fraction and offset are optional, and one character of any kind may separate
    // date and time. An offset is accepted only after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:.(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?([+-]\d{2}:?\d{2}(?::\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return raw;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only: "2024-02-30" matches it but is no date, so the trimmed text
    // comes back.
    if (!date.isValid()) {
        return raw;
    }
    int hour = 0;
    int minute = 0;
    if (m.capturedLength(4) > 0) {
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                         m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!time.isValid()) {
            return raw;
        }
        hour = time.hour();
        minute = time.minute();
    }
    // The offset is not applied, so the clock time is shown as written: "2024-05-03T09:05:40Z"
    // gives "2024-05-03 09:05". A date alone gets 00:00.
    return base::iso_day_text(date) +
           QStringLiteral(" %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString signed_money(MaybeMoney value)
{
    if (!value) {
        return kMissing;
    }
    if (std::isinf(*value)) {
        return kInfinity;
    }
    // The sign is written first, so the amount goes in without its own; otherwise -12 would carry
    // two minus signs.
    return sign_of(*value) + QStringLiteral("$") + grouped(std::fabs(*value), 2);
}

QString metric_money(MaybeMoney value, bool is_signed)
{
    if (!value) {
        return kMissing;
    }
    if (std::isinf(*value)) {
        return kInfinity;
    }
    // For -12345.6 the signed form is "-$12,346" and the plain one "$-12,346".
    if (is_signed) {
        return sign_of(*value) + QStringLiteral("$") + grouped(std::fabs(*value), 0);
    }
    return QStringLiteral("$") + grouped(*value, 0);
}

bool is_closed_scenario(const DualPathScenarioRecord& scenario)
{
    return scenario.tracking_status.trimmed().toLower() == QLatin1String("closed");
}

QString leader_short_text(const DualPathScenarioRecord& scenario)
{
    const MaybeMoney stock = scenario.stock_lane.current_pnl;
    const MaybeMoney option = scenario.option_lane.current_pnl;
    // A lane with a figure leads one without, even at a loss: no stock figure and an option at -50
    // gives "Option".
    if (!stock && !option) {
        return QStringLiteral("Pending");
    }
    if (!stock) {
        return QStringLiteral("Option");
    }
    if (!option) {
        return QStringLiteral("Stock");
    }
    if (std::fabs(*stock - *option) < kTieTolerance) {
        return QStringLiteral("Tied");
    }
    return *stock > *option ? QStringLiteral("Stock") : QStringLiteral("Option");
}

QString comparison_tone(MaybeMoney value, MaybeMoney other, bool higher_is_better)
{
    if (!value || !other) {
        return {};
    }
    const double left = *value;
    const double right = *other;
    // Infinity minus infinity is NaN, which would slip past the tolerance test below and come out
    // as "negative". A single infinity does take a tone: with lower better, 500 against ∞ is
    // "positive".
    if (std::isinf(left) && std::isinf(right)) {
        return {};
    }
    // NaN compares false both ways and below the tolerance never: it takes no tone.
    if (std::isnan(left) || std::isnan(right)) {
        return {};
    }
    if (std::fabs(left - right) < kTieTolerance) {
        return {};
    }
    const bool is_better = higher_is_better ? left > right : left < right;
    return is_better ? QStringLiteral("positive") : QStringLiteral("negative");
}

QString tone_block(const QString& text, const QString& tone)
{
    QString bg = QStringLiteral("#eef3f8");
    QString fg = QStringLiteral("#334155");
    if (tone == QLatin1String("positive")) {
        bg = QStringLiteral("#e8f7ee");
        fg = QStringLiteral("#166534");
    } else if (tone == QLatin1String("negative")) {
        bg = QStringLiteral("#fdecec");
        fg = QStringLiteral("#991b1b");
    }
    // The three-argument arg fills all places in one pass, so a "%1" inside the text is not
    // replaced.
    return QStringLiteral("<span style='background:%1; color:%2; padding:2px 6px; border-radius:6px;'>%3</span>")
        .arg(bg, fg, base::html_escape(text));
}

QString comparative_money(MaybeMoney value, MaybeMoney other, bool higher_is_better)
{
    const QString amount = fmt_money(value);
    const QString tone = comparison_tone(value, other, higher_is_better);
    return tone.isEmpty() ? amount : tone_block(amount, tone);
}

QString comparative_text(const QString& text, MaybeMoney value, MaybeMoney other, bool higher_is_better)
{
    const QString tone = comparison_tone(value, other, higher_is_better);
    // Each branch escapes exactly once; tone_block does it itself, so escaping the text beforehand
    // would show entities to the user.
    return tone.isEmpty() ? base::html_escape(text) : tone_block(text, tone);
}

std::optional<double> stock_max_risk_value(const DualPathStockLaneRecord& lane)
{
    return stock_lane_max_risk(lane);
}

}  // namespace kestrava::dual_path
