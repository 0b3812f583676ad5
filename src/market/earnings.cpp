/*
 * Gathers earnings instants from three answers of a quote client into one sorted list of distinct
 * UTC date-times. Raw JSON values pass through to_utc_datetime, which sends numbers and digit-only
 * texts to the epoch reader, and other texts to the ISO reader and then to looser date patterns. A
 * value that cannot be read is dropped without a report. The next-date functions take the earliest
 * calendar date from today on out of that list.
 */
#include "market/earnings.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/text_format.h"
#include "quote/quote_client.h"

namespace market {

namespace {

// Larger numbers are taken as milliseconds, the rest as seconds. Read as seconds, this value lies
// beyond kMaxSeconds (about 2.5e11), so no supported count of seconds is mistaken for
// milliseconds.
constexpr double kMillisecondThreshold = 1000000000000.0;
constexpr double kMillisecondDivisor = 1000.0;

// First and last instants a UTC date-time may hold (years 1 to 9999), in seconds since 1970.
constexpr double kMinSeconds = -62135596800.0;
constexpr double kMaxSeconds = 253402300799.999999;

bool in_supported_range(const QDateTime& dt)
{
    const int year = dt.date().year();
    return dt.isValid() && year >= 1 && year <= 9999;
}

std::optional<QDateTime> from_epoch_number(double ts)
{
    // NaN has to go first: its comparisons are false, so it would pass the range test below.
    if (!std::isfinite(ts)) {
        return std::nullopt;
    }
    if (ts > kMillisecondThreshold) {
        ts /= kMillisecondDivisor;
    }
    // Tested before the cast, because converting a double that does not fit into qint64 is
    // undefined.
    if (ts < kMinSeconds || ts > kMaxSeconds) {
        return std::nullopt;
    }
    // Rounds to the nearest millisecond, also before 1970, where a bare cast would cut towards
    // zero.
    const auto msecs = static_cast<qint64>(std::floor(ts * 1000.0 + 0.5));
    QDateTime dt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    // Rounding can carry a value just inside the limit into year 10000, as 253402300799.9996 does,
    // so the year is checked again.
    if (!in_supported_range(dt)) {
        return std::nullopt;
    }
    return dt;
}

std::optional<QDateTime> from_iso_text(const QString& text)
{
    // The optional offset belongs to the time part; a bare date carries none.
    static const QRegularExpression kIsoWithOffset(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?([+-])(\d{2}):?(\d{2})$)"));
    static const QRegularExpression kIsoPlain(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?)?$)"));
    // Groups 1 to 7 mean the same in both patterns, so the code below can read either match;
    // groups 8 to 10 exist only with an offset.
    QRegularExpressionMatch m = kIsoWithOffset.match(text);
    const bool has_offset = m.hasMatch();
    if (!has_offset) {
        m = kIsoPlain.match(text);
        if (!m.hasMatch()) {
            return std::nullopt;
        }
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    QTime time(0, 0);
    // A bare date has no group 4 and stays at midnight UTC.
    if (!m.captured(4).isEmpty()) {
        const int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        int msec = 0;
        if (!m.captured(7).isEmpty()) {
            // Padding to six digits gives the fraction its place value before it is cut to three:
            // "5" becomes "500000" and 500 ms, "123456" becomes 123 ms.
            msec = m.captured(7).leftJustified(6, QLatin1Char('0')).left(3).toInt();
        }
        time = QTime(hour, minute, second, msec);
        if (!time.isValid()) {
            return std::nullopt;
        }
    }
    QDateTime dt(date, time, Qt::UTC);
    if (has_offset) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        int offset = hours * 3600 + minutes * 60;
        if (m.captured(8) == QLatin1String("-")) {
            offset = -offset;
        }
        // The clock fields are local to the stated offset, so the conversion subtracts it: 16:30
        // at -05:00 is 21:30 UTC.
        dt = QDateTime(date, time, QTimeZone(offset)).toUTC();
    }
    // The conversion can leave the range: midnight of the first day of year 1 at +01:00 falls
    // before year 1.
    if (!in_supported_range(dt)) {
        return std::nullopt;
    }
    return dt;
}

// Accepts dates without zero padding or with slashes, at midnight UTC. When the year comes last
// the month is first: 2/10/2030 is 10 February, and 13/4/2030 gives no value.
std::optional<QDateTime> from_fallback_formats(const QString& text)
{
    struct Format {
        QRegularExpression re;
        int year, month, day;  // capture positions
    };
    static const Format kFormats[] = {
        {QRegularExpression(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)")), 1, 2, 3},
        {QRegularExpression(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)")), 3, 1, 2},
        {QRegularExpression(QStringLiteral(R"(^(\d{4})/(\d{1,2})/(\d{1,2})$)")), 1, 2, 3},
    };
    for (const auto& f : kFormats) {
        const auto m = f.re.match(text);
        if (!m.hasMatch()) {
            continue;
        }
        const QDate date(m.captured(f.year).toInt(), m.captured(f.month).toInt(), m.captured(f.day).toInt());
        if (date.isValid() && date.year() >= 1) {
            return QDateTime(date, QTime(0, 0), Qt::UTC);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> from_text(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression kDigits(QStringLiteral(R"(^[0-9]+$)"));
    if (kDigits.match(text).hasMatch()) {
        // Always seconds or milliseconds since 1970, never a compact date.
        bool ok = false;
        // Thus "20250131" is that many seconds and lands in August 1970.
        const double ts = text.toDouble(&ok);
        return ok ? from_epoch_number(ts) : std::nullopt;
    }
    QString iso = text;
    // The ISO pattern knows only numeric offsets, so a trailing "Z" is rewritten as one. The
    // fallback formats below get the text without this change.
    iso.replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
    if (auto dt = from_iso_text(iso)) {
        return dt;
    }
    return from_fallback_formats(text);
}

// The stem without its "s" matches "Earnings Date" as well as "earningDate".
bool key_mentions_earnings(const std::string& key)
{
    return base::to_lower_ascii(key).find("earning") != std::string::npos;
}

// Collects distinct instants in the order found; equal instants are kept once (the first).
class CandidateSet {
public:
    void add(const std::optional<QDateTime>& dt)
    {
        if (!dt) {
            return;
        }
        // Equality is by millisecond instant: one moment reported by two sources is kept once,
        // while two times on the same day both stay.
        if (seen_.insert(dt->toMSecsSinceEpoch()).second) {
            out_.push_back(*dt);
        }
    }
    void add_value(const Json& raw) { add(to_utc_datetime(raw)); }
    // A collection adds each element; any other value is added itself.
    void add_each(const Json& raw)
    {
        if (raw.is_array()) {
            for (const auto& item : raw) {
                add_value(item);
            }
        } else {
            add_value(raw);
        }
    }
    std::vector<QDateTime> sorted() const
    {
        std::vector<QDateTime> out = out_;
        std::stable_sort(out.begin(), out.end(), [](const QDateTime& a, const QDateTime& b) {
            return a.toMSecsSinceEpoch() < b.toMSecsSinceEpoch();
        });
        return out;
    }

private:
    std::set<qint64> seen_;
    std::vector<QDateTime> out_;
};

}  // namespace

std::optional<QDateTime> to_utc_datetime(const QDateTime& value)
{
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A local-time value keeps its clock reading and is relabelled as UTC, so 16:00 stays 16:00
    // whatever the machine's zone. Other values are converted and keep their instant.
    QDateTime dt = value.timeSpec() == Qt::LocalTime ? QDateTime(value.date(), value.time(), Qt::UTC) : value.toUTC();
    if (!in_supported_range(dt)) {
        return std::nullopt;
    }
    return dt;
}

std::optional<QDateTime> to_utc_datetime(const QDate& value)
{
    if (!value.isValid() || value.year() < 1 || value.year() > 9999) {
        return std::nullopt;
    }
    return QDateTime(value, QTime(0, 0), Qt::UTC);
}

std::optional<QDateTime> to_utc_datetime(const Json& value)
{
    // Booleans count as the epoch seconds 1 and 0. Null, arrays and objects give none, which is
    // why add_each unpacks an array before its elements get here.
    switch (value.type()) {
    case Json::value_t::boolean:
        return from_epoch_number(value.get<bool>() ? 1.0 : 0.0);
    case Json::value_t::number_integer:
        return from_epoch_number(static_cast<double>(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned:
        return from_epoch_number(static_cast<double>(value.get<std::uint64_t>()));
    case Json::value_t::number_float:
        return from_epoch_number(value.get<double>());
    case Json::value_t::string:
        return from_text(QString::fromStdString(value.get<std::string>()));
    default:
        return std::nullopt;
    }
}

// An array under a matching key comes out as one element; the caller unpacks it. A payload that is
// not an object gives an empty list.
std::vector<Json> calendar_earnings_values(const Json& calendar_payload)
{
    std::vector<Json> out;
    if (!calendar_payload.is_object()) {
        return out;
    }
    for (auto it = calendar_payload.begin(); it != calendar_payload.end(); ++it) {
        if (key_mentions_earnings(it.key())) {
            out.push_back(it.value());
        }
    }
    return out;
}

std::vector<QDateTime> extract_earnings_datetimes(quote::QuoteClient& client, const std::string& symbol, int limit)
{
    CandidateSet candidates;

    // Each source adds what it answered; a failed answer adds nothing and the next is asked.
    const auto table = client.earnings_dates(symbol, limit);
    if (table.ok()) {
        for (const auto& row : table->rows) {
            candidates.add(to_utc_datetime(row.when));
        }
    }

    const auto calendar = client.earnings_calendar(symbol);
    if (calendar.ok()) {
        for (const Json& value : calendar_earnings_values(*calendar)) {
            candidates.add_each(value);
        }
    }

    // When fetch_company_info_best_effort is the caller, its wrapper remembers this answer and
    // reuses it for the other lines.
    const auto info = client.company_info(symbol);
    if (info.ok() && info->is_object()) {
        // The start and the end of an announced span are added as separate candidates, and keys
        // that are absent are skipped.
        for (const char* key :
             {"earningsDate", "earningsTimestamp", "earningsTimestampStart", "earningsTimestampEnd"}) {
            const auto it = info->find(key);
            if (it != info->end()) {
                candidates.add_each(*it);
            }
        }
    }

    return candidates.sorted();
}

// Reads each candidate's date without converting it, so the candidates must already be in UTC, as
// extract_earnings_datetimes returns them. Today counts; a list of past dates gives none, with no
// recent date in its place.
std::optional<QDate> next_earnings_date_from_candidates(const std::vector<QDateTime>& candidates,
                                                        std::optional<QDate> today)
{
    const QDate from = today ? *today : QDateTime::currentDateTimeUtc().date();
    std::optional<QDate> best;
    for (const auto& dt : candidates) {
        const QDate d = dt.date();
        if (d >= from && (!best || d < *best)) {
            best = d;
        }
    }
    return best;
}

// A null client gives none here; only the overload without a client parameter turns to the default
// one.
std::optional<QDate> fetch_next_earnings_date(const QString& symbol, quote::QuoteClient* client)
{
    const QString sym = symbol.trimmed().toUpper();
    if (sym.isEmpty() || client == nullptr) {
        return std::nullopt;
    }
    return next_earnings_date_from_candidates(extract_earnings_datetimes(*client, sym.toStdString()));
}

std::optional<QDate> fetch_next_earnings_date(const QString& symbol)
{
    if (symbol.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // Held in a local so that the client lives through the call, which receives only a raw
    // pointer.
    const auto client = quote::default_client();
    return fetch_next_earnings_date(symbol, client.get());
}

}  // namespace market
