/*
 * Settles the expired legs of option trades and records the outcome in their journals. For each
 * trade the due legs are grouped by expiration day, each leg gets its exit price from the
 * underlying's price, and each settled day gets a journal entry. When no leg is left open, the
 * trade is closed and its result is added to the last entry. A price is looked up in the run's
 * cache, then checked against the shared failure memory, and only then searched for on a pool
 * thread within a time budget. Day boundaries and settlement moments follow New York time.
 */
#include "trade/expiry_settlement.h"

#include "base/iso_datetime.h"
#include "base/pool_task.h"
#include "base/text_format.h"
#include "base/values.h"
#include "shared/app_logging.h"
#include "trade/option_mark_estimate.h"
#include "trade/trade_pl.h"
#include "trade/paper_expiration.h"
#include "trade/settlement_memory.h"
#include "trade/trade_market_data.h"

#include <QTimeZone>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace trade {
namespace {

// These texts end up in the journal notes and travel with the price through the close cache.
constexpr const char* SOURCE_EXPIRATION_CLOSE = "expiration close";
constexpr const char* SOURCE_LAST_SESSION_CLOSE = "last session close";
constexpr const char* SOURCE_CURRENT_SPOT = "current spot fallback";
constexpr const char* SOURCE_UNAVAILABLE = "unavailable";

QTimeZone new_york_zone()
{
    // The zone is built once. If the system's time zone data lacks it, every call throws instead
    // of working with an invalid zone.
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    if (!zone.isValid()) {
        throw std::runtime_error("time zone America/New_York is not available");
    }
    return zone;
}

QString day_text(const QDate& day)
{
    return base::iso_day_text(day);
}

// A usable settlement price is finite and above zero; anything else counts as none.
std::optional<double> usable_price(std::optional<double> v)
{
    if (v && std::isfinite(*v) && *v > 0.0) {
        return v;
    }
    return std::nullopt;
}

// Sorting makes the comparison independent of key order. A payload value that is no array gives an
// empty list, and blank keys are dropped just as the caller drops them on its side.
QStringList prepared_keys(const Json& keys)
{
    QStringList out;
    if (keys.is_array()) {
        for (const Json& k : keys) {
            const QString t = base::json_to_text(k).trimmed();
            if (!t.isEmpty()) {
                out << t;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString outcome_text(const QString& event_kind)
{
    // Only two kinds are tested by name; any other kind gets the exercise wording.
    if (event_kind == QLatin1String("EXPIRATION")) {
        return QStringLiteral("expired worthless");
    }
    if (event_kind == QLatin1String("ASSIGNMENT")) {
        return QStringLiteral("expired ITM; assignment noted only");
    }
    return QStringLiteral("expired ITM; exercise noted only");
}

QString note_line(int index, const OptionLegRecord& leg, const QDate& day, const QString& outcome,
                  double settlement_price, const QString& source)
{
    // The stored index counts from 0 and the note from 1. The figure after @ is the option's own
    // settlement value, not the price of the underlying.
    return QString::fromStdString(fmt::format(
        "Leg {}: {} {:g} {} {:g} exp {} -> {} @ {:.2f} using {}", index + 1, base::title_case(leg.side).toStdString(),
        static_cast<double>(leg.contracts), base::title_case(leg.right).toStdString(), leg.strike,
        day_text(day).toStdString(), outcome.toStdString(), settlement_price, source.toStdString()));
}

// The text starts with a line break because it is appended to an existing note. A result of 125
// reads "Trade settled with profit. Realized P/L +125.00."; a missing or NaN result gets the
// wording without a number.
QString closing_line(const std::optional<double>& realized)
{
    if (!realized || std::isnan(*realized)) {
        return QStringLiteral("\nTrade settled. Realized P/L unknown.");
    }
    const char* word = *realized > 0.0 ? "profit" : (*realized < 0.0 ? "loss" : "flat result");
    return QString::fromStdString(fmt::format("\nTrade settled with {}. Realized P/L {:+.2f}.", word, *realized));
}

}  // namespace

std::optional<QDate> expiration_day(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    QString iso = trimmed;
    // The UTC suffix is rewritten as a numeric offset before the ISO reader sees it. The fallback
    // below works on the text as it was trimmed, without this change.
    iso.replace(QLatin1Char('Z'), QLatin1String("+00:00"));
    if (const auto dt = base::parse_iso_datetime(iso)) {
        return dt->date;
    }
    // Only the first ten characters, the length of a date like 2025-01-17, go to the loose reader,
    // so trailing text after a date is left out.
    return base::parse_ymd_loose(QStringView(trimmed).first(std::min<qsizetype>(10, trimmed.size())));
}

QDate new_york_date(const QDateTime& now)
{
    // A time marked as local has its clock reading taken as UTC, without conversion. 18 January
    // 02:00 is thus 02:00 UTC, which is 21:00 on 17 January in New York, and the result is the
    // 17th.
    const QDateTime utc = now.timeSpec() == Qt::LocalTime ? QDateTime(now.date(), now.time(), Qt::UTC) : now;
    return utc.toTimeZone(new_york_zone()).date();
}

bool expiration_settlement_ready(const QDate& exp_day, const QDateTime& now)
{
    const QDateTime utc = now.timeSpec() == Qt::LocalTime ? QDateTime(now.date(), now.time(), Qt::UTC) : now;
    // The moment is 16:30 New York time on the expiration day and belongs to the ready side:
    // 16:30:00 is ready, 16:29:59 is not. DueMemo::moment uses the same time, and the two must be
    // changed together.
    const QDateTime close(exp_day, QTime(16, 30, 0), new_york_zone());
    return utc >= close;
}

namespace {

// The expiration days and their settlement moments seen on this thread. A journal repeats few
// expiration texts, and reading one and placing its day in New York time costs more than the rest
// of a read trade's bookkeeping.
class DueMemo {
public:
    std::optional<QDate> day(const QString& text)
    {
        // Unreadable texts are remembered too, as an empty value, so they are not parsed again.
        const auto found = days_.find(text);
        if (found != days_.end()) {
            return found->second;
        }
        trim();
        return days_.emplace(text, expiration_day(text)).first->second;
    }
    // The calendar date in New York at `now` (the last one asked for is kept).
    QDate new_york_day(const QDateTime& now)
    {
        // Two QDateTime values compare equal when they mean the same instant, even with different
        // time specs. new_york_date treats local time in its own way, so the spec has to match as
        // well before the kept day is reused.
        if (!(now == last_now_) || now.timeSpec() != last_now_.timeSpec() || !last_day_.isValid()) {
            last_now_ = now;
            last_day_ = new_york_date(now);
        }
        return last_day_;
    }
    QDateTime moment(const QDate& day)
    {
        const auto found = moments_.find(day);
        if (found != moments_.end()) {
            return found->second;
        }
        trim();
        // The moment is kept in UTC, so daylight saving is settled here: 17 January 2025 gives
        // 21:30 UTC and 18 July 2025 gives 20:30 UTC.
        return moments_.emplace(day, QDateTime(day, QTime(16, 30, 0), new_york_zone()).toUTC()).first->second;
    }

private:
    void trim()
    {
        // Both maps are emptied together once they hold more than 4096 entries. The test runs
        // before an insertion, so the total can reach 4097. The lookups return copies, so no
        // caller holds a reference into a cleared map.
        if (days_.size() + moments_.size() > 4096) {
            days_.clear();
            moments_.clear();
        }
    }

    std::unordered_map<QString, std::optional<QDate>> days_;
    std::map<QDate, QDateTime> moments_;
    QDateTime last_now_;
    QDate last_day_;
};

// One memo per thread, so its maps need no lock.
DueMemo& due_memo()
{
    thread_local DueMemo memo;
    return memo;
}

}  // namespace

QString expiration_close_timestamp(const QDate& day)
{
    return iso_timestamp(due_memo().moment(day));
}

double settlement_intrinsic(double spot, double strike, const QString& right)
{
    // Stored legs may carry blanks around the right.
    return option_intrinsic_value(spot, strike, right.trimmed());
}

// The key identifies a leg within its trade, for example 0|SELL|PUT|50.000000|2025-01-17. The
// index keeps two otherwise equal legs apart. Keys are stored in journal payloads and compared as
// text later, so a change of format or of leg order would stop old entries from matching.
QString settlement_leg_key(int index, const OptionLegRecord& leg, const QDate& day)
{
    QString key;
    key.reserve(48);
    key += QString::number(index);
    key += u'|';
    key += leg.side;
    key += u'|';
    key += leg.right;
    key += u'|';
    key += QLatin1String(base::format_fixed(leg.strike, 6));
    key += u'|';
    key += day_text(day);
    return key;
}

SettlementQuote settlement_price_for_expired_leg(const TradeRecord& trade, const OptionLegRecord& leg,
                                                 const QDate& exp_day)
{
    std::optional<double> price;
    QString source = QLatin1String(SOURCE_EXPIRATION_CLOSE);
    if (const auto close = trade::get_settlement_close(trade.symbol, exp_day)) {
        // A close that is zero, negative or not finite counts as missing and leads on to the
        // latest price below.
        price = usable_price(close->close);
        if (close->session != exp_day) {
            // The day had no session (a weekend or holiday expiration): the last close before it.
            source = QLatin1String(SOURCE_LAST_SESSION_CLOSE);
        }
    }
    // The stored live snapshot's "previous_close" and "spot_price" are not tried: the snapshot
    // only dates its last daily bar, and a refresh during the expiration day's session dates an
    // intraday price to that day just like the close. Nothing in it proves a close.
    if (!price) {
        // The latest price counts only when its own time shows it is the expiration day's.
        if (const auto last = trade::get_underlying_last_with_time(trade.symbol)) {
            if (last->time.isValid() && new_york_date(last->time) == exp_day) {
                price = usable_price(last->price);
            }
        }
        source = QLatin1String(SOURCE_CURRENT_SPOT);
    }
    if (!price) {
        return {std::nullopt, std::nullopt, QLatin1String(SOURCE_UNAVAILABLE)};
    }
    // The quote carries both figures: with the underlying at 47, a put struck at 50 settles at 3,
    // and 47 is what the cache keeps.
    return {settlement_intrinsic(*price, leg.strike, leg.right), price, source};
}

SettlementQuote settlement_price_for_expired_leg_cached(const TradeRecord& trade, const OptionLegRecord& leg,
                                                        const QDate& exp_day, SettlementCloseCache& close_cache)
{
    // The strike is not part of the key because the cache holds the underlying's price, not the
    // option's. With a close of 95, one search serves both a 100 put (5) and a 90 put (0).
    const auto key = std::make_pair(trade.symbol.trimmed().toUpper(), day_text(exp_day));
    const auto it = close_cache.find(key);
    if (it == close_cache.end()) {
        SettlementQuote result = settlement_price_for_expired_leg(trade, leg, exp_day);
        // A search without a result is stored as well, so the other legs of that symbol and day do
        // not repeat it.
        close_cache.emplace(key, std::make_pair(result.underlying_price, result.source));
        return result;
    }
    const auto& [price, source] = it->second;
    if (!price) {
        return {std::nullopt, std::nullopt, source};
    }
    return {settlement_intrinsic(*price, leg.strike, leg.right), price, source};
}

SettlementQuote settlement_price_bounded(const TradeRecord& trade, const OptionLegRecord& leg, const QDate& exp_day,
                                         SettlementCloseCache& close_cache, const QDateTime& now,
                                         const QDeadlineTimer& deadline)
{
    const QString symbol = trade.symbol.trimmed().toUpper();
    const QString day = day_text(exp_day);
    // This has to be built exactly like the key in settlement_price_for_expired_leg_cached. The
    // call at the end counts on finding the entry; with a different key it would run the blocking
    // search on this thread.
    const auto key = std::make_pair(symbol, day);
    if (close_cache.find(key) == close_cache.end()) {
        SettlementFailureMemory& memory = SettlementFailureMemory::instance();
        // In both cases the cache is told there is no price, which holds for the rest of the run.
        // A budget that ran out is not written to the failure memory here, since no search was
        // made for this symbol and day.
        if (memory.recently_failed(symbol, day, now) || deadline.hasExpired()) {
            close_cache.emplace(key, std::make_pair(std::nullopt, QString::fromLatin1(SOURCE_UNAVAILABLE)));
        } else {
            // The search blocks on the quote service; it runs on a thread of the network pool with
            // copies of its inputs so that this thread waits no longer than the run's budget. A
            // search given up finishes there on its own and its answer is dropped. Not the global
            // pool: a read settling on one of its threads, or its threads all busy, would leave the
            // search queued until the budget ran out, and a search stuck on the network there
            // holds a thread that painting waits for.
            auto promise = std::make_shared<std::promise<SettlementQuote>>();
            std::future<SettlementQuote> answer = promise->get_future();
            base::network_pool()->start([promise, trade_copy = trade, leg_copy = leg, exp_day] {
                try {
                    promise->set_value(settlement_price_for_expired_leg(trade_copy, leg_copy, exp_day));
                } catch (...) {
                    shared::log_exception(shared::get_logger("trade.expiry_settlement"),
                                          "Settlement price search failed for " + trade_copy.symbol.toStdString());
                    // A failed search must still answer, or the waiting thread would sit out the
                    // remaining budget for nothing.
                    promise->set_value({std::nullopt, std::nullopt, QString::fromLatin1(SOURCE_UNAVAILABLE)});
                }
            });
            const auto wait = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
            // This stays the result when the wait times out.
            SettlementQuote result{std::nullopt, std::nullopt, QString::fromLatin1(SOURCE_UNAVAILABLE)};
            if (answer.wait_for(wait) == std::future_status::ready) {
                result = answer.get();
            }
            // A timeout is stored like a search that found nothing, in the cache and in the
            // failure memory, even if the task finds a price later.
            close_cache.emplace(key, std::make_pair(result.underlying_price, result.source));
            if (result.underlying_price) {
                memory.forget(symbol, day);
            } else {
                memory.remember_failure(symbol, day, now);
            }
            return result;
        }
    }
    // By now the entry exists, either from an earlier leg or from the branch that stored no price,
    // so this only reads the cache and works out the leg's own value.
    return settlement_price_for_expired_leg_cached(trade, leg, exp_day, close_cache);
}

// An entry matches when its day text is the same and its keys are the same list once sorted. An
// entry for legs 0 and 1 does not match a request for leg 0 alone.
bool journal_has_expiration_entry(const TradeRecord& trade, const QString& expiration, const QStringList& leg_keys)
{
    const QString wanted_day = expiration.trimmed();
    QStringList wanted;
    for (const QString& k : leg_keys) {
        if (!k.trimmed().isEmpty()) {
            wanted << k.trimmed();
        }
    }
    std::sort(wanted.begin(), wanted.end());
    for (const JournalEntryRecord& entry : trade.journal_entries) {
        if (entry.kind.trimmed().toLower() != QLatin1String(OPTION_EXPIRATION_KIND)) {
            continue;
        }
        const Json& payload = entry.payload;
        const Json exp = payload.is_object() && payload.contains("expiration") ? payload["expiration"] : Json();
        if (base::json_to_text(exp).trimmed() != wanted_day) {
            continue;
        }
        const Json keys = payload.is_object() && payload.contains("leg_keys") ? payload["leg_keys"] : Json::array();
        if (prepared_keys(keys) == wanted) {
            return true;
        }
    }
    return false;
}

// Returns true when at least one leg received an exit price, even if others stay open. Without a
// cache or deadline from the caller, the trade gets its own, so the budget then covers this trade
// alone.
bool finalize_expired_option_trade(TradeRecord& trade, const QDateTime& now, SettlementCloseCache* close_cache,
                                   const QDeadlineTimer* deadline)
{
    if (!trade.is_option() || trade.option_legs.empty() ||
        trade.status.trimmed().toLower() == QLatin1String(CLOSED_STATUS)) {
        return false;
    }
    SettlementCloseCache own_cache;
    SettlementCloseCache& cache = close_cache ? *close_cache : own_cache;
    const QDeadlineTimer own_deadline(SETTLEMENT_SEARCH_BUDGET_MS);
    const QDeadlineTimer& search_deadline = deadline ? *deadline : own_deadline;
    const QDate today = due_memo().new_york_day(now);
    bool changed = false;
    std::optional<QDate> latest_day;

    // Legs taken per day, in leg order; days in ascending order.
    std::map<QString, std::pair<QDate, std::vector<int>>> days;
    for (int i = 0; i < static_cast<int>(trade.option_legs.size()); ++i) {
        const OptionLegRecord& leg = trade.option_legs[static_cast<size_t>(i)];
        // Legs that already have an exit price are left as they are, which lets the function run
        // again on the same trade.
        if (leg.exit_price) {
            continue;
        }
        const auto day = due_memo().day(leg.expiration);
        if (!day || *day > today) {
            continue;
        }
        // Only today's expirations depend on the clock. A leg that expired yesterday is due at any
        // hour, one that expires today only from 16:30 in New York.
        if (*day == today && !expiration_settlement_ready(*day, now)) {
            continue;
        }
        auto& slot = days[day_text(*day)];
        slot.first = *day;
        slot.second.push_back(i);
        // Used for the closing time. Legs closed before this call do not count towards it.
        if (!latest_day || *day > *latest_day) {
            latest_day = day;
        }
    }

    for (const auto& [text, slot] : days) {
        const QDate& day = slot.first;
        QStringList lines;
        for (int i : slot.second) {
            // The search may hand a copy of the trade, sharing its legs, to another thread: the
            // leg to change is taken after it, so the change is this trade's alone.
            const SettlementQuote quote =
                settlement_price_bounded(trade, trade.option_legs.at(i), day, cache, now, search_deadline);
            // Without a price the leg stays open, and a later run picks it up again.
            if (!quote.settlement_price) {
                continue;
            }
            OptionLegRecord& leg = trade.option_legs[i];
            // A worthless leg gets 0, which is a value and counts as closed; only an empty exit
            // price means open.
            leg.exit_price = quote.settlement_price;
            changed = true;
            const auto outcome =
                trade::paper_expiration_outcome(leg.side.trimmed().toUpper(), leg.right.trimmed().toUpper(), leg.strike,
                                                quote.underlying_price.value_or(0.0));
            lines << note_line(i, leg, day, outcome_text(outcome.event_kind), *quote.settlement_price, quote.source);
        }
        if (lines.isEmpty()) {
            continue;  // nothing settled that day: no entry, and its keys are not needed
        }
        // Every due leg of the day, settled or not; a key does not hold the exit price.
        QStringList keys;
        for (int i : slot.second) {
            keys << settlement_leg_key(i, trade.option_legs.at(i), day);
        }
        // If the journal already holds this day with these keys, the exit prices set above remain
        // but no second entry is added.
        if (!journal_has_expiration_entry(trade, text, keys)) {
            JournalEntryRecord entry;
            entry.created_at = iso_timestamp(now.toUTC());
            entry.kind = QLatin1String(OPTION_EXPIRATION_KIND);
            entry.title = QStringLiteral("Expired Options Settled \u2022 ") + text;
            entry.note = lines.join(QLatin1Char('\n'));
            Json leg_keys = Json::array();
            for (const QString& k : keys) {
                leg_keys.push_back(k.toStdString());
            }
            entry.payload = Json::object();
            entry.payload["expiration"] = text.toStdString();
            entry.payload["leg_keys"] = std::move(leg_keys);
            trade.journal_entries.push_back(std::move(entry));
        }
    }

    // An empty list would also pass this test, but trades without legs have already returned at
    // the top.
    const bool all_closed = std::all_of(trade.option_legs.begin(), trade.option_legs.end(),
                                        [](const OptionLegRecord& leg) { return leg.exit_price.has_value(); });
    // Without `changed`, a trade whose legs had all been closed earlier would be given a new
    // closing time here.
    if (changed && all_closed) {
        trade.status = QLatin1String(CLOSED_STATUS);
        // The trade counts as closed at the settlement moment of its latest due day, not at the
        // time of this run; updated_at takes the run's time.
        trade.closed_at = expiration_close_timestamp(latest_day.value_or(today));
        trade.updated_at = iso_timestamp(now.toUTC());
        // This has to follow the loop above, because the result depends on the exit prices set
        // there.
        const std::optional<double> realized = option_realized_pl(trade);
        if (!trade.journal_entries.empty()) {
            JournalEntryRecord& last = trade.journal_entries.back();
            // Only the last journal entry is considered. If it is of another kind, the trade is
            // closed without a closing line.
            if (last.kind.trimmed().toLower() == QLatin1String(OPTION_EXPIRATION_KIND)) {
                last.note += closing_line(realized);
                Json payload = last.payload.is_object() ? last.payload.get() : Json::object();
                // An unknown result is stored as JSON null, so the member is present either way.
                payload["realized_pl"] = realized && !std::isnan(*realized) ? Json(*realized) : Json();
                payload["trade_closed"] = true;
                last.payload = std::move(payload);
            }
        }
    }
    return changed;
}

// Gives the settlement moment of the earliest open leg, which may lie in the past. With open legs
// for 17 January and 21 February it is 16:30 New York time on 17 January. Legs with an unreadable
// expiration are passed over, and no value comes back when none is left.
std::optional<QDateTime> settlement_due_at(const TradeRecord& trade)
{
    if (!trade.is_option() || trade.option_legs.empty() ||
        trade.status.trimmed().toLower() == QLatin1String(CLOSED_STATUS)) {
        return std::nullopt;
    }
    DueMemo& memo = due_memo();
    std::optional<QDate> earliest;
    for (const OptionLegRecord& leg : trade.option_legs) {
        if (leg.exit_price) {
            continue;
        }
        const auto day = memo.day(leg.expiration);
        if (day && (!earliest || *day < *earliest)) {
            earliest = day;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    return memo.moment(*earliest);
}

bool finalize_expired_option_trades(std::vector<TradeRecord>& trades, const QDateTime& now)
{
    // Cache and deadline are shared by the whole run: two trades on the same symbol and day need
    // one search, and many trades together wait no longer for prices than one budget allows.
    SettlementCloseCache cache;
    const QDeadlineTimer deadline(SETTLEMENT_SEARCH_BUDGET_MS);
    bool any = false;
    for (TradeRecord& trade : trades) {
        try {
            // The call stands to the left of ||. The other way round, the first settled trade
            // would make the operator skip the call for the trades after it.
            any = finalize_expired_option_trade(trade, now, &cache, &deadline) || any;
        } catch (const std::exception&) {
            // One trade's failure ends only its own settlement; the run goes on.
            shared::log_exception(shared::get_logger("trade.expiry_settlement"),
                                  "Expiry settlement skipped trade " + trade.trade_id.toStdString());
        }
    }
    return any;
}

}  // namespace trade
