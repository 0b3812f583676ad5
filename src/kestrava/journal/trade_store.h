#pragma once
// The journal: every trade in one JSON file ("trade_journal.json" in the data folder). Every
// read settles expired option legs first and writes the file back when that changed a trade (the
// windows' store leaves that to a read in the background, PriceSearches::InBackground).
// Any number of stores over one file behave as one: the parsed file is kept once per process
// (JournalCache) under the file's identity, so a read of an unchanged file skips parsing, a
// write only serialises the trades that changed, and a file changed by anyone else is read again
// (once: a thread that asks for a file another thread is reading waits for that read).
// The records a read hands out share their snapshots and payloads with the kept file until either
// side changes them (copy on write), so a read copies no JSON and neither side sees the other's
// changes.
//
// A journal that exists but cannot be read is never replaced: load_trades() gives its windows an
// empty list, while read_trades(), save_trades() and upsert_trade() throw TradeStoreError.
// One trade or journal entry that cannot be built is skipped and logged, and kept in the file by
// every later write, as are the file's members beside "version", "updated_at" and "trades" (after
// the trades, in their order); every write goes through a temporary file and a rename.
//
// Any thread of any copy of the program may use a store. Writes are made one at a time per file,
// across processes too (JournalWriteLock: a lock file beside the journal), each over the file as
// it is when its turn comes: a settlement's write-back, made after its price searches, changes
// only the trades it settled and nobody changed meanwhile, and a save keeps what was written
// since the list it saves was read (save_trades() given the list's JournalRevision). A write that
// cannot have its turn within the wait (another copy keeps saving) throws TradeStoreError and
// changes nothing. Reads take no lock (a write replaces the file in one rename).
#include "trade/trade_models.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrava {

// A write that was refused or failed; what() is a message for the user.
class TradeStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JournalSnapshot;

// A live snapshot refreshed for a stored trade.
struct LiveSnapshotUpdate {
    std::shared_ptr<const trade::TradeRecord> taken_from;  // the trade as read when its refresh began
    base::SharedJson live_snapshot;
};

// `live_snapshot` held as the text the store writes for a trade's live snapshot: compact until
// read, and stored by store_live_snapshots without being written again. A value that is no
// object is given back as it is.
base::SharedJson live_snapshot_as_stored(const base::SharedJson& live_snapshot);

// live_snapshot_as_stored that holds what a refresh's snapshots have in common once: the trades
// of one symbol get the same snapshot of it, followed by the marks of their own legs for an
// option trade, and a long journal has thousands of them. Equal snapshots are one held value;
// those with marks share the text before them. Any thread.
class LiveSnapshotTextPool {
public:
    base::SharedJson held(const base::SharedJson& live_snapshot);

private:
    // The text before a snapshot's own members (it ends in a comma), or a whole snapshot without
    // them (it ends in a brace) with the value held over it.
    struct HeldText {
        std::shared_ptr<const std::string> text;
        base::SharedJson whole;
    };
    std::mutex mutex_;
    std::unordered_map<std::string_view, HeldText> texts_;  // keys view the texts
};

// The stored journal a list of trades was read from (read_trades()), for a rewrite of the whole
// journal from that list (save_trades()).
class JournalRevision {
private:
    friend class TradeStore;
    std::shared_ptr<const JournalSnapshot> snapshot_;
};

// What a read of the journal did beside handing out its trades (read_shared_trades()).
struct JournalReadNotes {
    JournalRevision revision;        // the stored journal the trades come from
    bool wrote = false;              // it settled trades and wrote them back
    bool written_meanwhile = false;  // others wrote the file while it settled
};

// Where settlement's price searches for expired legs wait on the quote service.
enum class PriceSearches {
    // On the calling thread, within the run's budget: the store of a worker thread.
    OnCaller,
    // Never on the calling thread: the store of the windows. Its reads and writes settle nothing
    // themselves; when a stored or saved trade is due, a read on a pool thread (JournalLoader)
    // settles it and writes it back.
    InBackground,
};

class TradeStore {
public:
    // The current moment; settlement readiness, "today" (New York) and time stamps use it.
    using Clock = std::function<QDateTime()>;

