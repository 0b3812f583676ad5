#include "kestrava/journal/trade_store.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_logging.h"
#include "shared/app_paths.h"
#include "kestrava/journal/journal_cache.h"
#include "base/file_bytes.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/journal_write_lock.h"
#include "trade/expiry_settlement.h"
#include "trade/trade_record_tables.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kestrava {

using trade::newest_first_key;
using trade::TradeRecord;

namespace {

const std::shared_ptr<spdlog::logger>& store_logger()
{
    static const std::shared_ptr<spdlog::logger> logger = get_logger("kestrava.trade_store");
    return logger;
}

enum class FileState { Missing, Readable, Unreadable };

// Below this many trades a read's copies are made on the calling thread alone.
constexpr size_t PARALLEL_COPIES = 4096;
constexpr unsigned MAX_COPIERS = 4;

// What one read of the journal file found.
struct JournalRead {
    FileState state = FileState::Missing;
    QString error;                                    // why the file is unreadable
    bool log_failure = true;                          // a top level that is no object is not logged
    std::shared_ptr<const JournalSnapshot> snapshot;  // when readable
};

JournalRead unreadable(const QString& error, bool log = true)
{
    JournalRead r;
    r.state = FileState::Unreadable;
    r.error = error;
    r.log_failure = log;
    return r;
}

const std::shared_ptr<const JournalSnapshot>& empty_snapshot()
{
    static const std::shared_ptr<const JournalSnapshot> empty = std::make_shared<const JournalSnapshot>();
    return empty;
}

// Builds one trade; a journal entry that cannot be read is left out of its entries (and logged)
// but kept with the trade. Throws when the trade itself cannot be built, with `item` as it was.
// The trade's large dictionaries move from the parsed file into the record instead of being
// copied.
TradeRecord build_trade(Json& item, const QString& path, size_t index)
{
    QStringList skipped;
    TradeRecord trade = trade::record_table::from_dict_taking(trade::record_table::TRADE_TABLE, item, {&skipped});
    for (const QString& what : skipped) {
        store_logger()->error("Skipped unreadable journal entry in Kestrava journal: path={} trade={} entry={}",
                              path.toStdString(), index, what.toStdString());
    }
    return trade;
}

// The document's members the store does not write itself, in their order, as a write puts them
// after the trades.
std::string extra_members_text(const Json& doc)
{
    std::string out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (is_journal_member(it.key())) {
            continue;
        }
        out += ",\n  ";
        base::append_json_file_string(out, it.key());
        out += ": ";
        base::append_json_file_text(out, it.value(), 1);
    }
    return out;
}

// Parses the journal text into a snapshot, or tells why it is no journal.
JournalRead parse_journal(const QString& path, std::string_view text)
{
    Json doc;
    try {
        doc = base::parse_json_text(text);
    } catch (const std::exception& ex) {
        return unreadable(QStringLiteral("Invalid JSON in %1: %2").arg(path, QString::fromUtf8(ex.what())));
    }
    if (!doc.is_object()) {
        return unreadable(QStringLiteral("the file does not hold a journal object"), false);
    }
    auto snapshot = std::make_shared<JournalSnapshot>();
    snapshot->extra_members = extra_members_text(doc);
    const auto it = doc.find("trades");
    if (it != doc.end()) {
        Json& trades = *it;
        if (trades.is_array()) {
            // Elements that are no objects are no trades; they disappear at the next write.
            snapshot->trades.reserve(trades.size());
            JournalTextPool pool;
            for (size_t i = 0; i < trades.size(); ++i) {
                Json& item = trades[i];
                if (!item.is_object()) {
                    continue;
                }
                try {
                    snapshot->trades.push_back(make_stored_trade(build_trade(item, path, i), std::string(), &pool));
                } catch (const std::exception& e) {
                    store_logger()->error("Skipped unreadable trade in Kestrava journal: path={} index={} error={}",
                                          path.toStdString(), i, e.what());
                    snapshot->unbuildable.push_back(std::move(item));
                }
            }
        } else if (!base::is_empty_value(trades)) {
            // A number, true, or an object or text in place of the list holds nothing the store
            // can walk as trades; writing over it would lose it.
            return unreadable(QStringLiteral("its \"trades\" member is not a list"),
                              !trades.is_object() && !trades.is_string());
        }
    }
    index_snapshot(*snapshot);
    JournalRead r;
    r.state = FileState::Readable;
    r.snapshot = std::move(snapshot);
    return r;
}

// Reads and parses the journal file whose identity, taken at `began_ns`, is `identity` (and
// remembers it).
JournalRead read_journal_file(const QString& path, const JournalFileIdentity& identity, qint64 began_ns)
{
    // Kept for as long as a trade read from it holds parts of it as text.
    base::FileResult<std::shared_ptr<const base::FileBytes>> read = base::FileBytes::read(path);
    if (!read) {
        return unreadable(read.error());
    }
    const std::shared_ptr<const base::FileBytes> bytes = std::move(read).value();
    const std::string_view text = bytes->text();
    // A file in the store's own layout is read the fast way; any other the whole way (and
    // written in the store's layout by the next write).
    JournalRead r;
    if (auto fast = read_journal_file_layout(bytes, text, path)) {
        r.state = FileState::Readable;
        r.snapshot = std::move(*fast);
    } else {
        r = parse_journal(path, text);
    }
    // Remembered only when the file did not change while it was read.
    if (r.state == FileState::Readable && journal_file_identity(path) == identity) {
        JournalCache::instance().remember(path, identity, r.snapshot, {text}, began_ns);
    }
    return r;
}

