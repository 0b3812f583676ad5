/*
 * Keeps one process-wide root that holds a distributing sink, a threshold and a map of named
 * loggers. Every logger made here writes to that one distributing sink, so a sink added later also
 * reaches loggers handed out before. The threshold is copied into each logger, so set_level has to
 * visit them all.
 */
#include "shared/log_root.h"

#include <map>
#include <mutex>
#include <spdlog/sinks/dist_sink.h>

namespace shared::log_root {
namespace {

// The mutex guards level and loggers. The sinks pointer is never replaced, because the loggers
// hold the same object; only the list inside it changes.
struct Root {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    spdlog::level::level_enum level = spdlog::level::info;
    std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

Root& root()
{
    static Root* instance = [] {
        auto* r = new Root();  // lives until process end so that late loggers still work
        // Lets every level through, which leaves filtering to the loggers' threshold and to the
        // individual sinks.
        r->sinks->set_level(spdlog::level::trace);
        return r;
    }();
    return *instance;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(const std::string& name)
{
    Root& r = root();
    // Held from lookup to insertion, so two threads asking for a new name get the same object and
    // no set_level call can slip in between and miss it.
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.loggers.find(name);
    if (it != r.loggers.end()) {
        return it->second;
    }
    // Built directly and not registered with spdlog, so spdlog::get and spdlog's global level do
    // not reach it.
    auto created = std::make_shared<spdlog::logger>(name, r.sinks);
    created->set_level(r.level);
    r.loggers.emplace(name, created);
    return created;
}

void set_level(spdlog::level::level_enum level)
{
    Root& r = root();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.level = level;
    for (auto& entry : r.loggers) {
        entry.second->set_level(level);
    }
}

spdlog::level::level_enum level()
{
    Root& r = root();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.level;
}

void add_sink(spdlog::sink_ptr sink)
{
    root().sinks->add_sink(std::move(sink));
}

std::vector<spdlog::sink_ptr> sinks()
{
    return root().sinks->sinks();
}

void reset_for_tests()
{
    // No lock is taken here: set_level takes the root's mutex itself, and locking it twice in one
    // thread would deadlock. Existing loggers stay in the map and remain usable.
    root().sinks->set_sinks({});
    set_level(spdlog::level::info);
}

}  // namespace shared::log_root

namespace shared {

std::optional<spdlog::level::level_enum> level_from_name(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    if (key == QLatin1String("CRITICAL") || key == QLatin1String("FATAL")) {
        return spdlog::level::critical;
    }
    if (key == QLatin1String("ERROR")) {
        return spdlog::level::err;
    }
    if (key == QLatin1String("WARNING") || key == QLatin1String("WARN")) {
        return spdlog::level::warn;
    }
    if (key == QLatin1String("INFO")) {
        return spdlog::level::info;
    }
    if (key == QLatin1String("DEBUG")) {
        return spdlog::level::debug;
    }
    if (key == QLatin1String("NOTSET")) {
        // The lowest threshold, so nothing is filtered out.
        return spdlog::level::trace;
    }
    return std::nullopt;
}

}  // namespace shared
