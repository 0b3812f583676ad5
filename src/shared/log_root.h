#pragma once
// The process's root of logging: one threshold and one ordered list of sinks that every named
// logger of the program shares. Named loggers carry no sinks of their own; their threshold always
// equals the root's. Used by the two logging set-ups (shared/app_logging.h,
// kestrava/app/app_logging.h); other code asks those for loggers.
#include <QString>
#include <memory>
#include <optional>
#include <spdlog/logger.h>
#include <string>
#include <vector>

namespace shared::log_root {

// The logger of that name (the same object for the same name), writing to the root's sinks.
std::shared_ptr<spdlog::logger> logger(const std::string& name);

void set_level(spdlog::level::level_enum level);
spdlog::level::level_enum level();

void add_sink(spdlog::sink_ptr sink);
std::vector<spdlog::sink_ptr> sinks();

// Tests only: removes every sink and sets the threshold back to INFO.
void reset_for_tests();

}  // namespace shared::log_root

namespace shared {

// Level names the level setting accepts: CRITICAL, FATAL, ERROR, WARNING, WARN, INFO, DEBUG,
// NOTSET (case-insensitive, trimmed). Anything else, numbers included, gives std::nullopt.
std::optional<spdlog::level::level_enum> level_from_name(const QString& name);

}  // namespace shared