// The reads of journal files running now, by path. A reader of a file that another thread is
// reading as it is now waits for that read rather than reading the file a second time.
struct ReadInFlight {
    JournalFileIdentity identity;
    quint64 serial = 0;
    std::shared_future<JournalRead> result;
};

std::mutex& reads_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, ReadInFlight>& reads_in_flight()
{
    static std::map<QString, ReadInFlight> reads;
    return reads;
}

// The journal as the file holds it now: from the process-wide cache while the file's identity
// is unchanged, else read and parsed (and remembered).
JournalRead read_journal(const QString& path)
{
    const qint64 began_ns = file_clock_ns();
    const auto identity = journal_file_identity(path);
    if (!identity) {
        if (QFileInfo::exists(path)) {
            return unreadable(QStringLiteral("Cannot read %1: it is not a file").arg(path));
        }
        return {};
    }
    if (auto snapshot = JournalCache::instance().find(path, *identity)) {
        JournalRead r;
        r.state = FileState::Readable;
        r.snapshot = std::move(snapshot);
        return r;
    }
    static quint64 serials = 0;
    const QString key = QFileInfo(path).absoluteFilePath();
    std::promise<JournalRead> promise;
    std::shared_future<JournalRead> running;
    quint64 serial = 0;
    {
        const std::lock_guard<std::mutex> lock(reads_mutex());
        auto& reads = reads_in_flight();
        const auto found = reads.find(key);
        if (found != reads.end() && found->second.identity == *identity) {
            running = found->second.result;
        } else {
            serial = ++serials;
            reads[key] = {*identity, serial, promise.get_future().share()};
        }
    }
    if (running.valid()) {
        return running.get();
    }
    const auto done = [&key, serial] {
        const std::lock_guard<std::mutex> lock(reads_mutex());
        auto& reads = reads_in_flight();
        const auto found = reads.find(key);
        if (found != reads.end() && found->second.serial == serial) {
            reads.erase(found);
        }
    };
    JournalRead r;
    try {
        r = read_journal_file(path, *identity, began_ns);
    } catch (...) {
        done();
        promise.set_exception(std::current_exception());
        throw;
    }
    done();
    promise.set_value(r);
    return r;
}

// How the user is told which file a message is about.
QString journal_file_words(const QString& path)
{
    return QStringLiteral("The journal file %1").arg(QDir::toNativeSeparators(path));
}

// The journal's write lock, held across processes; a writer that cannot have it in time fails
// with TradeStoreError, and nothing is written.
class TradeStoreLock : public StoreWriteLock<TradeStoreError> {
public:
    explicit TradeStoreLock(const QString& path) : StoreWriteLock(path, journal_file_words(path)) {}
};

QString unreadable_message(const QString& path, const QString& error)
{
    return QStringLiteral("%1 cannot be read (%2). Nothing was saved and the file was left unchanged; repair or "
                          "restore it, then try again.")
        .arg(journal_file_words(path), error);
}

// A settlement `now` without a zone counts as UTC.
QDateTime as_utc(const QDateTime& now)
{
    return now.timeSpec() == Qt::LocalTime ? QDateTime(now.date(), now.time(), Qt::UTC) : now.toUTC();
}

// One trade of a write: a stored trade kept as it is, or a record.
struct TradeToWrite {
    std::shared_ptr<const StoredTrade> stored;
    const TradeRecord* record = nullptr;

    const TradeRecord& value() const { return record ? *record : stored->record; }
};

std::vector<TradeToWrite> records_to_write(const std::vector<TradeRecord>& trades)
{
    std::vector<TradeToWrite> out;
    out.reserve(trades.size());
    for (const TradeRecord& t : trades) {
        out.push_back({nullptr, &t});
    }
    return out;
}

// The stored trade as a later read of its written text builds it (readers normalise some
// fields), with that text. Dictionaries still held as text are copied as they are.
std::shared_ptr<const StoredTrade> serialised(const TradeRecord& t, JournalTextPool& pool)
{
    // Written into a buffer kept for the thread, then copied once at its size: a text grown in
    // place would be moved several times on its way to a few kilobytes.
    thread_local std::string buffer;
    buffer.clear();
    t.append_file_text(buffer, STORED_TRADE_DEPTH);
    return read_stored_trade_text(std::string(buffer), &pool);
}

