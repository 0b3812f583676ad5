#pragma once
// The journal: every trade in one JSON file ("trade_journal.json" in the data folder). Every
// read settles expired option legs first and writes the file back when that changed a trade.
// Any number of stores over one file behave as one: the parsed file is kept once per process
// (JournalCache) under the file's identity, so a read of an unchanged file skips parsing, a
// write only serialises the trades that changed, and a file changed by anyone else is read again.
// The records a read hands out share their snapshots and payloads with the kept file until either
// side changes them (copy on write), so a read copies no JSON and neither side sees the other's
// changes.
//
// A journal that exists but cannot be read is never replaced: load_trades() gives its windows an
// empty list, while read_trades(), save_trades() and upsert_trade() throw TradeStoreError.
// One trade or journal entry that cannot be built is skipped and logged, and kept in the file by
// every later write; every write goes through a temporary file and a rename.
#include "trade/trade_models.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrava {

// A write that was refused or failed; what() is a message for the user.
class TradeStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TradeStore {
public:
    // The current moment; settlement readiness, "today" (New York) and time stamps use it.
    using Clock = std::function<QDateTime()>;

    // An empty path means app_paths().data_path("trade_journal.json"). Creates the empty journal
    // when the file is missing; a failure to do so is logged, never thrown.
    explicit TradeStore(const QString& path = QString(), Clock clock = Clock());

    const QString& path() const { return path_; }

    // True only when this call created the file.
    bool ensure_store_exists();
    // Newest first; never throws. Empty for a missing or unreadable file. A settlement whose
    // write-back fails still returns the trades read (settled in memory); the failure is logged.
    std::vector<TradeRecord> load_trades();
    // load_trades() for callers that only read the trades: each record is the one the store
    // keeps for the file (no copy of a large journal beside the kept one), read-only.
    std::vector<std::shared_ptr<const TradeRecord>> load_shared_trades();
    // load_trades() for callers that rewrite the whole journal from the result (merge import,
    // cleanup): a journal that exists but cannot be read throws TradeStoreError instead of
    // reading as empty.
    std::vector<TradeRecord> read_trades();
    // Writes the list as given (no settlement, no sorting), followed by any stored trades that
    // could not be read. Throws TradeStoreError when the existing file cannot be read or the
    // write fails; the file is then unchanged.
    void save_trades(const std::vector<TradeRecord>& trades);
    // Settles `trade`, then stores it in place of the stored trade with its id (stamping its
    // updated_at) or appends it (updated_at left as it is). Throws TradeStoreError as above.
    void upsert_trade(TradeRecord& trade);
    // The stored trade objects that cannot be built as trades, as they are in the file (they
    // are kept by every write and belong in a full backup). Empty for an unreadable file.
    std::vector<Json> unreadable_trades();
    // The stored trade with that id (trimmed), or none.
    std::optional<TradeRecord> get_trade(const QString& trade_id);

private:
    QDateTime now() const;
    std::vector<TradeRecord> read_settled(bool throw_unreadable);

    QString path_;
    Clock clock_;
};

}  // namespace kestrava
