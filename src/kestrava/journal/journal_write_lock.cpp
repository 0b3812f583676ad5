#include "kestrava/journal/journal_write_lock.h"

#include <QFileInfo>

#include <map>
#include <memory>

namespace kestrava {
namespace {

std::mutex& registry_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// One lock per journal file, kept for the process's life (a process writes a few files).
std::mutex& lock_for(const QString& path)
{
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    const std::lock_guard<std::mutex> guard(registry_mutex());
    std::unique_ptr<std::mutex>& lock = locks[QFileInfo(path).absoluteFilePath()];
    if (!lock) {
        lock = std::make_unique<std::mutex>();
    }
    return *lock;
}

JournalWriteLock::TakenHook& taken_hook()
{
    static JournalWriteLock::TakenHook hook;
    return hook;
}

}  // namespace

JournalWriteLock::JournalWriteLock(const QString& path) : lock_(lock_for(path))
{
    TakenHook hook;
    {
        const std::lock_guard<std::mutex> guard(registry_mutex());
        hook = taken_hook();
    }
    if (hook) {
        hook(path);
    }
}

void JournalWriteLock::set_taken_hook(TakenHook hook)
{
    const std::lock_guard<std::mutex> guard(registry_mutex());
    taken_hook() = std::move(hook);
}

}  // namespace kestrava