// Writes the whole journal atomically and returns it as written. `kept_raw` are trade objects
// the store could not build; they go back into the file unchanged after the trades, and the
// document's extra members of `previous` after the list. Journal
// entries a trade could not read travel with the trade (TradeRecord::unreadable_entries). A
// record equal to the trade with its id in `previous` (the file as read), like a stored trade
// kept as it is, is written from its known text; only changed trades are serialised. The
// written file becomes the cached journal.
std::shared_ptr<const JournalSnapshot> write_journal(const QString& path, const QDateTime& now,
                                                     std::vector<TradeToWrite> trades,
                                                     const std::vector<Json>& kept_raw = {},
                                                     const JournalSnapshot* previous = nullptr)
{
    std::unordered_map<QString, const std::shared_ptr<const StoredTrade>*> previous_by_id;
    if (previous && std::any_of(trades.begin(), trades.end(), [](const TradeToWrite& t) { return t.record; })) {
        previous_by_id.reserve(previous->trades.size());
        for (const auto& stored : previous->trades) {
            previous_by_id.emplace(stored->record.trade_id, &stored);  // the first of repeated ids
        }
    }
    auto written = std::make_shared<JournalSnapshot>();
    written->trades.reserve(trades.size());
    JournalTextPool pool;
    for (const TradeToWrite& t : trades) {
        if (t.stored) {
            written->trades.push_back(t.stored->has_text() ? t.stored : serialised(t.stored->record, pool));
            continue;
        }
        const auto found = previous_by_id.find(t.record->trade_id);
        if (found != previous_by_id.end() && (*found->second)->has_text() && (*found->second)->record == *t.record) {
            written->trades.push_back(*found->second);
            continue;
        }
        written->trades.push_back(serialised(*t.record, pool));
    }
    trades = {};  // the written trades stand for them now; a long journal's write needs the room
    std::vector<std::string> raw_texts;
    raw_texts.reserve(kept_raw.size());
    for (const Json& raw : kept_raw) {
        raw_texts.push_back(base::dump_json_file_text_at(raw, STORED_TRADE_DEPTH));
    }
    // A refreshed trade is several parts: the file's list of them is the only one made.
    size_t part_count = raw_texts.size();
    for (const auto& stored : written->trades) {
        part_count += stored->text_part_count();
    }
    const size_t kept = written->trades.size();
    const auto item_parts = [&](size_t i, std::vector<std::string_view>& parts) {
        if (i < kept) {
            written->trades[i]->append_text_parts(parts);
        } else {
            parts.emplace_back(raw_texts[i - kept]);
        }
    };
    written->unbuildable = kept_raw;
    if (previous) {
        written->extra_members = previous->extra_members;
    }

    Json head = Json::object();
    head["version"] = 1;
    head["updated_at"] = trade::iso_timestamp(now.toUTC()).toStdString();
    const base::JsonListFileText text(head, "trades", kept + raw_texts.size(), part_count, item_parts,
                                      written->extra_members);

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw TradeStoreError(QStringLiteral("The folder %1 could not be created; the journal was not saved.")
                                  .arg(QDir::toNativeSeparators(info.absolutePath()))
                                  .toStdString());
    }
    if (const base::FileResult<> written_file = base::write_file_atomic(path, text.parts()); !written_file) {
        JournalCache::instance().forget(path);
        throw TradeStoreError(QStringLiteral("The journal file %1 could not be written (%2); it was left unchanged.")
                                  .arg(QDir::toNativeSeparators(path), written_file.error())
                                  .toStdString());
    }
    index_snapshot(*written);
    if (const auto identity = journal_file_identity(path)) {
        JournalCache::instance().remember(path, *identity, written, text.parts());
    } else {
        JournalCache::instance().forget(path);
    }
    return written;
}

void write_journal(const QString& path, const QDateTime& now, const std::vector<TradeRecord>& trades,
                   const std::vector<Json>& kept_raw = {}, const JournalSnapshot* previous = nullptr)
{
    write_journal(path, now, records_to_write(trades), kept_raw, previous);
}

// What settlement changed in a read journal: each settled record beside the stored trade it was
// settled from. `records` must not grow once an order points into it.
struct SettledTrades {
    std::vector<TradeRecord> records;
    std::vector<std::shared_ptr<const StoredTrade>> from;
};

// The stored trades newest first, as they are stored.
std::vector<TradeToWrite> stored_order(const JournalSnapshot& snapshot)
{
    std::vector<TradeToWrite> order;
    order.reserve(snapshot.trades.size() + 1);
    for (const size_t i : snapshot.newest_first) {
        order.push_back({snapshot.trades[i], nullptr});
    }
    return order;
}

// stored_order, taking the trades out of `snapshot` when the cache and the caller hold its only
// references (JournalCache::take): a trade the caller then replaces in the list goes at once,
// unless someone else still holds it. The snapshot keeps its other members. The write that
// follows remembers the file as written; a failed one leaves it to be read again.
std::vector<TradeToWrite> stored_order_taking(const QString& path,
                                              const std::shared_ptr<const JournalSnapshot>& snapshot)
{
    std::vector<TradeToWrite> order = stored_order(*snapshot);
    if (JournalCache::instance().take(path, snapshot)) {
        const auto owned = std::const_pointer_cast<JournalSnapshot>(snapshot);  // made mutable, shared as const
        owned->trades.clear();
        owned->newest_first.clear();
    }
    return order;
}

