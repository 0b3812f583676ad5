#pragma once
// The reads of the journal that run off the GUI thread: the program's read ahead while the launch
// agreement waits (which only fills the process's cache), the reads the windows wait for, and the
// settlements the windows' store leaves to the background (PriceSearches::InBackground). Each
// journal file has one queue, worked by one pool thread at a time. A window's request made while
// a read runs is answered when that read has ended, by its result when nobody else has written
// the file since it read it, else by a read after it (from the journal the cache keeps, so it is
// quick) that serves every request made meanwhile; a window opened during the read ahead thus
// waits for it without freezing, and without reading the file again. The reads for windows settle
// nothing themselves: when they find trades due, a settling read follows, and journal_settled()
// says when it wrote.
//
// Reads run on base::network_pool(), since settlement may wait there on the quote service. A
// result goes to its receiver on the receiver's thread, and to none that is gone.
#include "kestrava/journal/trade_store.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrava {

// One read of the journal as the windows get it.
struct JournalLoad {
    std::vector<std::shared_ptr<const trade::TradeRecord>> trades;  // newest first, settled, read-only
    QString problem;  // why an existing journal cannot be read (as TradeStoreError says); empty when read
};

class JournalLoader : public QObject {
    Q_OBJECT
public:
    // Made on first use; it lives on the application's thread for the rest of the process.
    static JournalLoader& instance();

    using Done = std::function<void(const JournalLoad&)>;
    // Reads the journal of `store` on a pool thread once the read of that file running now (if
    // any) has ended; then calls done(load) on `receiver`'s thread, if the receiver still lives.
    void read(const TradeStore& store, QObject* receiver, Done done);
    // A read that settles what is due at the store's clock, its price searches waiting on the
    // pool thread, and writes it back, with nobody waiting for its result: a settlement the
    // windows' store asks for.
    void start(const TradeStore& store);
    // Reads the journal at `path` into the process's cache and does nothing more
    // (read_journal_ahead): no price is asked for and no file is written or made, so it may run
    // before the launch agreement is accepted. A window's read asked meanwhile waits for it and
    // then takes the trades from the cache, and a settlement follows that read as it follows any.
    void read_ahead(const QString& path);
    // True while a read of the journal at `path` runs or waits to run. A window that needs the
    // trades then asks read() for them rather than reading the store, which would read the file
    // a second time on its own thread.
    bool busy(const QString& path) const;

signals:
    // A read settled trades of the journal at `path` and wrote them back: a window showing the
    // journal reads it again.
    void journal_settled(const QString& path);

private:
    JournalLoader() = default;

    struct Waiter {
        QObject* relay = nullptr;  // lives in the receiver's thread until the hand-back has run
        std::shared_ptr<std::function<void(const JournalLoad&)>> deliver;
    };
    struct Queue {
        QString path;
        TradeStore::Clock clock;      // of the latest request
        bool running = false;         // a pool thread works the queue
        bool asked = false;           // a read with nobody waiting is asked for
        bool ahead = false;           // a read into the cache alone is asked for
        std::vector<Waiter> waiting;  // for the next answer
    };

    void enqueue(const TradeStore& store, std::optional<Waiter> waiter);
    // Starts a pool thread on the queue of `key` unless one works it; the caller holds mutex_.
    void run_if_idle(Queue& queue, const QString& key);
    // Works the queue of `key` on a pool thread until it is empty.
    void run(const QString& key);
    // Hands `load` to each waiter on its receiver's thread.
    static void deliver(std::vector<Waiter>& batch, const std::shared_ptr<const JournalLoad>& load);

    mutable std::mutex mutex_;
    std::map<QString, Queue> queues_;
};

}  // namespace kestrava
