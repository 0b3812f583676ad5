/*
 * Formats numbers and stored words as display text through the base formatters, with an em dash
 * for a missing value. Money texts take the sign from the value and format its magnitude, so the
 * sign lands before the dollar. Results are plain text, except that the two escaping functions
 * return text ready for HTML.
 */
#include "kestrava/records/record_texts.h"

#include "base/text_format.h"

#include <cmath>

namespace kestrava::records {

QString em_dash()
{
    return QString(QChar(0x2014));
}

QString general_number(double value)
{
    return QString::fromStdString(base::format_g(value, 6));
}

QString price_text(std::optional<double> value)
{
    if (!value) {
        return em_dash();
    }
    return QString::fromStdString(base::format_fixed(*value, 2));
}

QString money_text(std::optional<double> value)
{
    if (!value) {
        return em_dash();
    }
    const QString sign = *value < 0 ? QStringLiteral("-") : QString();
    return sign + QStringLiteral("$") + QString::fromStdString(base::format_thousands(std::fabs(*value), 2));
}

QString signed_money_text(std::optional<double> value)
{
    if (!value) {
        return em_dash();
    }
    const QString sign = *value < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return sign + QStringLiteral("$") + QString::fromStdString(base::format_thousands(std::fabs(*value), 2));
}

QString debit_credit_text(std::optional<double> value)
{
    if (!value) {
        return em_dash();
    }
    // Amounts under half a cent would print as 0.00, so they read as even rather than as a debit
    // or credit of nothing.
    if (std::fabs(*value) < 0.005) {
        return QStringLiteral("$0.00 even");
    }
    return money_text(std::fabs(*value)) + (*value > 0 ? QStringLiteral(" debit") : QStringLiteral(" credit"));
}

QString percent_text(std::optional<double> value)
{
    if (!value || std::isnan(*value)) {
        return em_dash();
    }
    // A negative number brings its own minus from format_fixed.
    const QString sign = *value < 0 ? QString() : QStringLiteral("+");
    return sign + QString::fromStdString(base::format_fixed(*value, 2)) + QStringLiteral("%");
}

QString escaped(const QString& text)
{
    return base::html_escape(text, true);
}

QString escaped_lines(const QString& text)
{
    // Escaping comes first, or the inserted break tags would be escaped as well. CRLF pairs are
    // folded next so that no carriage return is left beside a break.
    QString out = escaped(text);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QString word_title(const QString& text)
{
    QString words = text;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    return base::title_case(words);
}

}  // namespace kestrava::records

namespace kestrava::records {

QString editable_number(double value)
{
    const QString general = general_number(value);
    bool ok = false;
    // 1234567 shortens to 1.23457e+06, which reads back as 1234570, so the longer form is used;
    // 2.5 survives the trip and stays short.
    if (general.toDouble(&ok) == value && ok) {
        return general;
    }
    return QString::fromStdString(base::float_repr(value));
}

}  // namespace kestrava::records
