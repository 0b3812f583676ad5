#pragma once
// What settlement remembers between reads of the journal: price searches for an expired leg's
// underlying (symbol and expiration day) that found nothing. Every read of the journal settles,
// and without this memory each read would ask the quote service again for a close that does not
// exist yet. A failure is remembered for SETTLEMENT_FAILURE_MEMORY_MINUTES, never past the next
// 16:30 New York time (when a new close can appear). Process-wide; any thread may use it.
#include <QDateTime>
#include <QString>

#include <map>
#include <mutex>
#include <utility>

namespace trade {

inline constexpr int SETTLEMENT_FAILURE_MEMORY_MINUTES = 15;

class SettlementFailureMemory {
public:
    static SettlementFailureMemory& instance();

    // True while a failed search for (symbol, day) made at or before `now` is still remembered.
    bool recently_failed(const QString& symbol, const QString& day, const QDateTime& now) const;
    void remember_failure(const QString& symbol, const QString& day, const QDateTime& now);
    void forget(const QString& symbol, const QString& day);
    void clear();

    // The moment a failure at `failed_at` is forgotten.
    static QDateTime remembered_until(const QDateTime& failed_at);

private:
    using Key = std::pair<QString, QString>;
    static Key key(const QString& symbol, const QString& day);

    mutable std::mutex mutex_;
    std::map<Key, std::pair<QDateTime, QDateTime>> until_;  // failed at, remembered until
};

}  // namespace trade
