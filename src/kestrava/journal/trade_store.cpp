#include "kestrava/journal/trade_store.h"

#include "base/json_io.h"
#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_paths.h"
#include "trade/expiry_settlement.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace kestrava {
namespace {

const std::shared_ptr<spdlog::logger>& store_logger()
{
    static const std::shared_ptr<spdlog::logger> logger = get_logger("kestrava.trade_store");
    return logger;
}

enum class FileState { Missing, Readable, Unreadable };

// Journal entries of one stored trade that could not be read, each with its place among the
// trade's entry objects. Keyed by the stored trade id.
using KeptEntries = std::vector<std::pair<size_t, Json>>;
using KeptEntriesById = std::unordered_map<std::string, KeptEntries>;

// What one read of the journal file found.
struct JournalRead {
    FileState state = FileState::Missing;
    QString error;                        // why the file is unreadable
    bool log_failure = true;              // a top level that is no object is not logged
    std::vector<TradeRecord> trades;      // in file order
    std::vector<Json> unbuildable;        // trade objects that could not be built, kept as they are
    KeptEntriesById kept_entries;         // entries left out of trades that were built
    Json items = Json::array();           // the raw "trades" list (only when not built)
};

JournalRead unreadable(const QString& error, bool log = true)
{
    JournalRead r;
    r.state = FileState::Unreadable;
    r.error = error;
    r.log_failure = log;
    return r;
}

// Builds one trade; a journal entry that cannot be read is left out (and logged) rather than
// the whole trade. Throws when the trade itself cannot be built.
TradeRecord build_trade(const Json& item, const QString& path, size_t index)
{
    QStringList skipped;
    TradeRecord trade = TradeRecord::from_dict(item, &skipped);
    for (const QString& what : skipped) {
        store_logger()->error("Skipped unreadable journal entry in Kestrava journal: path={} trade={} entry={}",
                              path.toStdString(), index, what.toStdString());
    }
    return trade;
}

// The entries of a stored trade object that its reader leaves out. Only an entry whose payload
// is no mapping can fail, so the others are not read twice.
KeptEntries unreadable_entries(const Json& item)
{
    KeptEntries kept;
    const auto entries = item.find("journal_entries");
    if (entries == item.end() || !entries->is_array()) {
        return kept;
    }
    size_t place = 0;
    for (const Json& entry : *entries) {
        if (!entry.is_object()) {
            continue;
        }
        const auto payload = entry.find("payload");
        if (payload != entry.end() && !payload->is_object()) {
            try {
                JournalEntryRecord::from_dict(entry);
            } catch (const RecordFormatError&) {
                kept.emplace_back(place, entry);
            }
        }
        ++place;
    }
    return kept;
}

void collect_unreadable_entries(const Json& item, KeptEntriesById& out)
{
    const auto id = item.find("trade_id");
    if (id == item.end() || common::is_empty_value(*id)) {
        return;  // a trade without an id gets a new one at every read; nothing to match
    }
    KeptEntries kept = unreadable_entries(item);
    if (!kept.empty()) {
        out.emplace(common::json_to_text(*id).toStdString(), std::move(kept));
    }
}

// Reads the file; `build` false only checks that it can be read as a journal.
JournalRead read_journal(const QString& path, bool build)
{
    common::JsonFileRead file = common::load_json_file(path);
    if (file.status == common::JsonFileStatus::Missing) {
        return {};
    }
    if (file.status != common::JsonFileStatus::Ok) {
        return unreadable(file.error.isEmpty() ? QStringLiteral("the file could not be read") : file.error);
    }
    Json* doc = &file.value;
    if (!doc->is_object()) {
        return unreadable(QStringLiteral("the file does not hold a journal object"), false);
    }
    JournalRead r;
    r.state = FileState::Readable;
    const auto it = doc->find("trades");
    if (it == doc->end()) {
        return r;
    }
    Json& trades = *it;
    if (trades.is_array()) {
        // Elements that are no objects are no trades; they disappear at the next write.
        if (build) {
            for (size_t i = 0; i < trades.size(); ++i) {
                const Json& item = trades[i];
                if (!item.is_object()) {
                    continue;
                }
                try {
                    r.trades.push_back(build_trade(item, path, i));
                    collect_unreadable_entries(item, r.kept_entries);
                } catch (const std::exception& e) {
                    store_logger()->error("Skipped unreadable trade in Kestrava journal: path={} index={} error={}",
                                          path.toStdString(), i, e.what());
                    r.unbuildable.push_back(item);
                }
            }
        } else {
            for (const Json& item : trades) {
                if (item.is_object()) {
                    collect_unreadable_entries(item, r.kept_entries);
                }
            }
            r.items = std::move(trades);
        }
        return r;
    }
    if (common::is_empty_value(trades)) {
        return r;
    }
    // A number, true, or an object or text in place of the list holds nothing the store can
    // walk as trades; writing over it would lose it.
    return unreadable(QStringLiteral("its \"trades\" member is not a list"), !trades.is_object() && !trades.is_string());
}

QString unreadable_message(const QString& path, const QString& error)
{
    return QStringLiteral("The journal file %1 cannot be read (%2). Nothing was saved and the file was left "
                          "unchanged; repair or restore it, then try again.")
        .arg(QDir::toNativeSeparators(path), error);
}

// Writes the whole journal atomically. `kept_raw` are trade objects the store could not build;
// they go back into the file unchanged after the trades. `kept_entries` are journal entries the
// store could not read; each goes back into its trade at its place.
void write_journal(const QString& path, const QDateTime& now, const std::vector<TradeRecord>& trades,
                   const std::vector<Json>& kept_raw = {}, const KeptEntriesById& kept_entries = {})
{
    const QString written_at = iso_timestamp(now.toUTC());
    Json list = Json::array();
    std::unordered_set<std::string> given_back;
    for (const TradeRecord& t : trades) {
        Json dict = t.to_dict();
        const auto kept = kept_entries.find(t.trade_id.toStdString());
        if (kept != kept_entries.end() && given_back.insert(kept->first).second) {
            Json& entries = dict["journal_entries"];
            for (const auto& [place, entry] : kept->second) {
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(place, entries.size())), entry);
            }
        }
        list.push_back(std::move(dict));
    }
    for (const Json& raw : kept_raw) {
        list.push_back(raw);
    }
    Json doc = Json::object();
    doc["version"] = 1;
    doc["updated_at"] = written_at.toStdString();
    doc["trades"] = std::move(list);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw TradeStoreError(QStringLiteral("The folder %1 could not be created; the journal was not saved.")
                                  .arg(QDir::toNativeSeparators(info.absolutePath()))
                                  .toStdString());
    }
    QString error;
    if (!common::write_json_file_atomic(path, doc, &error)) {
        throw TradeStoreError(QStringLiteral("The journal file %1 could not be written (%2); it was left unchanged.")
                                  .arg(QDir::toNativeSeparators(path), error)
                                  .toStdString());
    }
}

}  // namespace

