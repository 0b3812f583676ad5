#pragma once
// The US stock market's calendar from fixed rules: full-day holidays (with their observed days),
// the three yearly 1:00 pm early closes, the exchange's one-off closures, and the next business
// day. Weekdays are numbered Monday 0 … Sunday 6. Tables are built once per year and shared;
// safe on any thread.
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace option_chain {

// Dates with their display names, in the order the rules add them.
using CalendarTable = std::vector<std::pair<QDate, QString>>;

// Monday 0 … Sunday 6.
int weekday_of(const QDate& date);

QDate nth_weekday_of_month(int year, int month, int weekday, int n);
QDate last_weekday_of_month(int year, int month, int weekday);
// A Saturday is observed on the Friday before, a Sunday on the Monday after.
QDate observed_day(const QDate& date);
QDate easter_sunday(int year);

// The full-day closures of a year; the same shared table for a year still held (at most 64 years
// are kept, the least recently asked dropped first).
std::shared_ptr<const CalendarTable> nyse_holidays(int year);
std::shared_ptr<const CalendarTable> nyse_early_closes(int year);

// Looked up in the table of the date's own year only: the Friday before a Saturday New Year's
// Day is an open day.
std::optional<QString> holiday_name(const QDate& date);
std::optional<QString> early_close_name(const QDate& date);
bool is_market_business_day(const QDate& date);
// The first business day strictly after `date`.
QDate next_business_day(const QDate& date);

}  // namespace option_chain
