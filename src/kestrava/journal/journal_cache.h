#pragma once
// The journal file as last read or written, kept once per process for each journal path with the
// file's identity (size, modification and change times in nanoseconds, inode, device). A read of a
// file whose identity is unchanged skips reading and parsing; every write replaces the entry. A
// file changed by anyone else gets a new identity and is read again: a program may put the
// modification time back (touch -r), but the change time is the system's alone. Within one step
// of the file system's time stamps (two seconds where it keeps whole seconds, else 20 ms) the time
// stamps alone cannot tell two versions apart, so an entry read or written that soon after a
// change also keeps a digest of the file's bytes, and the next read compares it. Any thread may
// use it, as any may use the store.
#include "base/file_bytes.h"
#include "base/json.h"
#include "base/shared_json.h"
#include "trade/trade_models.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrava {

struct JournalFileIdentity {
    qint64 size = -1;
    qint64 mtime_ns = 0;
    qint64 ctime_ns = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const JournalFileIdentity&) const = default;
};

// The identity of the file at `path` (links followed); none when no file is there.
std::optional<JournalFileIdentity> journal_file_identity(const QString& path);

// A time stamp stored over trades' texts: the records' value, and its text in the file layout,
// one copy for all the trades one write stamps.
struct StoredStamp {
    QString value;
    std::shared_ptr<const std::string> text;
};
// None when the file layout would escape something in it.
std::optional<StoredStamp> stored_stamp(const QString& value);

// What follows a refreshed trade's text: its live snapshot's text as its record holds it (whole
// or in two parts, the first shared by the trades of its symbol a refresh marked alike), then the
// rest of its text, in the memory that keeps the trade's text alive.
struct StoredTextRest {
    std::string_view live_head;
    std::string_view live_tail;
    std::string_view after;
};

// One trade as stored. Shared between snapshots, so a write that keeps a trade copies nothing.
struct StoredTrade {
    trade::TradeRecord record;  // as a read of the file builds it
    // Its text in the file layout, when known (empty: not yet), and what keeps it alive (the file
    // read, the texts a write moved it to, or its own copy). A refreshed trade's text goes on
    // after `text` (null `rest`: it does not): a refresh holds what the trades of one symbol have
    // in common once. Only the store's writers read these, under the journal's write lock, and a
    // refresh's write moves them (move_stored_text).
    std::string_view text;
    std::shared_ptr<const void> text_owner;
    std::unique_ptr<StoredTextRest> rest;
    QDateTime due;  // earliest moment settlement can change it (invalid: never)

    bool has_text() const { return !text.empty(); }
    // Its text in the file layout as consecutive parts (nothing when not known), and how many.
    void append_text_parts(std::vector<std::string_view>& parts) const;
    size_t text_part_count() const { return !has_text() ? 0 : rest ? 4 : 1; }
};

// Gives equal short texts of the records passed through it one shared copy (symbols, kinds,
// sides, time stamps repeat across a journal), so copying the records touches less memory.
// Equal small dictionaries held as their text (a payload many entries repeat) share one held
// value the same way: it is kept, and later parsed, once for all of them.
class JournalTextPool {
public:
    void share(QString& text);
    // The same for a text of any length that repeats by its nature (a row's search text, made of
    // its symbol, strategy and company).
    void share_repeated(QString& text);
    void share(trade::TradeRecord& trade);
    // The text of `ascii` (printable ASCII as read from a file), one copy for equal short texts.
    // The pool keeps the view, so the memory of `ascii` must outlive the pool.
    QString latin1(std::string_view ascii);
    // The dictionary written as `text` `depth` levels deep (checked by the caller), held as that
    // text: a small one shared by equal ones as a copy of its own (it keeps none of the memory it
    // was read from alive), a large one in the memory `owner` keeps alive. The same rule for the
    // pool's life as latin1.
    base::SharedJson dictionary(const base::TextKeeper& owner, std::string_view text, int depth);
    // `list` read from `text` becomes the one copy of the lists read from equal texts (tag lists
    // repeat); the same rule for the pool's life as latin1.
    void share(std::string_view text, QStringList& list);

private:
    std::unordered_set<QString> texts_;
    std::unordered_map<std::string_view, QString> raw_texts_;
    std::unordered_map<std::string_view, base::SharedJson> dictionaries_;
    std::unordered_map<std::string_view, QStringList> lists_;
};