// True when settlement at `moment` may change a stored trade.
bool has_due(const JournalSnapshot& snapshot, const QDateTime& moment)
{
    const QDateTime at = as_utc(moment);
    return std::any_of(snapshot.trades.begin(), snapshot.trades.end(),
                       [&at](const auto& stored) { return stored->due.isValid() && at >= stored->due; });
}

// The stored trades newest first, settled at `moment`, as they would be written: the ones
// settlement changed as records (in `settled`), the others as they are stored. True when
// settlement changed any.
bool settle_stored(const JournalSnapshot& snapshot, const QDateTime& moment, SettledTrades& settled,
                   std::vector<TradeToWrite>& order)
{
    const QDateTime at = as_utc(moment);
    trade::SettlementCloseCache cache;
    const QDeadlineTimer deadline(trade::SETTLEMENT_SEARCH_BUDGET_MS);
    size_t due = 0;
    for (const auto& stored : snapshot.trades) {
        due += stored->due.isValid() && at >= stored->due ? 1 : 0;
    }
    settled.records.clear();
    settled.records.reserve(due);
    settled.from.clear();
    settled.from.reserve(due);
    order.clear();
    order.reserve(snapshot.trades.size() + 1);
    // Settlement never changes the order keys, so the file's newest-first order holds after it.
    for (const size_t i : snapshot.newest_first) {
        const auto& stored = snapshot.trades[i];
        order.push_back({stored, nullptr});
        if (!stored->due.isValid() || at < stored->due) {
            continue;  // nothing of this trade can be settled yet
        }
        TradeRecord copy = stored->record;
        bool changed = false;
        try {
            changed = trade::finalize_expired_option_trade(copy, moment, &cache, &deadline);
        } catch (const std::exception& e) {
            // One trade's failure ends only its own settlement; the run goes on.
            store_logger()->warn("Settlement skipped trade {}: {}", copy.trade_id.toStdString(), e.what());
        }
        if (changed) {
            settled.records.push_back(std::move(copy));
            settled.from.push_back(stored);
            order.back() = {nullptr, &settled.records.back()};
        }
    }
    return !settled.records.empty();
}

// The journal as it is stored now (`fresh`, written by others since settlement read it) newest
// first, with the settled records in place of the trades they were settled from where those are
// still stored as they were. A trade changed since keeps the change (a later read settles it
// again); a trade deleted since stays deleted.
std::vector<TradeToWrite> settled_over(const JournalSnapshot& fresh, const SettledTrades& settled)
{
    std::unordered_map<const StoredTrade*, size_t> by_stored;
    std::unordered_map<QString, size_t> by_id;  // the first of repeated ids
    for (size_t k = 0; k < settled.records.size(); ++k) {
        by_stored.emplace(settled.from[k].get(), k);
        by_id.emplace(settled.from[k]->record.trade_id, k);
    }
    std::vector<TradeToWrite> order;
    order.reserve(fresh.trades.size() + 1);
    for (const size_t i : fresh.newest_first) {
        const auto& stored = fresh.trades[i];
        // A trade kept by the writes since is the same stored trade; a file read again holds
        // equal records.
        auto found = by_stored.find(stored.get());
        if (found == by_stored.end()) {
            const auto same_id = by_id.find(stored->record.trade_id);
            if (same_id != by_id.end() && settled.from[same_id->second]->record == stored->record) {
                found = by_stored.find(settled.from[same_id->second].get());
            }
        }
        if (found != by_stored.end()) {
            order.push_back({nullptr, &settled.records[found->second]});
        } else {
            order.push_back({stored, nullptr});
        }
    }
    return order;
}

// One read of the journal as its callers get it.
struct SettledRead {
    SettledTrades settled;  // the records `order` points to
    // Newest first, once settlement went through the trades; empty when it did not (nothing due,
    // or left to a read in the background): the stored journal's own order holds then, and a long
    // journal's read makes no second list of it.
    std::vector<TradeToWrite> order;
    // The stored journal `order` comes from: the one written back, else the one read (none for a
    // missing file).
    std::shared_ptr<const JournalSnapshot> stored;
    bool wrote = false;              // settlement changed trades and wrote them back
    bool written_meanwhile = false;  // others wrote the file while settlement searched
    bool due = false;                // PriceSearches::InBackground: trades due that this read left as they are

    // The trades read, newest first.
    size_t count() const { return order.empty() && stored ? stored->newest_first.size() : order.size(); }
    TradeToWrite at(size_t i) const
    {
        return order.empty() ? TradeToWrite{stored->trades[stored->newest_first[i]], nullptr} : order[i];
    }
};