TradeStore::TradeStore(const QString& path, Clock clock)
    : path_(path.isEmpty() ? data_path(QStringLiteral("trade_journal.json")) : path), clock_(std::move(clock))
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
        write_journal(path_, now(), {});
        return true;
    } catch (const std::exception& e) {
        store_logger()->error("Failed creating Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return false;
    }
}

std::vector<TradeRecord> TradeStore::load_trades()
{
    try {
        JournalRead r = read_journal(path_, true);
        if (r.state == FileState::Unreadable) {
            if (r.log_failure) {
                store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(),
                                      r.error.toStdString());
            }
            return {};
        }
        const QDateTime moment = now();
        const bool changed = finalize_expired_option_trades(r.trades, moment);
        sort_newest_first(r.trades);
        if (changed) {
            write_journal(path_, moment, r.trades, r.unbuildable, r.kept_entries);
        }
        return std::move(r.trades);
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading Kestrava journal: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

void TradeStore::save_trades(const std::vector<TradeRecord>& trades)
{
    const JournalRead r = read_journal(path_, false);
    if (r.state == FileState::Unreadable) {
        throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
    }
    // A stored trade that could not be read never reached the caller's list; keep it rather
    // than drop it unseen. Only stored trades missing from the list need a look.
    std::unordered_set<std::string> ids;
    for (const TradeRecord& t : trades) {
        ids.insert(t.trade_id.toStdString());
    }
    std::vector<Json> kept;
    for (const Json& item : r.items) {
        if (!item.is_object()) {
            continue;
        }
        const auto id = item.find("trade_id");
        if (id != item.end() && id->is_string() && ids.count(id->get<std::string>())) {
            continue;
        }
        try {
            QStringList skipped_entries;  // built as load_trades builds it
            TradeRecord::from_dict(item, &skipped_entries);
        } catch (const std::exception&) {
            kept.push_back(item);
        }
    }
    write_journal(path_, now(), trades, kept, r.kept_entries);
}

void TradeStore::upsert_trade(TradeRecord& trade)
{
    const QDateTime moment = now();
    finalize_expired_option_trade(trade, moment);

    JournalRead r = read_journal(path_, true);
    if (r.state == FileState::Unreadable) {
        throw TradeStoreError(unreadable_message(path_, r.error).toStdString());
    }
    if (finalize_expired_option_trades(r.trades, moment)) {
        sort_newest_first(r.trades);
        write_journal(path_, moment, r.trades, r.unbuildable, r.kept_entries);
    }
    sort_newest_first(r.trades);

    bool replaced = false;
    for (TradeRecord& stored : r.trades) {
        if (stored.trade_id == trade.trade_id) {
            trade.updated_at = iso_timestamp(moment.toUTC());
            stored = trade;
            replaced = true;
            // Further trades with the same id (a hand-edited file) are kept as they are.
            break;
        }
    }
    if (!replaced) {
        r.trades.push_back(trade);
    }
    sort_newest_first(r.trades);
    write_journal(path_, moment, r.trades, r.unbuildable, r.kept_entries);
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
