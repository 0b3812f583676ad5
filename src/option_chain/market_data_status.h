#pragma once
// The market-data verdict from the clock alone: which US session runs in New York time, how far
// quotes can be trusted then, and the nightly feed-gap window judged in Chicago time. Levels are
// "good", "ok", "warn", "bad" (best to worst). Pure; any thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace option_chain {

struct MarketDataStatus {
    QString session;
    QString quality;
    QString level;
    QString detail;

    bool operator==(const MarketDataStatus&) const = default;
};

inline constexpr char SESSION_TIME_ZONE[] = "America/New_York";
inline constexpr char FEED_GAP_TIME_ZONE[] = "America/Chicago";

// The same instant in zone `tz_name`; unchanged when the zone cannot be loaded.
QDateTime to_zone(const QDateTime& now_utc, const QByteArray& tz_name);

// The session status for a wall-clock time of the session zone (date and time of `now_et` are
// read as they are).
MarketDataStatus compute_session_status(const QDateTime& now_et);

// 23:30 (inclusive) to 02:00 (exclusive) Chicago wall-clock time, every night.
bool in_fixed_poor_feed_window(const QDateTime& now_utc);

// `status` downgraded to "Poor"/"bad" with the feed-gap explanation, keeping its session.
MarketDataStatus feed_gap_status(const MarketDataStatus& status);

}  // namespace option_chain