// Writes what settlement changed, under the write lock, over the file as it is when the lock is
// taken (after any write that ended while the prices were searched). `read.order` becomes the
// journal as written, or as it would have been when the write failed (logged: the trades read
// are not hidden by it). A file deleted or made unreadable meanwhile is left as it is.
void write_settled(const QString& path, const QDateTime& moment, SettledRead& read)
{
    std::optional<TradeStoreLock> lock;
    try {
        lock.emplace(path);
    } catch (const TradeStoreError& e) {
        // As a failed write: the trades read are settled in memory and settle again next time.
        store_logger()->error("Failed writing settled Kestrava journal: path={}\n{}", path.toStdString(), e.what());
        return;
    }
    const JournalRead fresh = read_journal(path);
    if (fresh.state != FileState::Readable || !fresh.snapshot) {
        store_logger()->warn("Settled Kestrava journal not written: the file was removed or became unreadable: path={}",
                             path.toStdString());
        return;
    }
    if (fresh.snapshot != read.stored) {
        read.order = settled_over(*fresh.snapshot, read.settled);
        read.written_meanwhile = true;
    }
    read.stored = fresh.snapshot;
    // The trades were read; a write-back that fails (disk full, quota) leaves the file as it was
    // and settles again at the next read, but never hides what was read.
    try {
        read.stored = write_journal(path, moment, read.order, fresh.snapshot->unbuildable, fresh.snapshot.get());
        read.wrote = true;
    } catch (const std::exception& e) {
        store_logger()->error("Failed writing settled Kestrava journal: path={}\n{}", path.toStdString(), e.what());
    }
}

std::vector<TradeRecord> records_of(const SettledRead& read)
{
    std::vector<TradeRecord> trades;
    const size_t n = read.count();
    const unsigned parts = base::text_slices(n, PARALLEL_COPIES, MAX_COPIERS);
    if (parts == 1) {
        trades.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            trades.push_back(read.at(i).value());
        }
        return trades;
    }
    // A large journal's copies (their legs and entries are fresh memory) are made side by side,
    // into places made first: blank ones, so that none draws a fresh identifier or clock reading.
    {
        const trade::BlankRecordStamps blank;
        trades.resize(n);
    }
    base::run_slices(parts, [&](size_t part) {
        for (size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
            trades[i] = read.at(i).value();
        }
    });
    return trades;
}

std::vector<std::shared_ptr<const TradeRecord>> shared_records_of(const SettledRead& read)
{
    std::vector<std::shared_ptr<const TradeRecord>> trades;
    const size_t n = read.count();
    trades.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const TradeToWrite t = read.at(i);
        // A stored trade lends its record; one settled only in memory (its write-back failed)
        // becomes a record of its own.
        trades.push_back(t.record ? std::make_shared<const TradeRecord>(*t.record)
                                  : std::shared_ptr<const TradeRecord>(t.stored, &t.stored->record));
    }
    return trades;
}

// The journal at `path` newest first, settled at `moment` when `searches` lets the caller wait
// for the prices (and written back when it can be). False, with nothing in `out`, for a missing
// or unreadable file (which throws TradeStoreError when `throw_unreadable`).
bool read_settled_journal(const QString& path, const QDateTime& moment, bool throw_unreadable, PriceSearches searches,
                          SettledRead& out)
{
    const JournalRead r = read_journal(path);
    if (r.state == FileState::Unreadable) {
        if (throw_unreadable) {
            throw TradeStoreError(unreadable_message(path, r.error).toStdString());
        }
        if (r.log_failure) {
            store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path.toStdString(),
                                  r.error.toStdString());
        }
        return false;
    }
    if (!r.snapshot) {
        return false;
    }
    out.stored = r.snapshot;
    if (searches == PriceSearches::InBackground) {
        out.due = has_due(*r.snapshot, moment);
        return true;
    }
    // The searches run without the write lock: a save made meanwhile waits for no quote.
    if (has_due(*r.snapshot, moment) && settle_stored(*r.snapshot, moment, out.settled, out.order)) {
        write_settled(path, moment, out);
    }
    return true;
}

// The stored trades with one per id (the first of repeated ids), by id.
std::unordered_map<QString, const std::shared_ptr<const StoredTrade>*> stored_by_id(const JournalSnapshot& snapshot)
{
    std::unordered_map<QString, const std::shared_ptr<const StoredTrade>*> by_id;
    by_id.reserve(snapshot.trades.size());
    for (const auto& stored : snapshot.trades) {
        by_id.emplace(stored->record.trade_id, &stored);
    }
    return by_id;
}

// The whole-journal rewrite of `trades`, read at `base`, over the journal as it is stored now
// (`fresh`, written by others since): a trade the list holds as it was read is written as it is
// stored now (and left out when deleted since), a trade stored now that was not there at `base`
// (added since) goes in its newest-first place, and every other trade of the list as given.
std::vector<TradeToWrite> rewrite_over(const std::vector<TradeRecord>& trades, const JournalSnapshot& base,
                                       const JournalSnapshot& fresh)
{
    const auto at_base = stored_by_id(base);
    const auto now_stored = stored_by_id(fresh);
    std::vector<TradeToWrite> out;
    out.reserve(trades.size() + 1);
    std::unordered_set<QString> listed;
    listed.reserve(trades.size());
    for (const TradeRecord& t : trades) {
        listed.insert(t.trade_id);
        const auto was = at_base.find(t.trade_id);
        if (was != at_base.end() && (*was->second)->record == t) {
            const auto is = now_stored.find(t.trade_id);
            if (is != now_stored.end()) {
                out.push_back({*is->second, nullptr});
            }
            continue;
        }
        out.push_back({nullptr, &t});
    }
    for (const size_t i : fresh.newest_first) {
        const auto& stored = fresh.trades[i];
        const QString& id = stored->record.trade_id;
        if (at_base.count(id) || listed.count(id)) {
            continue;
        }
        const QString& key = newest_first_key(stored->record);
        const auto place = std::find_if(out.begin(), out.end(),
                                        [&key](const TradeToWrite& w) { return newest_first_key(w.value()) < key; });
        out.insert(place, {stored, nullptr});
    }
    return out;
}

