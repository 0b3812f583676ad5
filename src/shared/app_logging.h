#pragma once
// The program's log. Every logger writes to <data>/logs/vantrel_app.log, which rotates at
// 2,000,000 bytes keeping vantrel_app.log.1 (newest) to .5 (oldest) and is redacted of secrets.
// Level: VANTRELAPP_LOG_LEVEL (a level name), INFO by default. Problems during the set-up give
// one "[app_log] ..." line on standard error and the log falls back to the temporary folder or
// to standard error.
//
// Usage:  static const auto log = shared::get_logger("common.underlying_ma_chart");
//         log->info("Loaded {} rows", n);
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <spdlog/logger.h>
#include <string>
#include <string_view>

namespace shared {

inline constexpr char LOG_LEVEL_ENV[] = "VANTRELAPP_LOG_LEVEL";
inline constexpr char APP_LOG_FILE_NAME[] = "vantrel_app.log";
inline constexpr std::int64_t APP_LOG_MAX_BYTES = 2'000'000;
inline constexpr int APP_LOG_BACKUP_COUNT = 5;

// Sets up the shared log once and returns its path; later calls return the same path and ignore
// `level`.
QString setup_logging(std::optional<spdlog::level::level_enum> level = std::nullopt);

// The named logger, after setup_logging().
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

// VANTRELAPP_LOG_LEVEL as a level, or `fallback` when unset, empty or not a level name.
spdlog::level::level_enum env_level(spdlog::level::level_enum fallback);

// Logs `message` at error level followed by a line feed and the exception's report.
void log_exception(const std::shared_ptr<spdlog::logger>& logger, std::string_view message,
                   std::exception_ptr error = std::current_exception());

// Reopens every log file, re-creating its folder: used after the data folder was emptied.
void reopen_log_files();

namespace detail {
// Tests only: forget the set-up so that the next call runs it again in the current environment.
void reset_logging_for_tests();
}  // namespace detail

}  // namespace shared
