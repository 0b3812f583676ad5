/*
 * Derives each year's closures and half days from rules, keeps the tables in memory and answers
 * date questions from them. A name lookup goes to the memo for the date's own year, which builds
 * the table on a miss, and then scans that table. The early-close builder itself asks for holiday
 * names, so early closes depend on the holiday memo and never the other way round. Each memo lives
 * for the whole process and has its own mutex.
 */
#include "option_chain/market_calendar.h"

#include <list>
#include <map>
#include <mutex>

namespace option_chain {

namespace {

constexpr int SATURDAY = 5;
constexpr int SUNDAY = 6;
constexpr std::size_t MEMO_YEARS = 64;

// The % operator keeps the sign of its left side, so -1 % 7 is -1; this gives 6, the forward
// distance in days that the weekday arithmetic needs. It expects a positive b.
int floor_mod(int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

// Days the exchange closed outside its rules.
struct OneOffClosure {
    int year;
    int month;
    int day;
    const char* name;
};

constexpr OneOffClosure ONE_OFF_CLOSURES[] = {
    {2001, 9, 11, "September 11 Attacks"},
    {2001, 9, 12, "September 11 Attacks"},
    {2001, 9, 13, "September 11 Attacks"},
    {2001, 9, 14, "September 11 Attacks"},
    {2004, 6, 11, "National Day of Mourning for President Reagan"},
    {2007, 1, 2, "National Day of Mourning for President Ford"},
    {2012, 10, 29, "Hurricane Sandy"},
    {2012, 10, 30, "Hurricane Sandy"},
    {2018, 12, 5, "National Day of Mourning for President George H.W. Bush"},
    {2025, 1, 9, "National Day of Mourning for President Carter"},
};

// Juneteenth became an exchange holiday in 2022.
constexpr int JUNETEENTH_FIRST_YEAR = 2022;

CalendarTable build_holidays(int year)
{
    CalendarTable table;
    // Only a size hint: the rules give nine or ten entries, and the one-off closures come on top,
    // so 2001 ends up with 13.
    table.reserve(11);
    // The observed day can fall in the year before. For 2022 this stores 2021-12-31 in the 2022
    // table, where a lookup for a 2021 date does not search.
    table.emplace_back(observed_day(QDate(year, 1, 1)), QStringLiteral("New Year's Day"));
    table.emplace_back(nth_weekday_of_month(year, 1, 0, 3), QStringLiteral("Martin Luther King Jr. Day"));
    table.emplace_back(nth_weekday_of_month(year, 2, 0, 3), QStringLiteral("Presidents' Day"));
    table.emplace_back(easter_sunday(year).addDays(-2), QStringLiteral("Good Friday"));
    table.emplace_back(last_weekday_of_month(year, 5, 0), QStringLiteral("Memorial Day"));
    if (year >= JUNETEENTH_FIRST_YEAR) {
        table.emplace_back(observed_day(QDate(year, 6, 19)), QStringLiteral("Juneteenth National Independence Day"));
    }
    table.emplace_back(observed_day(QDate(year, 7, 4)), QStringLiteral("Independence Day"));
    table.emplace_back(nth_weekday_of_month(year, 9, 0, 1), QStringLiteral("Labor Day"));
    table.emplace_back(nth_weekday_of_month(year, 11, 3, 4), QStringLiteral("Thanksgiving Day"));
    table.emplace_back(observed_day(QDate(year, 12, 25)), QStringLiteral("Christmas Day"));
    for (const auto& closure : ONE_OFF_CLOSURES) {
        if (closure.year == year) {
            table.emplace_back(QDate(closure.year, closure.month, closure.day), QString::fromUtf8(closure.name));
        }
    }
    return table;
}

std::optional<QString> find_in(const CalendarTable& table, const QDate& date)
{
    for (const auto& [day, name] : table) {
        if (day == date) {
            return name;
        }
    }
    return std::nullopt;
}

// Each candidate passes add_if_open, since a half day cannot fall on a weekend or a full closure.
// In 2021 Christmas was a Saturday, observed on Friday December 24, so that year has no Christmas
// Eve half day.
CalendarTable build_early_closes(int year)
{
    CalendarTable table;
    auto add_if_open = [&table](const QDate& day, const char* name) {
        if (day.isValid() && weekday_of(day) < SATURDAY && !holiday_name(day)) {
            table.emplace_back(day, QString::fromUtf8(name));
        }
    };
    // Counted from Thanksgiving and not as the fourth Friday: November 2024 began on a Friday, so
    // its fourth Friday was the 22nd while the day after Thanksgiving was the 29th.
    add_if_open(nth_weekday_of_month(year, 11, 3, 4).addDays(1), "Day After Thanksgiving");
    add_if_open(QDate(year, 12, 24), "Christmas Eve");
    // Only July 4 on Tuesday to Friday gives a half day on July 3; on a Sunday the Friday before
    // is a full session.
    const int july4_weekday = weekday_of(QDate(year, 7, 4));
    // July 4 on a Monday puts July 3 on a Sunday, and on a Saturday it makes July 3 the observed
    // holiday itself.
    if (july4_weekday >= 1 && july4_weekday <= 4) {
        add_if_open(QDate(year, 7, 3), "Pre-Independence Day");
    }
    return table;
}

// A per-year memo that keeps the most recently asked years.
class YearMemo {
public:
    using Builder = CalendarTable (*)(int);
    explicit YearMemo(Builder builder) : builder_(builder) {}

    // The shared pointer keeps a table alive for a caller even after its year has been dropped
    // from the memo.
    std::shared_ptr<const CalendarTable> get(int year)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = tables_.find(year);
            if (it != tables_.end()) {
                // Splicing moves the list node without invalidating iterators, so the position
                // stored in tables_ stays correct.
                order_.splice(order_.begin(), order_, it->second.second);
                return it->second.first;
            }
        }
        // Built outside the lock: the early-close builder looks holidays up through the other memo.
        auto table = std::make_shared<const CalendarTable>(builder_(year));
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up again because another thread may have built the same year while the lock was
        // free. The table stored first wins and this one is discarded, so callers keep sharing one
        // table.
        const auto it = tables_.find(year);
        if (it != tables_.end()) {
            order_.splice(order_.begin(), order_, it->second.second);
            return it->second.first;
        }
        order_.push_front(year);
        tables_.emplace(year, std::make_pair(table, order_.begin()));
        // order_ and tables_ must hold the same years, so both lose the oldest together. The map
        // entry goes first because its key is read from the list's last node. The year just added
        // is at the front and cannot be the one dropped.
        while (tables_.size() > MEMO_YEARS) {
            tables_.erase(order_.back());
            order_.pop_back();
        }
        return table;
    }

private:
    Builder builder_;
    std::mutex mutex_;
    std::list<int> order_;  // most recent first
    std::map<int, std::pair<std::shared_ptr<const CalendarTable>, std::list<int>::iterator>> tables_;
};

YearMemo& holiday_memo()
{
    static YearMemo memo(build_holidays);
    return memo;
}

YearMemo& early_close_memo()
{
    static YearMemo memo(build_early_closes);
    return memo;
}

}  // namespace

