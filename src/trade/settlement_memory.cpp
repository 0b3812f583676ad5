/*
 * Keeps failed searches in one mutex-guarded map, each entry holding the UTC moment of failure and
 * the UTC moment it lapses. Recording overwrites an earlier entry for the same key, and a lapsed
 * entry stays in the map but no longer matches, so lookups need no cleanup.
 */
#include "trade/settlement_memory.h"

#include <QTimeZone>

namespace trade {

SettlementFailureMemory& SettlementFailureMemory::instance()
{
    static SettlementFailureMemory memory;
    return memory;
}

SettlementFailureMemory::Key SettlementFailureMemory::key(const QString& symbol, const QString& day)
{
    // The symbol is normalised, so " spy" and "SPY" share an entry; the day is compared exactly as
    // given.
    return {symbol.trimmed().toUpper(), day};
}

QDateTime SettlementFailureMemory::remembered_until(const QDateTime& failed_at)
{
    const QDateTime utc = failed_at.toUTC();
    QDateTime until = utc.addSecs(SETTLEMENT_FAILURE_MEMORY_MINUTES * 60);
    const QTimeZone new_york(QByteArrayLiteral("America/New_York"));
    // Without time zone data the cap is skipped and the plain 15 minutes apply.
    if (new_york.isValid()) {
        const QDateTime local = utc.toTimeZone(new_york);
        QDateTime close(local.date(), QTime(16, 30), new_york);
        // A failure at 16:20 New York time lapses at 16:30, not 16:35. One at exactly 16:30 must
        // look to the next day's close, or it would lapse at once; it lasts until 16:45.
        if (close <= local) {
            close = QDateTime(local.date().addDays(1), QTime(16, 30), new_york);
        }
        until = std::min(until, close.toUTC());
    }
    return until;
}

bool SettlementFailureMemory::recently_failed(const QString& symbol, const QString& day, const QDateTime& now) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = until_.find(key(symbol, day));
    if (found == until_.end()) {
        return false;
    }
    const QDateTime at = now.toUTC();
    return found->second.first <= at && at < found->second.second;
}

void SettlementFailureMemory::remember_failure(const QString& symbol, const QString& day, const QDateTime& now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    until_[key(symbol, day)] = {now.toUTC(), remembered_until(now)};
}

void SettlementFailureMemory::forget(const QString& symbol, const QString& day)
{
    std::lock_guard<std::mutex> lock(mutex_);
    until_.erase(key(symbol, day));
}

void SettlementFailureMemory::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    until_.clear();
}

}  // namespace trade
