/*
 * Turns plain panel lines into rich text by cutting off the label, escaping the pieces and joining
 * them with tags. The three coloured formatters share one path: trim, split off the exact label,
 * choose a colour from the value, build the markup, with early exits for blank, unlabelled and
 * value-less lines. Splitting and colour choice work on the raw text and escaping comes after
 * them, so entities cannot upset a comparison.
 */
#include "market/company_info_html.h"

#include <map>

#include "base/text_format.h"

namespace market {

namespace {

QString bold_head(const QString& head)
{
    return QStringLiteral("<b>") + base::html_escape(head) + QStringLiteral("</b>");
}

// Inserts the text as it stands, so callers must have escaped it. Without a colour the value is
// not bold either.
QString colored_value(const QString& escaped, const std::optional<QString>& color)
{
    if (!color) {
        return escaped;
    }
    return QStringLiteral("<span style=\"color:") + *color + QStringLiteral(";\"><b>") + escaped +
           QStringLiteral("</b></span>");
}

// The trimmed rest of a line that starts with `head` (compared exactly, case included).
struct Split {
    bool matched = false;
    QString body;
};

// `matched` tells a line without the label from one that has nothing after it: "Trend:" gives true
// with an empty body.
Split split_head(const QString& raw, const QString& head)
{
    if (!raw.startsWith(head)) {
        return {};
    }
    return {true, raw.mid(head.size()).trimmed()};
}

}  // namespace

QString format_label_html(const QString& text)
{
    const QString raw = text.trimmed();
    if (raw.isEmpty()) {
        return QString();
    }
    const qsizetype colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return base::html_escape(raw);
    }
    // Only the first colon divides, so "Time: 10:30" gets "Time:" in bold. The rest is not trimmed
    // and brings its own leading blank.
    return bold_head(raw.left(colon + 1)) + base::html_escape(raw.mid(colon + 1));
}

std::optional<QString> consensus_color(const QString& label)
{
    static const std::map<QString, QString> kColors = {
        {QStringLiteral("strong buy"), QString::fromLatin1(COLOR_STRONG_BUY)},
        {QStringLiteral("buy"), QString::fromLatin1(COLOR_GAIN)},
        {QStringLiteral("hold"), QString::fromLatin1(COLOR_NEUTRAL)},
        {QStringLiteral("sell"), QString::fromLatin1(COLOR_LOSS)},
        {QStringLiteral("strong sell"), QString::fromLatin1(COLOR_STRONG_SELL)},
    };
    const auto it = kColors.find(label.trimmed().toLower());
    if (it == kColors.end()) {
        return std::nullopt;
    }
    return it->second;
}

QString format_consensus_html(const QString& text)
{
    const QString raw = text.trimmed();
    if (raw.isEmpty()) {
        return QString();
    }
    const QString head = QStringLiteral("Consensus:");
    const Split split = split_head(raw, head);
    if (!split.matched) {
        return base::html_escape(raw);
    }
    if (split.body.isEmpty()) {
        return bold_head(head);
    }
    QString rating = split.body;
    QString suffix;
    // Separates the count so that only the rating is coloured: "Buy (24 ratings)" becomes "Buy"
    // and " (24 ratings)". With the count left on, consensus_color would find no match. The blank
    // stays with the suffix, so none is added when the parts are joined.
    const qsizetype open = split.body.indexOf(QStringLiteral(" ("));
    if (open >= 0 && split.body.endsWith(QLatin1Char(')'))) {
        rating = split.body.left(open);
        suffix = split.body.mid(open);
    }
    return bold_head(head) + QLatin1Char(' ') + colored_value(base::html_escape(rating), consensus_color(rating)) +
           base::html_escape(suffix);
}

QString format_trend_html(const QString& text)
{
    const QString raw = text.trimmed();
    if (raw.isEmpty()) {
        return QString();
    }
    const QString head = QStringLiteral("Trend:");
    const Split split = split_head(raw, head);
    if (!split.matched) {
        return base::html_escape(raw);
    }
    if (split.body.isEmpty()) {
        return bold_head(head);
    }
    // The whole value must match; any other word is still shown, but plain.
    const QString word = split.body.toLower();
    std::optional<QString> color;
    if (word == QLatin1String("bullish")) {
        color = QString::fromLatin1(COLOR_GAIN);
    } else if (word == QLatin1String("bearish")) {
        color = QString::fromLatin1(COLOR_LOSS);
    } else if (word == QLatin1String("neutral")) {
        color = QString::fromLatin1(COLOR_NEUTRAL);
    }
    return bold_head(head) + QLatin1Char(' ') + colored_value(base::html_escape(split.body), color);
}

QString format_spot_html(const QString& text)
{
    const QString raw = text.trimmed();
    if (raw.isEmpty()) {
        return QString();
    }
    const QString head = QStringLiteral("Spot:");
    const Split split = split_head(raw, head);
    if (!split.matched) {
        return base::html_escape(raw);
    }
    if (split.body.isEmpty()) {
        return bold_head(head);
    }
    const QString& body = split.body;
    std::optional<QString> color;
    // The sign is looked for just behind the opening bracket, where the change stands or, without
    // one, the percentage. "12.50 (-0.25 -1.96%)" therefore takes the loss colour, and a bare
    // "12.50" takes none.
    if (body.contains(QStringLiteral(" (+")) || body.startsWith(QLatin1Char('+'))) {
        color = QString::fromLatin1(COLOR_GAIN);
    } else if (body.contains(QStringLiteral(" (-")) || body.startsWith(QLatin1Char('-'))) {
        color = QString::fromLatin1(COLOR_LOSS);
    }
    return bold_head(head) + QLatin1Char(' ') + colored_value(base::html_escape(body), color);
}

}  // namespace market