int weekday_of(const QDate& date)
{
    // Qt counts Monday 1 to Sunday 7 and gives 0 for an invalid date, which becomes -1 here. That
    // is below SATURDAY, so add_if_open has to test validity separately.
    return date.dayOfWeek() - 1;
}

// For Thanksgiving 2024, November 1 is a Friday (4) and Thursday is 3, so the offset is
// floor_mod(-1, 7) = 6; adding 21 days for n = 4 gives November 28. An n beyond the month's last
// such weekday runs into the next month.
QDate nth_weekday_of_month(int year, int month, int weekday, int n)
{
    const QDate first(year, month, 1);
    const int offset = floor_mod(weekday - weekday_of(first), 7);
    return first.addDays(offset + 7 * (n - 1));
}

// Steps back from the last day, found as the day before the next month's first so that month
// lengths and leap years need no table. May 31, 2024 is a Friday, 4 days after Monday, which gives
// May 27.
QDate last_weekday_of_month(int year, int month, int weekday)
{
    const QDate last = (month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1)).addDays(-1);
    const int offset = floor_mod(weekday_of(last) - weekday, 7);
    return last.addDays(-offset);
}

QDate observed_day(const QDate& date)
{
    const int wd = weekday_of(date);
    if (wd == SATURDAY) {
        return date.addDays(-1);
    }
    if (wd == SUNDAY) {
        return date.addDays(1);
    }
    return date;
}

// The Gregorian Easter computation in integer arithmetic; h counts days from March 21 to the
// church's full moon and l the further days to the Sunday after it. For 2024, h = 4, l = 5 and m =
// 0, so the sum is 123: 123 / 31 = 3 and 123 % 31 + 1 = 31, March 31.
QDate easter_sunday(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = floor_mod(19 * a + b - d - g + 15, 30);
    const int i = c / 4;
    const int k = c % 4;
    const int l = floor_mod(32 + 2 * e + 2 * i - h - k, 7);
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = ((h + l - 7 * m + 114) % 31) + 1;
    return QDate(year, month, day);
}

std::shared_ptr<const CalendarTable> nyse_holidays(int year)
{
    return holiday_memo().get(year);
}

std::shared_ptr<const CalendarTable> nyse_early_closes(int year)
{
    return early_close_memo().get(year);
}

std::optional<QString> holiday_name(const QDate& date)
{
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The temporary pointer holds the table until the whole expression is done, and find_in
    // returns the name by value, so nothing refers to the table afterwards.
    return find_in(*nyse_holidays(date.year()), date);
}

std::optional<QString> early_close_name(const QDate& date)
{
    if (!date.isValid()) {
        return std::nullopt;
    }
    return find_in(*nyse_early_closes(date.year()), date);
}

// An early-close day still counts as a business day.
bool is_market_business_day(const QDate& date)
{
    return weekday_of(date) < SATURDAY && !holiday_name(date);
}

QDate next_business_day(const QDate& date)
{
    QDate candidate = date.addDays(1);
    // Each candidate is checked against its own year's table, so the search may cross a year end:
    // from 2024-12-31 it skips January 1 and returns 2025-01-02.
    while (!is_market_business_day(candidate)) {
        candidate = candidate.addDays(1);
    }
    return candidate;
}

}  // namespace option_chain
