/*
 * Supplies what the trade records share: the clock, time stamps, fresh identifiers, status
 * folding, labels and sort order. Reading and writing records is handed to the tables in
 * record_table, one table per record type for both directions. Stamps all come from utc_now, so a
 * replaced clock reaches every one of them. A thread-local switch, held by BlankRecordStamps,
 * makes the default identifier and time empty while it is on.
 */
#include "trade/trade_models.h"

#include "base/text_format.h"
#include "base/values.h"
#include "trade/trade_record_tables.h"

#include <QTimeZone>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace trade {

namespace {

// An empty function means the system clock. The access takes no lock, so a replacement has to be
// set while no other thread is asking for the time.
UtcClock& clock_override()
{
    static UtcClock clock;
    return clock;
}

// Kept per thread, so blanking the defaults on one thread leaves records made on another with real
// ones.
thread_local bool blank_record_stamps = false;

QString text_of(const Json& value)
{
    return base::json_to_text(value);
}

}  // namespace

void set_utc_clock(UtcClock clock)
{
    clock_override() = std::move(clock);
}

QDateTime utc_now()
{
    const UtcClock& clock = clock_override();
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QString iso_timestamp(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString utc_now_iso()
{
    // Records stamp several fields at once (and readers fill defaults for many records), so the
    // text of the current second is kept and reused.
    struct Cache {
        qint64 second = std::numeric_limits<qint64>::min();
        QString text;
    };
    thread_local Cache cache;
    const QDateTime now = utc_now();
    const qint64 second = now.toSecsSinceEpoch();
    // Tests for a different second, not a later one, so a clock set back also gets fresh text.
    if (second != cache.second || cache.text.isEmpty()) {
        cache.text = iso_timestamp(now);
        cache.second = second;
    }
    return cache.text;
}

QString new_record_id()
{
    // A version-4 UUID from the process-wide generator (securely seeded; identifiers need to be
    // unique, not secret).
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    // Sets the version and variant bits that mark a random UUID: 0xAB in byte 6 becomes 0x4B, and
    // 0xFF in byte 8 becomes 0xBF. The result is 32 hex digits without dashes.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    return QString::fromLatin1(bytes.toHex());
}

// Remembers the earlier setting, so the end of an inner scope does not switch blanking off for the
// outer one. An object must be destroyed on the thread that made it, inner ones first.
BlankRecordStamps::BlankRecordStamps() : previous_(blank_record_stamps)
{
    blank_record_stamps = true;
}

BlankRecordStamps::~BlankRecordStamps()
{
    blank_record_stamps = previous_;
}

QString default_record_id()
{
    return blank_record_stamps ? QString() : new_record_id();
}

QString default_record_time()
{
    return blank_record_stamps ? QString() : utc_now_iso();
}

QString normalize_status(const Json& value)
{
    QString text = base::is_empty_value(value) ? QString::fromLatin1(ACTIVE_STATUS) : text_of(value);
    // Tidying comes before the lookups, so " Watch List " becomes "watch_list" and is found. An
    // unknown status is kept in its tidied form: "On Hold" gives "on_hold".
    text = text.trimmed().toLower();
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    static const QStringList active{"active", "open", "opened"};
    static const QStringList watchlist{"watch", "watch_list", "watchlist"};
    static const QStringList closed{"done", "completed", "closed", "complete"};
    if (active.contains(text)) {
        return QString::fromLatin1(ACTIVE_STATUS);
    }
    if (watchlist.contains(text)) {
        return QString::fromLatin1(WATCHLIST_STATUS);
    }
    if (closed.contains(text)) {
        return QString::fromLatin1(CLOSED_STATUS);
    }
    // Text made only of blanks ends up empty here and counts as active.
    return text.isEmpty() ? QString::fromLatin1(ACTIVE_STATUS) : text;
}

QString normalize_status(const QString& value)
{
    // Nearly every stored status is already one of the normal forms, which map to themselves.
    if (value == QLatin1String(ACTIVE_STATUS) || value == QLatin1String(CLOSED_STATUS) ||
        value == QLatin1String(WATCHLIST_STATUS)) {
        return value;
    }
    return normalize_status(Json(value.toStdString()));
}

OptionLegRecord OptionLegRecord::from_dict(const Json& payload)
{
    return record_table::from_dict(record_table::LEG_TABLE, payload);
}

Json OptionLegRecord::to_dict() const
{
    return record_table::to_dict(record_table::LEG_TABLE, *this);
}

JournalEntryRecord JournalEntryRecord::from_dict(const Json& payload)
{
    return record_table::from_dict(record_table::ENTRY_TABLE, payload);
}

Json JournalEntryRecord::to_dict() const
{
    return record_table::to_dict(record_table::ENTRY_TABLE, *this);
}

TradeRecord TradeRecord::from_dict(const Json& payload, QStringList* skipped_entries)
{
    return record_table::from_dict(record_table::TRADE_TABLE, payload, {skipped_entries});
}

Json TradeRecord::to_dict() const
{
    return record_table::to_dict(record_table::TRADE_TABLE, *this);
}

void TradeRecord::append_file_text(std::string& out, int depth) const
{
    record_table::append_file_text(record_table::TRADE_TABLE, *this, out, depth);
}

bool TradeRecord::is_stock() const
{
    return asset_type == QLatin1String("stock");
}

bool TradeRecord::is_option() const
{
    return asset_type == QLatin1String("option");
}

// Folds the status on each call, so a record whose status was set directly to "done" still counts
// as closed. An unknown status is neither closed, active nor watchlist.
bool TradeRecord::is_closed() const
{
    return normalize_status(status) == QLatin1String(CLOSED_STATUS);
}

bool TradeRecord::is_active() const
{
    return normalize_status(status) == QLatin1String(ACTIVE_STATUS);
}

bool TradeRecord::is_watchlist() const
{
    return normalize_status(status) == QLatin1String(WATCHLIST_STATUS);
}

// The first rule that fits wins: a template name, then the stock side, then the number of legs.
// One leg with side "buy" and right "call" gives "Buy Call", three legs give "3-Leg Options", and
// an option without legs is just "Trade".
QString TradeRecord::strategy_label() const
{
    if (!strategy_template.isEmpty()) {
        return strategy_template;
    }
    if (is_stock()) {
        return stock_position_side == QLatin1String("long") ? QStringLiteral("Long Stock")
                                                            : QStringLiteral("Short Stock");
    }
    if (option_legs.size() == 1) {
        const OptionLegRecord& leg = option_legs.front();
        return base::title_case(leg.side) + QLatin1Char(' ') + base::title_case(leg.right);
    }
    if (option_legs.size() >= 2) {
        return QStringLiteral("%1-Leg Options").arg(option_legs.size());
    }
    return QStringLiteral("Trade");
}

// Returns a reference into `trade`, so it must not outlive the record.
const QString& newest_first_key(const TradeRecord& trade)
{
    return trade.opened_at.isEmpty() ? trade.created_at : trade.opened_at;
}

void sort_newest_first(std::vector<TradeRecord>& trades)
{
    std::stable_sort(trades.begin(), trades.end(), [](const TradeRecord& a, const TradeRecord& b) {
        // Compares text, which follows time for stamps in iso_timestamp's fixed-width UTC form.
        // Equal keys keep their order, and trades without either stamp go last.
        return newest_first_key(a) > newest_first_key(b);
    });
}

}  // namespace trade