    // An empty path means app_paths().data_path("trade_journal.json"). Creates the empty journal
    // when the file is missing; a failure to do so is logged, never thrown.
    explicit TradeStore(const QString& path = QString(), Clock clock = Clock(),
                        PriceSearches searches = PriceSearches::OnCaller);

    const QString& path() const { return path_; }
    const Clock& clock() const { return clock_; }

    // True only when this call created the file.
    bool ensure_store_exists();
    // Newest first; never throws. Empty for a missing or unreadable file. A settlement whose
    // write-back fails still returns the trades read (settled in memory); the failure is logged.
    std::vector<trade::TradeRecord> load_trades();
    // load_trades() for callers that only read the trades: each record is the one the store
    // keeps for the file (no copy of a large journal beside the kept one), read-only.
    std::vector<std::shared_ptr<const trade::TradeRecord>> load_shared_trades();
    // load_shared_trades() that throws TradeStoreError for a journal that exists but cannot be
    // read, instead of reading as empty; `notes`, when given, get what the read did.
    std::vector<std::shared_ptr<const trade::TradeRecord>> read_shared_trades(JournalReadNotes* notes = nullptr);
    // True while the file holds the stored journal `revision` names: nothing was written since.
    bool is_current(const JournalRevision& revision);
    // load_trades() for callers that rewrite the whole journal from the result (merge import,
    // cleanup): a journal that exists but cannot be read throws TradeStoreError instead of
    // reading as empty. `revision`, when given, names the stored journal the list comes from.
    std::vector<trade::TradeRecord> read_trades(JournalRevision* revision = nullptr);
    // Writes the list as given (no settlement, no sorting), followed by any stored trades that
    // could not be read. Given the revision the list was read at, what others wrote since is
    // kept: a trade the list holds as it was read is written as it is stored now (or left out
    // when deleted since), and a trade added since is kept in its newest-first place. Throws
    // TradeStoreError when the existing file cannot be read or the write fails; the file is then
    // unchanged.
    void save_trades(const std::vector<trade::TradeRecord>& trades, const JournalRevision* revision = nullptr);
    // Settles `trade` (PriceSearches::OnCaller), then stores it in place of the stored trade with
    // its id (stamping its updated_at) or appends it (updated_at left as it is). Throws
    // TradeStoreError as above.
    void upsert_trade(trade::TradeRecord& trade);
    // Stores each update's live snapshot, stamping updated_at, on the stored trade it was taken
    // from while that is stored unchanged in every other field (a trade changed or deleted
    // meanwhile keeps what it has), in one write over the journal as it is stored when this
    // writer's turn comes (JournalWriteLock); trades that cannot be built and the file's other
    // members are kept as every write keeps them. An updated trade holds its stored text with the
    // new values as a text of its own. Settles nothing (a later read does). The number of trades
    // updated; nothing is written when it is 0. Throws TradeStoreError as save_trades.
    // The updates are used up: each lets go of its trade once it is compared. When they, the
    // cache and the caller held the last references to the stored trades, each replaced trade
    // goes as its new one is made, so a long journal's refresh never holds all of both, and every
    // other trade takes its text off the file's bytes: once the write is through, nothing holds
    // the bytes read (but what someone else still holds of them).
    int store_live_snapshots(std::vector<LiveSnapshotUpdate> updates);
    // The stored trade objects that cannot be built as trades, as they are in the file (they
    // are kept by every write and belong in a full backup). Empty for an unreadable file.
    std::vector<Json> unreadable_trades();
    // The stored trade with that id (trimmed), or none.
    std::optional<trade::TradeRecord> get_trade(const QString& trade_id);

private:
    QDateTime now() const;
    // Asks for a read on a pool thread that settles what is due (PriceSearches::InBackground).
    void settle_in_background() const;

    QString path_;
    Clock clock_;
    PriceSearches searches_ = PriceSearches::OnCaller;
};

// Reads the journal at `path` into the process's cache (JournalCache) and does nothing more: it
// settles nothing, asks for no settlement, takes no write lock and writes or creates no file. A
// later read of the unchanged file then parses nothing. A missing or unreadable journal is left
// to the read that needs it. Never throws; any thread.
void read_journal_ahead(const QString& path);

}  // namespace kestrava
