#include "kestrava/journal/trade_store.h"

#include "base/json_io.h"
#include "base/parallel_slices.h"
#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"
#include "kestrava/journal/journal_cache.h"
#include "base/file_bytes.h"
#include "kestrava/journal/journal_file_reader.h"
#include "trade/expiry_settlement.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace kestrava {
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
// copied: TradeRecord::from_dict keeps a dictionary as it is.
TradeRecord build_trade(Json& item, const QString& path, size_t index)
{
    static const char* const large[] = {"entry_snapshot", "live_snapshot", "thesis_payload"};
    Json moved[std::size(large)];
    for (size_t k = 0; k < std::size(large); ++k) {
        const auto found = item.find(large[k]);
        if (found != item.end() && found->is_object() && !found->empty()) {
            moved[k] = std::move(*found);
            *found = Json::object();
        }
    }
    QStringList skipped;
    const auto build = [&]() -> TradeRecord {
        try {
            return TradeRecord::from_dict(item, &skipped);
        } catch (...) {
            for (size_t k = 0; k < std::size(large); ++k) {
                if (!moved[k].is_null()) {
                    item[large[k]] = std::move(moved[k]);
                }
            }
            throw;
        }
    };
    TradeRecord trade = build();
    for (const QString& what : skipped) {
        store_logger()->error("Skipped unreadable journal entry in Kestrava journal: path={} trade={} entry={}",
                              path.toStdString(), index, what.toStdString());
    }
    base::SharedJson* const fields[] = {&trade.entry_snapshot, &trade.live_snapshot, &trade.thesis_payload};
    for (size_t k = 0; k < std::size(large); ++k) {
        if (!moved[k].is_null()) {
            *fields[k] = std::move(moved[k]);
        }
    }
    return trade;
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

// The journal as the file holds it now: from the process-wide cache while the file's identity
// is unchanged, else read and parsed (and remembered).
JournalRead read_journal(const QString& path)
{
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
    // Kept for as long as a trade read from it holds parts of it as text.
    QString error;
    const std::shared_ptr<const base::FileBytes> bytes = base::FileBytes::read(path, &error);
    if (!bytes) {
        return unreadable(error);
    }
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
        JournalCache::instance().remember(path, *identity, r.snapshot, {text});
    }
    return r;
}

QString unreadable_message(const QString& path, const QString& error)
{
    return QStringLiteral("The journal file %1 cannot be read (%2). Nothing was saved and the file was left "
                          "unchanged; repair or restore it, then try again.")
        .arg(QDir::toNativeSeparators(path), error);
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
    t.append_file_text(buffer, 2);
    return read_stored_trade_text(std::string(buffer), &pool);
}

// Writes the whole journal atomically and returns it as written. `kept_raw` are trade objects
// the store could not build; they go back into the file unchanged after the trades. Journal
// entries a trade could not read travel with the trade (TradeRecord::unreadable_entries). A
// record equal to the trade with its id in `previous` (the file as read), like a stored trade
// kept as it is, is written from its known text; only changed trades are serialised. The
// written file becomes the cached journal.
std::shared_ptr<const JournalSnapshot> write_journal(const QString& path, const QDateTime& now,
                                                     const std::vector<TradeToWrite>& trades,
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
            written->trades.push_back(t.stored->text.empty() ? serialised(t.stored->record, pool) : t.stored);
            continue;
        }
        const auto found = previous_by_id.find(t.record->trade_id);
        if (found != previous_by_id.end() && !(*found->second)->text.empty() && (*found->second)->record == *t.record) {
            written->trades.push_back(*found->second);
            continue;
        }
        written->trades.push_back(serialised(*t.record, pool));
    }
    std::vector<std::string_view> items;
    items.reserve(trades.size() + kept_raw.size());
    for (const auto& stored : written->trades) {
        items.emplace_back(stored->text);
    }
    std::vector<std::string> raw_texts;
    raw_texts.reserve(kept_raw.size());
    for (const Json& raw : kept_raw) {
        raw_texts.push_back(base::dump_json_file_text_at(raw, 2));
        items.emplace_back(raw_texts.back());
    }
    written->unbuildable = kept_raw;

    Json head = Json::object();
    head["version"] = 1;
    head["updated_at"] = iso_timestamp(now.toUTC()).toStdString();
    const base::JsonListFileText text(head, "trades", items);

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw TradeStoreError(QStringLiteral("The folder %1 could not be created; the journal was not saved.")
                                  .arg(QDir::toNativeSeparators(info.absolutePath()))
                                  .toStdString());
    }
    QString error;
    if (!base::write_file_atomic(path, text.parts(), &error)) {
        JournalCache::instance().forget(path);
        throw TradeStoreError(QStringLiteral("The journal file %1 could not be written (%2); it was left unchanged.")
                                  .arg(QDir::toNativeSeparators(path), error)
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

// The stored trades newest first, settled at `moment`, as they would be written: the ones
// settlement changed as records (in `settled`, which must not grow afterwards), the others as
// they are stored. True when settlement changed any.
bool settle_stored(const JournalSnapshot& snapshot, const QDateTime& moment, std::vector<TradeRecord>& settled,
                   std::vector<TradeToWrite>& order)
{
    const QDateTime at = as_utc(moment);
    SettlementCloseCache cache;
    const QDeadlineTimer deadline(SETTLEMENT_SEARCH_BUDGET_MS);
    size_t due = 0;
    for (const auto& stored : snapshot.trades) {
        due += stored->due.isValid() && at >= stored->due ? 1 : 0;
    }
    settled.clear();
    settled.reserve(due);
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
            changed = finalize_expired_option_trade(copy, moment, &cache, &deadline);
        } catch (const std::exception& e) {
            // One trade's failure ends only its own settlement; the run goes on.
            store_logger()->warn("Settlement skipped trade {}: {}", copy.trade_id.toStdString(), e.what());
        }
        if (changed) {
            settled.push_back(std::move(copy));
            order.back() = {nullptr, &settled.back()};
        }
    }
    return !settled.empty();
}

