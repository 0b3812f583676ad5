#pragma once
// The texts of the trade record dialogs: sizes and titles in general number form, prices with two
// decimals, money with a sign before the dollar, debit/credit amounts, and escaped rich text.
// Missing values read "—".
#include <QString>

#include <optional>

namespace kestrava::records {

QString em_dash();
// "%g": 100 -> "100", 2.5 -> "2.5", 1234567 -> "1.23457e+06".
QString general_number(double value);
// "1.25", "-0.40"; "—" for none.
QString price_text(std::optional<double> value);
// "$1,234.50", "-$1,234.50"; "—" for none.
QString money_text(std::optional<double> value);
// "+$80.00", "-$300.00", "+$0.00"; "—" for none.
QString signed_money_text(std::optional<double> value);
// "$220.00 credit", "$650.00 debit", "$0.00 even"; "—" for none.
QString debit_credit_text(std::optional<double> value);
// "+2.50%"; "—" for none.
QString percent_text(std::optional<double> value);
// Five-character escaping for rich text.
QString escaped(const QString& text);
// Escaped, with line breaks as "<br>".
QString escaped_lines(const QString& text);
// Stored words for display: "_" as blanks, then every word capitalised ("option_leg_close" ->
// "Option Leg Close").
QString word_title(const QString& text);

}  // namespace kestrava::records

namespace kestrava::records {

// A stored number for a free-text field: general number form when that reads back to the same
// value, else the shortest round-trip form, so an untouched field saves what it was loaded with.
QString editable_number(double value);

}  // namespace kestrava::records
