#pragma once
// Holds a data file's write lock from outside the stores, as `flock <file>.lock` would (another
// copy of the program, or a user's script): every store write of that file waits for it. And a
// shorter wait for it, for a test's scope.
// Include as "support/outside_lock.h".
#include "kestrava/journal/journal_write_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace test_support {

class OutsideLock {
public:
    explicit OutsideLock(const QString& data_path)
    {
        QDir().mkpath(QFileInfo(data_path).absolutePath());
        fd_ = ::open(QFile::encodeName(kestrava::write_lock_file_path(data_path)).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OutsideLock() { release(); }
    OutsideLock(const OutsideLock&) = delete;
    OutsideLock& operator=(const OutsideLock&) = delete;

    bool locked() const { return locked_; }
    void release()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        locked_ = false;
    }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// The stores' wait for the lock shortened for a test's scope (the program's is 5 s).
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds wait = std::chrono::milliseconds(300))
    {
        kestrava::JournalWriteLock::set_wait(wait);
    }
    ~ShortLockWait() { kestrava::JournalWriteLock::set_wait(std::chrono::milliseconds(5000)); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

}  // namespace test_support
