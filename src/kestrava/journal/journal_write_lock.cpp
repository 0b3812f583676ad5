#include "kestrava/journal/journal_write_lock.h"

#include "kestrava/app/app_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrava {
namespace {

constexpr std::chrono::milliseconds DEFAULT_WAIT{5000};
// How often a waiting writer looks again: soon at first, as most writes take milliseconds.
constexpr std::chrono::milliseconds FIRST_RETRY{1};
constexpr std::chrono::milliseconds LAST_RETRY{8};

std::atomic<std::chrono::milliseconds::rep> g_wait_ms{DEFAULT_WAIT.count()};

std::mutex& registry_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// One lock per data file, kept for the process's life (a process writes a few files).
std::timed_mutex& lock_for(const QString& path)
{
    static std::map<QString, std::unique_ptr<std::timed_mutex>> locks;
    const std::lock_guard<std::mutex> guard(registry_mutex());
    std::unique_ptr<std::timed_mutex>& lock = locks[QFileInfo(path).absoluteFilePath()];
    if (!lock) {
        lock = std::make_unique<std::timed_mutex>();
    }
    return *lock;
}

JournalWriteLock::TakenHook& taken_hook()
{
    static JournalWriteLock::TakenHook hook;
    return hook;
}

std::chrono::steady_clock::time_point steady_deadline(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();  // -1: forever
    const auto now = std::chrono::steady_clock::now();
    return left < 0 ? now + std::chrono::hours(24 * 365) : now + std::chrono::milliseconds(left);
}

// Asks `attempt` again, a little less often each time, until it answers true or the deadline
// passes (false).
template <class Attempt>
bool retry_until(const QDeadlineTimer& deadline, Attempt attempt)
{
    std::chrono::milliseconds pause = FIRST_RETRY;
    for (;;) {
        if (attempt()) {
            return true;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            return false;
        }
        std::this_thread::sleep_for(left < 0 ? pause : std::min(pause, std::chrono::milliseconds(left)));
        pause = std::min(pause * 2, LAST_RETRY);
    }
}

QString system_reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lock file opened for locking: made owner-only when missing, never through a link standing
// at its name, and refused unless it is a regular file.
int open_lock_file(const QString& lock_path)
{
    const QByteArray name = QFile::encodeName(lock_path);
    const auto open_file = [&name] {
        int fd = -1;
        do {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        } while (fd < 0 && errno == EINTR);
        return fd;
    };
    int fd = open_file();
    // The first write into a folder that is not there yet makes it, as the write would.
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(lock_path).absolutePath())) {
        fd = open_file();
    }
    if (fd < 0) {
        throw WriteLockError(WriteLockError::Cause::Unusable,
                             QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(lock_path), system_reason(errno)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw WriteLockError(WriteLockError::Cause::Unusable,
                             QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(lock_path)));
    }
    return fd;
}

// Whether `fd` is still the file at `lock_path`: a reset may have removed it meanwhile.
bool still_at_name(int fd, const QString& lock_path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(lock_path).constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// The turn: a lock on the lock file's first byte, held by the writer that waits for the lock
// itself (the flock). A writer that has just let go of the lock waits for the turn first, so a
// writer that was waiting gets the lock before it. Record locks of the open file, like flock, go
// with the file's last descriptor, and are apart from flock: a holder from outside (flock(1))
// holds the lock itself. A file system without them has no turns.
bool set_turn(int fd, short type)
{
    struct flock turn {};
    turn.l_type = type;
    turn.l_whence = SEEK_SET;
    turn.l_start = 0;
    turn.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &turn) == 0) {
        return true;
    }
    return errno != EAGAIN && errno != EACCES && errno != EINTR;
}

// Takes the flock when it is free: true once taken, or with `failure` set when the file cannot be
// locked at all.
bool try_flock(int fd, int& failure)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    failure = errno == EWOULDBLOCK || errno == EINTR ? 0 : errno;
    return failure != 0;
}

// The lock file, locked; -1 when the deadline passed first.
int take_file_lock(const QString& lock_path, const QDeadlineTimer& deadline)
{
    for (;;) {
        const int fd = open_lock_file(lock_path);
        int failure = 0;
        const bool turn = retry_until(deadline, [fd] { return set_turn(fd, F_WRLCK); });
        const bool locked = turn && retry_until(deadline, [fd, &failure] { return try_flock(fd, failure); });
        if (failure != 0) {
            ::close(fd);
            throw WriteLockError(
                WriteLockError::Cause::Unusable,
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(lock_path), system_reason(failure)));
        }
        if (!locked) {
            ::close(fd);
            return -1;
        }
        set_turn(fd, F_UNLCK);
        if (still_at_name(fd, lock_path)) {
            return fd;
        }
        // The file was removed (or replaced) while this writer waited on it: a writer that
        // takes the new one would hold the lock beside this one.
        ::close(fd);
    }
}

}  // namespace

WriteLockError::WriteLockError(Cause cause, const QString& detail)
    : std::runtime_error(detail.toStdString()), cause_(cause), detail_(detail)
{}

QString WriteLockError::message_about(const QString& file) const
{
    switch (cause_) {
    case Cause::OtherCopy:
        return QStringLiteral("%1 is being saved by another copy of %2. Nothing was changed; please try again in a "
                              "moment.")
            .arg(file, QString::fromLatin1(APP_DISPLAY_NAME));
    case Cause::EarlierWrite:
        return QStringLiteral("%1 is still being saved by an earlier save. Nothing was changed; please try again in "
                              "a moment.")
            .arg(file);
    case Cause::Unusable:
        break;
    }
    return QStringLiteral("%1 could not be locked for saving (%2). Nothing was changed.").arg(file, detail_);
}

QString write_lock_file_path(const QString& data_path)
{
    return QFileInfo(data_path).absoluteFilePath() + QStringLiteral(".lock");
}

JournalWriteLock::JournalWriteLock(const QString& path)
    : JournalWriteLock(path, QDeadlineTimer(std::chrono::milliseconds(g_wait_ms.load())))
{}

JournalWriteLock::JournalWriteLock(const QString& path, const QDeadlineTimer& deadline)
    : lock_path_(write_lock_file_path(path)), lock_(lock_for(path), std::defer_lock)
{
    if (!lock_.try_lock_until(steady_deadline(deadline))) {
        throw WriteLockError(WriteLockError::Cause::EarlierWrite, QStringLiteral("an earlier save is still running"));
    }
    fd_ = take_file_lock(lock_path_, deadline);
    if (fd_ < 0) {
        throw WriteLockError(WriteLockError::Cause::OtherCopy, QStringLiteral("another copy holds the lock"));
    }
    TakenHook hook;
    {
        const std::lock_guard<std::mutex> guard(registry_mutex());
        hook = taken_hook();
    }
    if (hook) {
        hook(path);
    }
}

JournalWriteLock::~JournalWriteLock()
{
    if (fd_ >= 0) {
        ::close(fd_);  // lets go of the flock
    }
}

void JournalWriteLock::remove_lock_file()
{
    if (fd_ >= 0 && still_at_name(fd_, lock_path_)) {
        ::unlink(QFile::encodeName(lock_path_).constData());
    }
}

void JournalWriteLock::set_taken_hook(TakenHook hook)
{
    const std::lock_guard<std::mutex> guard(registry_mutex());
    taken_hook() = std::move(hook);
}

void JournalWriteLock::set_wait(std::chrono::milliseconds wait)
{
    g_wait_ms = wait.count();
}

std::chrono::milliseconds JournalWriteLock::wait()
{
    return std::chrono::milliseconds(g_wait_ms.load());
}

}  // namespace kestrava
