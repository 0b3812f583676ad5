/*
 * Reads ISO 8601 dates and date-times strictly and writes dates back as text. parse_iso_datetime()
 * takes the date off the front, skips one separator and splits what is left into a clock and an
 * offset, both read by the same clock parser. Malformed or out-of-range input gives nullopt, never
 * a partly filled result.
 */
#include "base/iso_datetime.h"

#include <QTimeZone>

#include <iterator>

namespace base {
namespace {

// Accepts only ASCII digits, and rejects an empty view, so a missing field fails here instead of
// being read as zero.
bool all_digits(QStringView s)
{
    if (s.isEmpty()) {
        return false;
    }
    for (QChar c : s) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Checks nothing itself. Callers pass at most four characters, so the sum cannot overflow.
int to_int(QStringView s)
{
    int v = 0;
    for (QChar c : s) {
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Date part: returns the date and how many characters it used.
std::optional<std::pair<QDate, qsizetype>> parse_date_part(QStringView s)
{
    // Seven characters is the shortest form, "2024W05", and makes the look at s[4] below valid.
    if (s.size() < 7 || !all_digits(s.first(4))) {
        return std::nullopt;
    }
    const int year = to_int(s.first(4));
    if (year < 1) {
        return std::nullopt;
    }
    const bool extended = s[4] == u'-';
    const qsizetype p = extended ? 5 : 4;
    if (s.size() > p && s[p] == u'W') {
        // Week date: YYYY-Www[-D] or YYYYWww[D].
        if (s.size() < p + 3 || !all_digits(s.sliced(p + 1, 2))) {
            return std::nullopt;
        }
        const int week = to_int(s.sliced(p + 1, 2));
        qsizetype used = p + 3;
        // A week without a day means its Monday.
        int weekday = 1;
        if (extended) {
            // In the extended form a hyphen after the week must bring a day digit, so "2024-W05-"
            // fails. The compact form takes a digit directly after the week.
            if (s.size() > used && s[used] == u'-') {
                if (s.size() < used + 2 || !all_digits(s.sliced(used + 1, 1))) {
                    return std::nullopt;
                }
                weekday = to_int(s.sliced(used + 1, 1));
                used += 2;
            }
        } else if (s.size() > used && s[used].isDigit()) {
            weekday = to_int(s.sliced(used, 1));
            used += 1;
        }
        // This also catches non-ASCII digits that isDigit() lets through above: to_int() turns
        // them into values far beyond 7.
        if (week < 1 || week > 53 || weekday < 1 || weekday > 7) {
            return std::nullopt;
        }
        // Monday of ISO week 1 is the Monday of the week holding 4 January.
        const QDate jan4(year, 1, 4);
        // 4 January 2020 was a Saturday (day 6), so going back 5 days gives Monday 30 December
        // 2019 as the start of week 1.
        const QDate week1 = jan4.addDays(1 - jan4.dayOfWeek());
        const QDate d = week1.addDays(qint64(week - 1) * 7 + (weekday - 1));
        int iso_year = 0;
        d.weekNumber(&iso_year);
        // Not every year has a week 53. 2021-W53 lands on 3 January 2022, which belongs to ISO
        // year 2022, so it is refused instead of rolling over.
        if (iso_year != year) {
            return std::nullopt;
        }
        return std::make_pair(d, used);
    }
    QStringView mm;
    QStringView dd;
    qsizetype used = 0;
    if (extended) {
        // A full date is required: "2024-05" passes the length check at the top but stops here.
        if (s.size() < 10 || s[7] != u'-') {
            return std::nullopt;
        }
        mm = s.sliced(5, 2);
        dd = s.sliced(8, 2);
        used = 10;
    } else {
        if (s.size() < 8) {
            return std::nullopt;
        }
        mm = s.sliced(4, 2);
        dd = s.sliced(6, 2);
        used = 8;
    }
    if (!all_digits(mm) || !all_digits(dd)) {
        return std::nullopt;
    }
    const QDate d(year, to_int(mm), to_int(dd));
    if (!d.isValid()) {
        return std::nullopt;
    }
    return std::make_pair(d, used);
}

// "hh[:mm[:ss[.f]]]" or "hh[mm[ss[.f]]]"; returns hours, minutes, seconds, milliseconds.
std::optional<QTime> parse_clock(QStringView s)
{
    if (s.size() < 2 || !all_digits(s.first(2))) {
        return std::nullopt;
    }
    int parts[3] = {to_int(s.first(2)), 0, 0};
    qsizetype pos = 2;
    // The third character settles the style for the whole clock, so mixtures such as "09:3015" or
    // "0930:15" are refused.
    const bool extended = s.size() > 2 && s[2] == u':';
    int n = 1;
    // Reads minutes, then seconds, while text remains. n counts the fields found, and the fraction
    // check below relies on it.
    while (n < 3 && pos < s.size()) {
        if (extended) {
            if (s[pos] != u':') {
                break;
            }
            ++pos;
        }
        if (s.size() < pos + 2 || !all_digits(s.sliced(pos, 2))) {
            return std::nullopt;
        }
        parts[n++] = to_int(s.sliced(pos, 2));
        pos += 2;
    }
    int ms = 0;
    if (pos < s.size()) {
        // A fraction is allowed only after the seconds.
        if (n != 3 || (s[pos] != u'.' && s[pos] != u',')) {
            return std::nullopt;
        }
        const QStringView frac = s.sliced(pos + 1);
        if (!all_digits(frac)) {
            return std::nullopt;
        }
        // Milliseconds are cut, not rounded: "5" is padded to "500", and "123987" becomes 123.
        QString digits = frac.first(std::min<qsizetype>(frac.size(), 3)).toString();
        while (digits.size() < 3) {
            digits += u'0';
        }
        ms = digits.toInt();
    }
    // Neither 24:00 nor a leap second (60) is accepted. The same limits hold for offsets, which
    // come through here as well.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    return QTime(parts[0], parts[1], parts[2], ms);
}

}  // namespace

QDateTime IsoDateTime::to_qdatetime() const
{
    // A text without an offset is taken as UTC; offset_seconds stays empty, so callers can still
    // tell it from one that ended in "Z".
    if (offset_seconds) {
        return QDateTime(date, time, QTimeZone(*offset_seconds));
    }
    return QDateTime(date, time, Qt::UTC);
}

std::optional<IsoDateTime> parse_iso_datetime(QStringView text)
{
    const auto date_part = parse_date_part(text);
    if (!date_part) {
        return std::nullopt;
    }
    IsoDateTime out;
    out.date = date_part->first;
    out.time = QTime(0, 0);
    QStringView rest = text.sliced(date_part->second);
    // A date alone is a full answer: midnight, with has_time left as it was and no offset.
    if (rest.isEmpty()) {
        return out;
    }
    // One separator character of any kind, then the time.
    rest = rest.sliced(1);
    // The date and its hyphens are already cut off, so the first sign or "Z" from here on starts
    // the offset.
    qsizetype tz_at = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'+' || rest[i] == u'-' || rest[i] == u'Z') {
            tz_at = i;
            break;
        }
    }
    // After a bare trailing separator, as in "2024-05-01T", the clock is empty and parse_clock()
    // refuses it.
    const QStringView clock = tz_at < 0 ? rest : rest.first(tz_at);
    const auto t = parse_clock(clock);
    if (!t) {
        return std::nullopt;
    }
    out.time = *t;
    out.has_time = true;
    if (tz_at >= 0) {
        const QStringView tz = rest.sliced(tz_at);
        if (tz == u"Z") {
            out.offset_seconds = 0;
        } else {
            const auto off = parse_clock(tz.sliced(1));
            if (!off || off->msec() != 0) {
                return std::nullopt;
            }
            // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, stored as -19800.
            const int secs = off->hour() * 3600 + off->minute() * 60 + off->second();
            out.offset_seconds = tz[0] == u'-' ? -secs : secs;
        }
    }
    return out;
}

std::optional<QDate> parse_ymd_loose(QStringView text)
{
    const auto parts = text.split(u'-');
    // Month and day may have one digit, as in "2024-5-1", but the year needs four. Anything after
    // a third hyphen makes a fourth part and fails.
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() < 1 || parts[1].size() > 2 ||
        parts[2].size() < 1 || parts[2].size() > 2) {
        return std::nullopt;
    }
    for (const auto& p : parts) {
        if (!all_digits(p)) {
            return std::nullopt;
        }
    }
    const QDate d(to_int(parts[0]), to_int(parts[1]), to_int(parts[2]));
    if (!d.isValid()) {
        return std::nullopt;
    }
    return d;
}

QString iso_day_text(const QDate& day)
{
    int year = 0;
    int month = 0;
    int dom = 0;
    day.getDate(&year, &month, &dom);
    // The digit arithmetic below holds only for years of up to four digits; other years and
    // invalid dates go to Qt.
    if (!day.isValid() || year < 0 || year > 9999) {
        return day.toString(QStringLiteral("yyyy-MM-dd"));  // signed or five-digit years as Qt writes them
    }
    // Each place is divided out and zero-padded: for 2024 the year digits are 2, 20 % 10 = 0, 202
    // % 10 = 2 and 4.
    const QChar text[] = {
        QChar(u'0' + year / 1000),
        QChar(u'0' + year / 100 % 10),
        QChar(u'0' + year / 10 % 10),
        QChar(u'0' + year % 10),
        QChar(u'-'),
        QChar(u'0' + month / 10),
        QChar(u'0' + month % 10),
        QChar(u'-'),
        QChar(u'0' + dom / 10),
        QChar(u'0' + dom % 10),
    };
    // The array has no terminating null, so its length must be passed.
    return QString(text, std::size(text));
}

}  // namespace base
