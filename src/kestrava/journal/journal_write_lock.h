#pragma once
// One writer at a time for each journal file of the process (the "What IF?" scenario file's store
// takes it too). Every write of the store holds this lock while it reads the file as it is now,
// merges its change into it and writes it, so that no write is built from a list read before
// another write ended. It is held only for that: never
// while settlement waits on the quote service, so a save waits at most for one write.
#include <QString>

#include <functional>
#include <mutex>

namespace kestrava {

class JournalWriteLock {
public:
    explicit JournalWriteLock(const QString& path);
    JournalWriteLock(const JournalWriteLock&) = delete;
    JournalWriteLock& operator=(const JournalWriteLock&) = delete;

    // Tests: called on the writer's thread each time a writer has taken the lock of a file (with
    // its path), before the writer reads it; a test that waits there holds a write in progress.
    using TakenHook = std::function<void(const QString& path)>;
    static void set_taken_hook(TakenHook hook);

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace kestrava
