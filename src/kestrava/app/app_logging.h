#pragma once
// Named loggers of the application package. Every record goes to the shared rotating log
// <data>/logs/vantrel_app.log (see shared/app_logging.h), redacted of secrets.
//
// Usage:  static const auto log = kestrava::get_logger("kestrava.trade_store");
//         log->error("Failed loading Kestrava journal: path={}", path.toStdString());
//         kestrava::log_exception(log, "Failed ...");   // inside a catch block
#include "shared/app_logging.h"

#include <exception>
#include <memory>
#include <spdlog/logger.h>
#include <string>

namespace kestrava {

inline constexpr char APP_SETUP_LOG_FILE_NAME[] = "kestrava.log";

// The named logger. Sets up the shared log first, then the application's own set-up (which
// adds nothing once the shared log exists).
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

// The application's one-time set-up: makes sure <data>/logs/kestrava.log exists and, only when
// no sink is attached yet, sends records to standard error and that file at INFO.
void configure_logging();

// Makes unhandled exceptions log "Unhandled exception" with their report through `logger`
// (default: the logger "kestrava") before the process ends with exit code 1. Every call adds
// one more logger in front of the earlier ones.
void install_unhandled_exception_log(std::shared_ptr<spdlog::logger> logger = nullptr);

// What the hook does, for a failure caught at the outermost level: logs it through every
// installed hook logger and writes its report to standard error. The caller then exits with 1.
void report_unhandled_exception(std::exception_ptr error);

using shared::log_exception;

namespace detail {
// Tests only: forget the application set-up and the installed hook loggers.
void reset_app_logging_for_tests();
}  // namespace detail

}  // namespace kestrava