std::vector<TradeRecord> records_of(const std::vector<TradeToWrite>& order)
{
    std::vector<TradeRecord> trades;
    const unsigned parts = base::text_slices(order.size(), PARALLEL_COPIES, MAX_COPIERS);
    if (parts == 1) {
        trades.reserve(order.size());
        for (const TradeToWrite& t : order) {
            trades.push_back(t.value());
        }
        return trades;
    }
    // A large journal's copies (their legs and entries are fresh memory) are made side by side,
    // into places made first: blank ones, so that none draws a fresh identifier or clock reading.
    {
        const BlankRecordStamps blank;
        trades.resize(order.size());
    }
    const size_t n = order.size();
    base::run_slices(parts, [&](size_t part) {
        for (size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
            trades[i] = order[i].value();
        }
    });
    return trades;
}

// The journal at `path` newest first and settled at `moment`: stored trades as they are, the ones
// settlement changed as records in `settled` (written back when it can be). False, with nothing in
// `order`, for a missing or unreadable file (which throws TradeStoreError when `throw_unreadable`).
bool read_settled_journal(const QString& path, const QDateTime& moment, bool throw_unreadable,
                          std::vector<TradeRecord>& settled, std::vector<TradeToWrite>& order)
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
    if (settle_stored(*r.snapshot, moment, settled, order)) {
        // The trades were read; a write-back that fails (disk full, quota) leaves the file as it
        // was and settles again at the next read, but never hides what was read.
        try {
            write_journal(path, moment, order, r.snapshot->unbuildable, r.snapshot.get());
        } catch (const std::exception& e) {
            store_logger()->error("Failed writing settled Kestrava journal: path={}\n{}", path.toStdString(),
                                  e.what());
        }
    }
    return true;
}

}  // namespace

TradeStore::TradeStore(const QString& path, Clock clock)
    : path_(path.isEmpty() ? app_paths().data_path(QStringLiteral("trade_journal.json")) : path),
      clock_(std::move(clock))
{
    ensure_store_exists();
}

QDateTime TradeStore::now() const
{
    return clock_ ? clock_() : utc_now();
}

bool TradeStore::ensure_store_exists()
{
    if (QFileInfo::exists(path_)) {
        return false;
    }
    try {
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
        return read_settled(false);
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

std::vector<TradeRecord> TradeStore::read_trades()
{
    try {
        return read_settled(true);
    } catch (const TradeStoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw TradeStoreError(unreadable_message(path_, QString::fromUtf8(e.what())).toStdString());
    }
}

std::vector<TradeRecord> TradeStore::read_settled(bool throw_unreadable)
{
    std::vector<TradeRecord> settled;
    std::vector<TradeToWrite> order;
    read_settled_journal(path_, now(), throw_unreadable, settled, order);
    return records_of(order);
}

std::vector<std::shared_ptr<const TradeRecord>> TradeStore::load_shared_trades()
{
    try {
        std::vector<TradeRecord> settled;
        std::vector<TradeToWrite> order;
        read_settled_journal(path_, now(), false, settled, order);
        std::vector<std::shared_ptr<const TradeRecord>> trades;
        trades.reserve(order.size());
        for (const TradeToWrite& t : order) {
            // A stored trade lends its record; one settled only in memory (its write-back failed)
            // becomes a record of its own.
            trades.push_back(t.record ? std::make_shared<const TradeRecord>(*t.record)
                                      : std::shared_ptr<const TradeRecord>(t.stored, &t.stored->record));
        }
        return trades;
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

void TradeStore::save_trades(const std::vector<TradeRecord>& trades)
{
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
    write_journal(path_, now(), trades, kept, &stored);
}

void TradeStore::upsert_trade(TradeRecord& trade)
{
    const QDateTime moment = now();
    finalize_expired_option_trade(trade, moment);

    const JournalRead r = read_journal(path_);
    if (r.state == FileState::Unreadable) {
        throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
    }
    std::shared_ptr<const JournalSnapshot> stored = r.snapshot ? r.snapshot : empty_snapshot();
    // Works on the stored trades as they are: only the ones settlement changes and the given
    // one are records to write.
    std::vector<TradeRecord> settled;
    std::vector<TradeToWrite> order;
    if (settle_stored(*stored, moment, settled, order)) {
        const auto written = write_journal(path_, moment, order, stored->unbuildable, stored.get());
        order.clear();
        for (const size_t i : written->newest_first) {
            order.push_back({written->trades[i], nullptr});
        }
        stored = written;
    }

    bool replaced = false;
    for (TradeToWrite& t : order) {
        if (t.value().trade_id == trade.trade_id) {
            trade.updated_at = iso_timestamp(moment.toUTC());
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
    write_journal(path_, moment, order, stored->unbuildable, stored.get());
}

std::vector<Json> TradeStore::unreadable_trades()
{
    const JournalRead r = read_journal(path_);
    return r.snapshot ? r.snapshot->unbuildable : std::vector<Json>{};
}

std::optional<TradeRecord> TradeStore::get_trade(const QString& trade_id)
{
    const QString wanted = trade_id.trimmed();
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    for (TradeRecord& t : load_trades()) {
        if (t.trade_id == wanted) {
            return std::move(t);
        }
    }
    return std::nullopt;
}

}  // namespace kestrava
