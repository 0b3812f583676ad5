/*
 * Sets up the shared log on first use and hands out named loggers from log_root. setup_logging()
 * picks the path, sets the level and adds a rotating file sink, or a standard error sink if the
 * file one cannot be made. It runs under a mutex and leaves a flag and the path behind, so later
 * calls return at once. get_logger() triggers it when needed, so callers need no set-up call of
 * their own.
 */
#include "shared/app_logging.h"

#include "shared/app_paths.h"
#include "base/exception_text.h"
#include "shared/log_root.h"
#include "shared/log_sinks.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace shared {
namespace {

// Guards the path, the warning flag and the set-up as a whole. It is not recursive, so code
// running inside setup_logging() must not call get_logger() before the initialized flag is set.
std::mutex g_setup_mutex;
// Atomic because get_logger() reads it without taking the mutex.
std::atomic<bool> g_logger_initialized{false};
QString g_log_path;
bool g_bootstrap_warned = false;

QString log_relative_path()
{
    return QStringLiteral("logs/") + QString::fromLatin1(APP_LOG_FILE_NAME);
}

// Writes straight to stderr because the log is not usable yet. Only the first problem of a set-up
// is printed; later ones are swallowed by the flag.
void emit_bootstrap_warning(const std::string& message, const std::string& error = {})
{
    if (g_bootstrap_warned) {
        return;
    }
    g_bootstrap_warned = true;
    std::string line = "[app_log] " + message;
    if (!error.empty()) {
        line += " (" + error + ")";
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A failure here only warns and does not throw, so the path is still used and opening the file
// sink decides whether file logging works.
void ensure_log_dir(const QString& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(QFile::encodeName(QFileInfo(path).path()).toStdString());
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        emit_bootstrap_warning("Failed to create log directory", ec.message() + ": '" + folder.string() + "'");
    }
}

QString resolve_log_path()
{
    try {
        const QString path = shared_paths().data_path(log_relative_path(), QStringLiteral(__FILE__));
        ensure_log_dir(path);
        return path;
    } catch (const std::exception& e) {
        emit_bootstrap_warning("Falling back to temp vantrel_app.log", e.what());
    }
    return shared_paths().temp_data_path(log_relative_path());
}

bool writes_to_stream(const spdlog::sink_ptr& sink)
{
    return dynamic_cast<FileLogSink*>(sink.get()) != nullptr || dynamic_cast<StderrLogSink*>(sink.get()) != nullptr;
}

}  // namespace

spdlog::level::level_enum env_level(spdlog::level::level_enum fallback)
{
    const QString value = qEnvironmentVariable(LOG_LEVEL_ENV).trimmed();
    if (value.isEmpty()) {
        return fallback;
    }
    return level_from_name(value).value_or(fallback);
}

QString setup_logging(std::optional<spdlog::level::level_enum> level)
{
    std::lock_guard<std::mutex> lock(g_setup_mutex);
    if (g_logger_initialized.load() && !g_log_path.isEmpty()) {
        return g_log_path;
    }
    g_log_path = resolve_log_path();
    // An explicit level wins, then the environment variable, then info.
    const auto effective = level.value_or(env_level(spdlog::level::info));
    log_root::set_level(effective);

    const QString absolute = QFileInfo(g_log_path).absoluteFilePath();
    for (const spdlog::sink_ptr& sink : log_root::sinks()) {
        auto* file = dynamic_cast<FileLogSink*>(sink.get());
        // A rotating sink on the same file may already be registered. A second one would write
        // every line twice and rotate the file under the first. Absolute paths are compared so
        // that different spellings of a relative path still match.
        if (file != nullptr && file->rotating() && QFileInfo(file->path()).absoluteFilePath() == absolute) {
            g_logger_initialized = true;
            return g_log_path;
        }
    }

    const LogLineFormat format{false, true};
    try {
        auto sink = std::make_shared<FileLogSink>(g_log_path, format, APP_LOG_MAX_BYTES, APP_LOG_BACKUP_COUNT);
        sink->set_level(effective);
        log_root::add_sink(sink);
    } catch (const std::exception& e) {
        emit_bootstrap_warning("File logging init failed; using stderr fallback", e.what());
        try {
            bool has_stream = false;
            for (const spdlog::sink_ptr& sink : log_root::sinks()) {
                has_stream = has_stream || writes_to_stream(sink);
            }
            // An existing file or standard error sink already gives the log somewhere to go, so
            // the fallback is added only when there is none.
            if (!has_stream) {
                auto fallback = std::make_shared<StderrLogSink>(format);
                fallback->set_level(effective);
                log_root::add_sink(fallback);
            }
        } catch (const std::exception& fallback_error) {
            // Logging itself is what failed: standard error is the only place left to say so.
            emit_bootstrap_warning("Standard error logging init failed; logging is off", fallback_error.what());
        }
    }
    // Set even when the file sink failed; otherwise each get_logger() call would try the whole
    // set-up again. The returned path therefore does not prove that the file is being written.
    g_logger_initialized = true;
    return g_log_path;
}

std::shared_ptr<spdlog::logger> get_logger(const std::string& name)
{
    // Two threads may both see false here; the mutex in setup_logging() lets one do the work and
    // the other return the finished path.
    if (!g_logger_initialized.load()) {
        setup_logging();
    }
    return log_root::logger(name);
}

void log_exception(const std::shared_ptr<spdlog::logger>& logger, std::string_view message, std::exception_ptr error)
{
    if (!logger) {
        return;
    }
    std::string text(message);
    if (error) {
        text += '\n';
        text += base::exception_trace_text(error);
    }
    // Passed as a single string, not as a format pattern, so braces in an exception's text are
    // logged as they are.
    logger->error(text);
}

void reopen_log_files()
{
    reopen_all_log_files();
}

namespace detail {

void reset_logging_for_tests()
{
    // Clears the flag, path and warning state under the set-up mutex, so a set-up in progress
    // cannot see them half reset.
    std::lock_guard<std::mutex> lock(g_setup_mutex);
    log_root::reset_for_tests();
    g_logger_initialized = false;
    g_log_path.clear();
    g_bootstrap_warned = false;
}

}  // namespace detail

}  // namespace shared