// Writes `order` with `trade` in place of the stored trade with its id (stamping its updated_at)
// or added, newest first, over `stored` (the file as read under the write lock).
void write_upserted(const QString& path, const QDateTime& moment, std::vector<TradeToWrite> order,
                    const JournalSnapshot& stored, TradeRecord& trade)
{
    bool replaced = false;
    for (TradeToWrite& t : order) {
        if (t.value().trade_id == trade.trade_id) {
            trade.updated_at = trade::iso_timestamp(moment.toUTC());
            t = {nullptr, &trade};
            replaced = true;
            // Further trades with the same id (a hand-edited file) are kept as they are.
            break;
        }
    }
    if (!replaced) {
        order.push_back({nullptr, &trade});
    }
    std::stable_sort(order.begin(), order.end(), [](const TradeToWrite& a, const TradeToWrite& b) {
        return newest_first_key(a.value()) > newest_first_key(b.value());
    });
    write_journal(path, moment, std::move(order), stored.unbuildable, &stored);
}

// The stored trade and the one an update was taken from agree in all but the two fields a
// refresh stores.
bool same_but_live_values(const TradeRecord& stored, const TradeRecord& taken)
{
    if (&stored == &taken) {
        return true;
    }
    TradeRecord a = stored;
    TradeRecord b = taken;
    a.live_snapshot = base::SharedJson();
    b.live_snapshot = base::SharedJson();
    a.updated_at.clear();
    b.updated_at.clear();
    return a == b;
}

}  // namespace

namespace {

constexpr int LIVE_SNAPSHOT_DEPTH = STORED_TRADE_DEPTH + 1;

// The live snapshot written in the store's layout into a buffer kept for the thread; null when it
// is held as that text already or is no object. A text grown in place keeps up to twice its size,
// so what is kept is copied from the buffer at its size.
const std::string* written_live_snapshot(const base::SharedJson& live_snapshot)
{
    if (live_snapshot.file_text_parts(LIVE_SNAPSHOT_DEPTH) || !live_snapshot.is_object()) {
        return nullptr;
    }
    thread_local std::string buffer;
    buffer.clear();
    base::append_json_file_text(buffer, live_snapshot.get(), LIVE_SNAPSHOT_DEPTH);
    return &buffer;
}

// Where the members of a trade's own begin in its written live snapshot: the line of its
// "option_marks" member, or none. What stands before is its symbol's snapshot, the same for every
// trade of the symbol.
std::optional<size_t> own_members_at(std::string_view text)
{
    const size_t found = text.find(base::json_file_key_line(LIVE_SNAPSHOT_DEPTH + 1).append("option_marks\": "));
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return found;
}

}  // namespace

base::SharedJson live_snapshot_as_stored(const base::SharedJson& live_snapshot)
{
    const std::string* written = written_live_snapshot(live_snapshot);
    if (!written) {
        return live_snapshot;
    }
    auto text = std::make_shared<const std::string>(*written);
    const std::string_view view(*text);
    return base::SharedJson::from_file_text(std::move(text), view, LIVE_SNAPSHOT_DEPTH);
}

base::SharedJson LiveSnapshotTextPool::held(const base::SharedJson& live_snapshot)
{
    const std::string* written = written_live_snapshot(live_snapshot);
    if (!written) {
        return live_snapshot;
    }
    const std::string_view text(*written);
    const std::optional<size_t> own = own_members_at(text);
    const std::string_view head = own ? text.substr(0, *own) : text;
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = texts_.find(head);
    if (found == texts_.end()) {
        HeldText held{std::make_shared<const std::string>(head), {}};
        if (!own) {
            // Equal snapshots: one held value.
            held.whole = base::SharedJson::from_file_text(held.text, *held.text, LIVE_SNAPSHOT_DEPTH);
        }
        const std::string_view key(*held.text);
        found = texts_.emplace(key, std::move(held)).first;
    }
    const HeldText& held = found->second;
    if (!own) {
        return held.whole;
    }
    return base::SharedJson::from_file_text(held.text, *held.text, std::string(text.substr(*own)), LIVE_SNAPSHOT_DEPTH);
}

TradeStore::TradeStore(const QString& path, Clock clock, PriceSearches searches)
    : path_(path.isEmpty() ? app_paths().data_path(QStringLiteral("trade_journal.json")) : path),
      clock_(std::move(clock)), searches_(searches)
{
    ensure_store_exists();
}

QDateTime TradeStore::now() const
{
    return clock_ ? clock_() : trade::utc_now();
}

