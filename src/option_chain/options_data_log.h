#pragma once
// The option chain loader's own log: <data>/logs/options_data.log, rotated at 2,000,000 bytes with
// five backups, apart from the shared log (its records never reach the shared log, and other
// records never reach this file). Level: VANTRELAPP_OPTIONS_DATA_LOG_LEVEL, INFO by default.
// Set up once per process; a set-up problem gives one "[options_data_log] ..." line on standard
// error and the records go to standard error instead.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <spdlog/logger.h>
#include <string>

namespace option_chain {

inline constexpr char OPTIONS_DATA_LOG_LEVEL_ENV[] = "VANTRELAPP_OPTIONS_DATA_LOG_LEVEL";
inline constexpr char OPTIONS_DATA_LOGGER_NAME[] = "options_data";
inline constexpr std::int64_t OPTIONS_DATA_LOG_MAX_BYTES = 2'000'000;
inline constexpr int OPTIONS_DATA_LOG_BACKUP_COUNT = 5;

// Sets up the log on the first call and returns the file's path; later calls return the same
// path and ignore `level`.
QString setup_options_data_logging(std::optional<spdlog::level::level_enum> level = std::nullopt);

// The logger `name` ("options_data" when empty) writing to this log's sink, with the log's level
// as it is now. The same logger for the same name.
std::shared_ptr<spdlog::logger> options_data_logger(const std::string& name = OPTIONS_DATA_LOGGER_NAME);

// VANTRELAPP_OPTIONS_DATA_LOG_LEVEL as a level name; `fallback` when unset, empty or unknown.
// NOTSET gives spdlog::level::trace.
spdlog::level::level_enum options_data_env_level(spdlog::level::level_enum fallback);

namespace detail {
// Tests only: forget the set-up and every logger handed out.
void reset_options_data_logging_for_tests();
}  // namespace detail

}  // namespace option_chain
