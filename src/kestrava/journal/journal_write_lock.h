#pragma once
// One writer at a time for each data file the journal's store and the "What IF?" scenario store
// write, among the threads of this process and among processes: a second copy of the program on
// the same data folder waits as well. Every write holds the lock while it reads the file as it is
// now, merges its change into it and renames its new version over it, so that no write is built
// from a file read before another write ended. It is held only for that, never while settlement
// waits on the quote service, so a writer waits for a few writes at most.
//
// Between processes the lock is an exclusive flock() on "<data file>.lock" beside the data file,
// which the system lets go when its holder ends, however it ends: a copy killed while it holds
// the lock never blocks the others. The lock file is made by the first write and then stays, as
// removing it while another copy waits on it would let two writers in; a reset removes it while
// holding it (remove_lock_file), and a writer whose file was removed meanwhile takes the new one.
// Waiting writers take turns (a writer that has just let go waits behind one that was waiting),
// so a copy that saves again and again never keeps the other out.
//
// A writer that cannot have the lock within the wait (5 s: the GUI thread waits no longer)
// gets WriteLockError; each store turns it into its own error (StoreWriteLock).
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kestrava {

// The lock could not be had: another writer kept it past the wait, or the lock file cannot be
// used (made, opened, or it is no regular file).
class WriteLockError : public std::runtime_error {
public:
    enum class Cause {
        OtherCopy,     // another process holds it
        EarlierWrite,  // a write of this process holds it
        Unusable,      // the lock file cannot be used
    };
    WriteLockError(Cause cause, const QString& detail);
    Cause cause() const { return cause_; }
    // The reason for the user, about `file` ("The journal file /home/me/trade_journal.json").
    QString message_about(const QString& file) const;

private:
    Cause cause_;
    QString detail_;
};

// The lock file of the data file at `data_path`.
QString write_lock_file_path(const QString& data_path);

class JournalWriteLock {
public:
    // Waits for the lock of the data file at `path` for the wait (5 s) or until `deadline`;
    // throws WriteLockError when that passes first.
    explicit JournalWriteLock(const QString& path);
    JournalWriteLock(const QString& path, const QDeadlineTimer& deadline);
    ~JournalWriteLock();
    JournalWriteLock(const JournalWriteLock&) = delete;
    JournalWriteLock& operator=(const JournalWriteLock&) = delete;

    // Removes the lock file while this holds it (a reset of the data folder); the next writer
    // makes a new one.
    void remove_lock_file();

    // Tests: called on the writer's thread each time a writer has taken the lock of a file (with
    // its path), before the writer reads it; a test that waits there holds a write in progress.
    using TakenHook = std::function<void(const QString& path)>;
    static void set_taken_hook(TakenHook hook);
    // Tests: the wait of every lock taken from now on (the program's is 5 s).
    static void set_wait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds wait();

private:
    QString lock_path_;
    std::unique_lock<std::timed_mutex> lock_;
    int fd_ = -1;  // the lock file, open while the lock is held
};

// JournalWriteLock for a store whose writers fail with the store's own error: `Error`, made from
// the message about `file` (how the store names its file to the user).
template <class Error>
class StoreWriteLock {
public:
    StoreWriteLock(const QString& path, const QString& file)
    {
        try {
            lock_.emplace(path);
        } catch (const WriteLockError& error) {
            throw Error(error.message_about(file).toStdString());
        }
    }

private:
    std::optional<JournalWriteLock> lock_;
};

}  // namespace kestrava