// `pool`: shares the record's repeated texts with the others built with it. `text` (in memory
// kept alive by `owner`) is the record's text in the file layout, or empty when not known.
std::shared_ptr<const StoredTrade> make_stored_trade(trade::TradeRecord record, std::string_view text = {},
                                                     std::shared_ptr<const void> owner = nullptr,
                                                     JournalTextPool* pool = nullptr);
// The same with a text of its own.
std::shared_ptr<const StoredTrade> make_stored_trade(trade::TradeRecord record, std::string text,
                                                     JournalTextPool* pool);
// Replaces `stored` with the trade with `live_snapshot` and `updated_at` in place of its own,
// whose text is the stored text with those two values replaced: the live snapshot's as the record
// holds it, the rest written to `to`, where the record's values held as part of it move too. The
// new trade keeps nothing of the memory `stored` views into alive. When the caller hands the last reference to `stored`, it goes first and the
// new one takes its record. False, and `stored` left as it is, when `live_snapshot` is not held as
// its text at a trade member's depth or the stored text is not known or lacks those members (the
// caller writes the record the whole way).
bool store_live_snapshot(std::shared_ptr<const StoredTrade>& stored, const base::SharedJson& live_snapshot,
                         const StoredStamp& updated_at, base::TextStretches& to);
// Moves the text of `stored` to `to`, with the record's values held as part of it (but a live
// snapshot a refresh holds: it stays shared): the same bytes in another place, so nothing anyone
// reads of the trade changes, and the trade keeps nothing of the memory it viewed before alive. Under the journal's write lock only (see
// StoredTrade::text); a trade whose text is not known is left as it is.
void move_stored_text(const StoredTrade& stored, base::TextStretches& to);
// The depth of a trade's members' values in the store's file layout (the trades list's items
// stand at 2).
inline constexpr int STORED_TRADE_DEPTH = 2;

// One parsed journal file.
struct JournalSnapshot {
    std::vector<std::shared_ptr<const StoredTrade>> trades;  // in file order
    std::vector<Json> unbuildable;                           // trade objects that could not be built, kept as they are
    std::vector<size_t> newest_first;                        // indexes into trades, newest first
    // The document's members the store does not know, in the file layout as they follow the
    // trades (each with its separator in front, ",\n  \"key\": value"); every write keeps them.
    std::string extra_members;
};

// Fills newest_first from trades.
void index_snapshot(JournalSnapshot& snapshot);

// A digest of a text given in parts, equal for equal texts however they are split.
using JournalDigest = std::pair<size_t, size_t>;
JournalDigest journal_digest(const std::vector<std::string_view>& parts);

// The moment, on the clock the file systems stamp changes with, in nanoseconds.
qint64 file_clock_ns();

// A file's version as one read saw it: its identity and, while its time stamps are recent (a
// later version may share them), a digest of the bytes read. Its owner's lock guards it.
class FileVersion {
public:
    // `parts`: the bytes read, one part after another; hashed only when the change was recent at
    // `read_began_ns`, the moment before the identity was taken (a change during a long read may
    // share the time stamps of the one before it).
    FileVersion(const JournalFileIdentity& identity, const std::vector<std::string_view>& parts,
                qint64 read_began_ns = file_clock_ns());
    // Whether the file at `path`, whose identity is now `identity`, still holds the bytes read.
    // Once its time stamps are no longer recent, any later change shows in them, and the digest
    // is let go.
    bool current(const QString& path, const JournalFileIdentity& identity);

private:
    JournalFileIdentity identity_;
    std::optional<JournalDigest> recent_;
};

class JournalCache {
public:
    static JournalCache& instance();

    // The snapshot of `path` taken at `identity`, or null.
    std::shared_ptr<const JournalSnapshot> find(const QString& path, const JournalFileIdentity& identity);
    // `parts`: the file's content one part after another, needed only while the modification is
    // recent; `read_began_ns` as FileVersion takes it.
    void remember(const QString& path, const JournalFileIdentity& identity,
                  std::shared_ptr<const JournalSnapshot> snapshot, const std::vector<std::string_view>& parts,
                  qint64 read_began_ns = file_clock_ns());
    void forget(const QString& path);
    // Forgets `snapshot` of `path` when the cache and the caller hold its only references (or the
    // caller alone, when it is not remembered): true then, and the caller may change it.
    bool take(const QString& path, const std::shared_ptr<const JournalSnapshot>& snapshot);
    void clear();

private:
    struct Entry {
        FileVersion version;
        std::shared_ptr<const JournalSnapshot> snapshot;
    };
    static QString key(const QString& path);

    std::mutex mutex_;
    std::map<QString, Entry> entries_;
};

}  // namespace kestrava
