#pragma once
// Settlement of expired option legs. An open leg whose expiration day has passed (the day itself
// from 16:30 New York time on) is closed at its intrinsic value against the underlying's close of
// that day; each day's settlement becomes an "option_expiration" journal entry, and a trade whose
// legs are then all closed is closed with its realized P/L. A leg settles for good, so its price
// must be that day's close: a fallback price is used only when its own date shows it is one.
#include "trade/trade_models.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace trade {

inline constexpr const char* OPTION_EXPIRATION_KIND = "option_expiration";

struct SettlementQuote {
    std::optional<double> settlement_price;  // intrinsic value per share
    std::optional<double> underlying_price;  // the close it was computed from
    QString source;                          // "expiration close", ..., "unavailable"
};

// (symbol trimmed and upper-cased, day "YYYY-MM-DD") -> (underlying price or none, source).
// One cache serves one settlement run.
using SettlementCloseCache = std::map<std::pair<QString, QString>, std::pair<std::optional<double>, QString>>;

// The expiration day of a stored text: ISO date or date-time (date as written), else the first
// ten characters as "YYYY-M-D". None when neither reads.
std::optional<QDate> expiration_day(const QString& text);
// The calendar date in New York at `now`.
QDate new_york_date(const QDateTime& now);
// True from 16:30:00 New York time on `exp_day` (a `now` without a zone counts as UTC).
bool expiration_settlement_ready(const QDate& exp_day, const QDateTime& now);
// 16:30 New York time on `day` as a UTC stamp "YYYY-MM-DDTHH:MM:SSZ".
QString expiration_close_timestamp(const QDate& day);
// Intrinsic value per share; the right is trimmed and upper-cased.
double settlement_intrinsic(double spot, double strike, const QString& right);
// "index|side|right|strike(.6f)|YYYY-MM-DD", the index counted from 0.
QString settlement_leg_key(int index, const OptionLegRecord& leg, const QDate& day);

SettlementQuote settlement_price_for_expired_leg(const TradeRecord& trade, const OptionLegRecord& leg,
                                                 const QDate& exp_day);
SettlementQuote settlement_price_for_expired_leg_cached(const TradeRecord& trade, const OptionLegRecord& leg,
                                                        const QDate& exp_day, SettlementCloseCache& close_cache);

// Total time the price searches of one settlement run may take on the calling (GUI) thread.
inline constexpr int SETTLEMENT_SEARCH_BUDGET_MS = 4000;

// The cached search of one run, bounded and remembered: a (symbol, day) whose search failed
// within the last minutes (SettlementFailureMemory) is not searched again; a search runs on a
// pool thread and is given up (as unavailable) when `deadline` passes first.
SettlementQuote settlement_price_bounded(const TradeRecord& trade, const OptionLegRecord& leg, const QDate& exp_day,
                                         SettlementCloseCache& close_cache, const QDateTime& now,
                                         const QDeadlineTimer& deadline);

bool journal_has_expiration_entry(const TradeRecord& trade, const QString& expiration, const QStringList& leg_keys);

// Settles one trade in place at the moment `now`; true when at least one leg was settled.
// Without a cache given, the run uses its own; without a deadline, its searches get
// SETTLEMENT_SEARCH_BUDGET_MS. Errors (an unusable time zone) are thrown.
bool finalize_expired_option_trade(TradeRecord& trade, const QDateTime& now,
                                   SettlementCloseCache* close_cache = nullptr,
                                   const QDeadlineTimer* deadline = nullptr);
// The earliest moment at which settlement can change `trade`: 16:30 New York time on the earliest
// expiration day among its open legs. None for a trade settlement never touches.
std::optional<QDateTime> settlement_due_at(const TradeRecord& trade);

// Settles every trade with one cache and one search budget; an error ends only that trade's
// settlement.
bool finalize_expired_option_trades(std::vector<TradeRecord>& trades, const QDateTime& now);

}  // namespace trade