void TradeStore::settle_in_background() const
{
    JournalLoader::instance().start(TradeStore(path_, clock_));
}

bool TradeStore::ensure_store_exists()
{
    if (QFileInfo::exists(path_)) {
        return false;
    }
    try {
        const TradeStoreLock lock(path_);
        if (QFileInfo::exists(path_)) {
            return false;  // made by another writer while this one waited
        }
        write_journal(path_, now(), std::vector<TradeToWrite>{});
        return true;
    } catch (const std::exception& e) {
        store_logger()->error("Failed creating Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return false;
    }
}

std::vector<TradeRecord> TradeStore::load_trades()
{
    try {
        SettledRead read;
        read_settled_journal(path_, now(), false, searches_, read);
        if (read.due) {
            settle_in_background();
        }
        return records_of(read);
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

std::vector<TradeRecord> TradeStore::read_trades(JournalRevision* revision)
{
    try {
        SettledRead read;
        read_settled_journal(path_, now(), true, searches_, read);
        if (read.due) {
            settle_in_background();
        }
        if (revision) {
            revision->snapshot_ = read.stored;
        }
        return records_of(read);
    } catch (const TradeStoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw TradeStoreError(unreadable_message(path_, QString::fromUtf8(e.what())).toStdString());
    }
}

std::vector<std::shared_ptr<const TradeRecord>> TradeStore::load_shared_trades()
{
    try {
        return read_shared_trades();
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

std::vector<std::shared_ptr<const TradeRecord>> TradeStore::read_shared_trades(JournalReadNotes* notes)
{
    try {
        SettledRead read;
        read_settled_journal(path_, now(), true, searches_, read);
        if (read.due) {
            settle_in_background();
        }
        if (notes) {
            notes->revision.snapshot_ = read.stored;
            notes->wrote = read.wrote;
            notes->written_meanwhile = read.written_meanwhile;
        }
        return shared_records_of(read);
    } catch (const TradeStoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw TradeStoreError(unreadable_message(path_, QString::fromUtf8(e.what())).toStdString());
    }
}

bool TradeStore::is_current(const JournalRevision& revision)
{
    return read_journal(path_).snapshot == revision.snapshot_;
}

void TradeStore::save_trades(const std::vector<TradeRecord>& trades, const JournalRevision* revision)
{
    const TradeStoreLock lock(path_);
    const JournalRead r = read_journal(path_);
    if (r.state == FileState::Unreadable) {
        throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
    }
    const JournalSnapshot& stored = r.snapshot ? *r.snapshot : *empty_snapshot();
    // A stored trade that could not be read never reached the caller's list; keep it rather
    // than drop it unseen.
    std::unordered_set<std::string> ids;
    for (size_t i = 0; i < trades.size() && !stored.unbuildable.empty(); ++i) {
        ids.insert(trades[i].trade_id.toStdString());
    }
    std::vector<Json> kept;
    for (const Json& item : stored.unbuildable) {
        const auto id = item.find("trade_id");
        if (id != item.end() && id->is_string() && ids.count(id->get<std::string>())) {
            continue;
        }
        kept.push_back(item);
    }
    if (revision && revision->snapshot_ != r.snapshot) {
        const JournalSnapshot& base = revision->snapshot_ ? *revision->snapshot_ : *empty_snapshot();
        write_journal(path_, now(), rewrite_over(trades, base, stored), kept, &stored);
        return;
    }
    write_journal(path_, now(), trades, kept, &stored);
}

void TradeStore::upsert_trade(TradeRecord& trade)
{
    const QDateTime moment = now();
    const bool search_here = searches_ == PriceSearches::OnCaller;
    bool due = false;
    if (search_here) {
        trade::finalize_expired_option_trade(trade, moment);
    } else {
        const std::optional<QDateTime> at = trade::settlement_due_at(trade);
        due = at && as_utc(moment) >= *at;
    }
    const auto stored_now = [this] {
        const JournalRead r = read_journal(path_);
        if (r.state == FileState::Unreadable) {
            throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
        }
        return r.snapshot ? r.snapshot : empty_snapshot();
    };
    // Works on the stored trades as they are: only the ones settlement changes and the given
    // one are records to write.
    std::shared_ptr<const JournalSnapshot> read;
    {
        const TradeStoreLock lock(path_);
        read = stored_now();
        const bool stored_due = has_due(*read, moment);
        if (!search_here || !stored_due) {
            write_upserted(path_, moment, stored_order(*read), *read, trade);
            if (due || stored_due) {
                settle_in_background();
            }
            return;
        }
    }
    // Settling the stored trades may wait on the quote service: it is done without the write
    // lock, and merged over the file as it is once the lock is taken again.
    SettledTrades settled;
    std::vector<TradeToWrite> order;
    settle_stored(*read, moment, settled, order);
    const TradeStoreLock lock(path_);
    const std::shared_ptr<const JournalSnapshot> stored = stored_now();
    if (stored != read) {
        order = settled_over(*stored, settled);
    }
    write_upserted(path_, moment, std::move(order), *stored, trade);
}

int TradeStore::store_live_snapshots(std::vector<LiveSnapshotUpdate> updates)
{
    if (updates.empty()) {
        return 0;
    }
    std::unordered_map<QString, LiveSnapshotUpdate*> by_id;
    by_id.reserve(updates.size());
    for (LiveSnapshotUpdate& update : updates) {
        if (update.taken_from) {
            by_id.emplace(update.taken_from->trade_id, &update);  // the first of repeated ids
        }
    }
    const QDateTime moment = now();
    const QString stamp = trade::iso_timestamp(moment.toUTC());
    const StoredStamp stored_at = stored_stamp(stamp).value_or(StoredStamp{stamp, nullptr});
    // Merged over the file as it is once this writer's turn has come: what others wrote since
    // the refresh read the trades is kept, and nothing waits on the quote service under the lock
    // (settlement is left to a later read).
    const TradeStoreLock lock(path_);
    JournalRead r = read_journal(path_);
    if (r.state == FileState::Unreadable) {
        throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
    }
    if (!r.snapshot) {
        return 0;  // the journal was deleted meanwhile: nothing of it is made again
    }
    std::shared_ptr<const JournalSnapshot> snapshot = std::move(r.snapshot);
    const bool settle = searches_ == PriceSearches::InBackground && has_due(*snapshot, moment);
    // The places in the stored order that take an update. Further trades with the same id (a
    // hand-edited file) are kept as they are; a trade changed since the refresh read it keeps the
    // change (it is re-marked next time).
    std::vector<std::pair<size_t, LiveSnapshotUpdate*>> updated;
    updated.reserve(by_id.size());
    for (size_t place = 0; place < snapshot->newest_first.size(); ++place) {
        const StoredTrade& stored = *snapshot->trades[snapshot->newest_first[place]];
        const auto found = by_id.find(stored.record.trade_id);
        if (found == by_id.end()) {
            continue;
        }
        LiveSnapshotUpdate* update = found->second;
        by_id.erase(found);
        if (same_but_live_values(stored.record, *update->taken_from)) {
            updated.emplace_back(place, update);
        }
        update->taken_from.reset();
    }
    by_id = {};  // its room serves the new records
    const int count = static_cast<int>(updated.size());
    if (count > 0) {
        // The updates by their place in the stored order, and those places as the trades stand in
        // the file.
        std::vector<LiveSnapshotUpdate*> update_at(snapshot->newest_first.size(), nullptr);
        for (const auto& [place, update] : updated) {
            update_at[place] = update;
        }
        std::vector<size_t> file_order(snapshot->newest_first.size());
        for (size_t place = 0; place < file_order.size(); ++place) {
            file_order[snapshot->newest_first[place]] = place;
        }
        std::vector<TradeToWrite> order = stored_order_taking(path_, snapshot);
        // Records of their own for the updated trades whose stored text cannot take the new values,
        // which stay where they are as more are added.
        std::deque<TradeRecord> rewritten;
        // One pass writes every trade's text anew, the updated ones with their new values, into
        // memory of the write's own, and moves the trade there. It goes through the trades as the
        // file holds them, so the stretches of the memory they viewed before (a long journal's file
        // bytes) go back to the system one after another as the new texts fill theirs, and
        // nothing of that memory is left once the pass is through, but what someone still holds of
        // it otherwise.
        size_t size = 0;
        for (const TradeToWrite& t : order) {
            size += t.stored->text.size() + (t.stored->rest ? t.stored->rest->after.size() : 0);
        }
        base::TextStretches texts(size);
        for (const size_t place : file_order) {
            TradeToWrite& t = order[place];
            LiveSnapshotUpdate* update = update_at[place];
            if (!update) {
                move_stored_text(*t.stored, texts);
                continue;
            }
            if (!store_live_snapshot(t.stored, update->live_snapshot, stored_at, texts)) {
                TradeRecord record = t.stored->record;
                record.live_snapshot = update->live_snapshot;
                record.updated_at = stamp;
                rewritten.push_back(std::move(record));
                t = {nullptr, &rewritten.back()};
            }
            update->live_snapshot = base::SharedJson();  // used up: the trade holds it now
        }
        updated = {};
        update_at = {};
        file_order = {};
        updates = {};  // used up: the write that follows has their room
        write_journal(path_, moment, std::move(order), snapshot->unbuildable, snapshot.get());
    }
    if (settle) {
        settle_in_background();
    }
    return count;
}

std::vector<Json> TradeStore::unreadable_trades()
{
    const JournalRead r = read_journal(path_);
    return r.snapshot ? r.snapshot->unbuildable : std::vector<Json>{};
}

void read_journal_ahead(const QString& path)
{
    try {
        (void)read_journal(path);
    } catch (...) {
        shared::log_exception(store_logger(), "Failed reading the Kestrava journal ahead: path=" + path.toStdString());
    }
}

std::optional<TradeRecord> TradeStore::get_trade(const QString& trade_id)
{
    const QString wanted = trade_id.trimmed();
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& t : load_shared_trades()) {
        if (t->trade_id == wanted) {
            return *t;
        }
    }
    return std::nullopt;
}

}  // namespace kestrava
