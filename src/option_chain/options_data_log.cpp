/*
 * Sets up one log on first use and hands out named loggers that share its sink. Both public entry
 * points lock the same LogState and run setup_locked, so whichever comes first fixes the path and
 * the level. Set-up steps down when something fails: from the data folder to the temp folder for
 * the path, and from the file to standard error for the sink. The first trouble on the way prints
 * the one bootstrap warning.
 */
#include "option_chain/options_data_log.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "shared/app_paths.h"
#include "shared/log_root.h"
#include "shared/log_sinks.h"

namespace option_chain {

namespace {

// The mutex guards all the other fields. The base logger is held twice, in base and in named under
// the default name.
struct LogState {
    std::mutex mutex;
    bool initialized = false;
    QString path;
    bool bootstrap_warned = false;
    std::shared_ptr<spdlog::logger> base;
    std::map<std::string, std::shared_ptr<spdlog::logger>> named;
};

LogState& state()
{
    static LogState s;
    return s;
}

QString relative_log_path()
{
    return QStringLiteral("logs/options_data.log");
}

// Caller holds the mutex.
void emit_bootstrap_warning(LogState& s, const std::string& message, const std::string& error = {})
{
    // One failure often causes the next, such as a folder that cannot be made and then a file that
    // cannot be opened, so only the first is printed. It goes straight to stderr because the log
    // is not ready yet.
    if (s.bootstrap_warned) {
        return;
    }
    s.bootstrap_warned = true;
    std::string line = "[options_data_log] " + message;
    if (!error.empty()) {
        line += " (" + error + ")";
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

QString resolve_log_path(LogState& s)
{
    try {
        const QString path = shared::shared_paths().data_path(relative_log_path(), QStringLiteral(__FILE__));
        std::error_code ec;
        const std::filesystem::path folder(QFile::encodeName(QFileInfo(path).path()).toStdString());
        std::filesystem::create_directories(folder, ec);
        // A folder error is only reported; the path is still returned and opening the file
        // decides. Only an exception leads to the temp path.
        if (ec) {
            emit_bootstrap_warning(s, "Failed to create log directory", ec.message() + ": '" + folder.string() + "'");
        }
        return path;
    } catch (const std::exception& e) {
        emit_bootstrap_warning(s, "Falling back to temp options_data.log", e.what());
    }
    return shared::shared_paths().temp_data_path(relative_log_path());
}

// Caller holds the mutex.
QString setup_locked(LogState& s, std::optional<spdlog::level::level_enum> level)
{
    if (s.initialized && !s.path.isEmpty()) {
        return s.path;
    }
    s.path = resolve_log_path(s);
    // A level from the caller wins over the environment variable, which wins over INFO.
    const auto effective = level.value_or(options_data_env_level(spdlog::level::info));
    if (!s.base) {
        s.base = std::make_shared<spdlog::logger>(OPTIONS_DATA_LOGGER_NAME);
        // Registered under its own name so that asking for the default logger returns the base and
        // not a second logger.
        s.named[OPTIONS_DATA_LOGGER_NAME] = s.base;
    }
    // NOTSET: the logger follows the program's root threshold while the sink passes everything.
    s.base->set_level(effective == spdlog::level::trace ? shared::log_root::level() : effective);

    const shared::LogLineFormat format{false, true};
    try {
        // The sink joins the logger only once it is fully built, so a constructor that throws
        // leaves the base unchanged for the fallback.
        auto sink = std::make_shared<shared::FileLogSink>(s.path, format, OPTIONS_DATA_LOG_MAX_BYTES,
                                                          OPTIONS_DATA_LOG_BACKUP_COUNT);
        sink->set_level(effective);
        s.base->sinks().push_back(sink);
    } catch (const std::exception& e) {
        emit_bootstrap_warning(s, "File logging init failed; using stderr fallback", e.what());
        try {
            auto fallback = std::make_shared<shared::StderrLogSink>(format);
            fallback->set_level(effective);
            s.base->sinks().push_back(fallback);
        } catch (...) {
            // No sink at all: the records of this log are lost; say so once on standard error.
            const std::string line =
                "[options_data_log] Standard error fallback failed too; options data log disabled\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }
    // Set even when the file could not be opened, so a failed set-up is not tried again at each
    // request for a logger.
    s.initialized = true;
    return s.path;
}

}  // namespace

spdlog::level::level_enum options_data_env_level(spdlog::level::level_enum fallback)
{
    // Trimming makes a value of only spaces count as unset.
    const QString value = qEnvironmentVariable(OPTIONS_DATA_LOG_LEVEL_ENV).trimmed();
    if (value.isEmpty()) {
        return fallback;
    }
    return shared::level_from_name(value).value_or(fallback);
}

QString setup_options_data_logging(std::optional<spdlog::level::level_enum> level)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return setup_locked(s, level);
}

std::shared_ptr<spdlog::logger> options_data_logger(const std::string& name)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Must come before the sinks are copied below, or a logger requested first would be created
    // with none. Setting up here passes no level, so a later setup_options_data_logging call
    // cannot change it.
    setup_locked(s, std::nullopt);
    const std::string key = name.empty() ? std::string(OPTIONS_DATA_LOGGER_NAME) : name;
    // The first request for a name inserts an empty entry, filled through this reference. If
    // creating the logger throws, the entry stays empty and the next request tries again.
    auto& logger = s.named[key];
    if (!logger) {
        // The level is copied once: a later change of the base does not reach this logger.
        logger = std::make_shared<spdlog::logger>(key, s.base->sinks().begin(), s.base->sinks().end());
        logger->set_level(s.base->level());
    }
    return logger;
}

namespace detail {

void reset_options_data_logging_for_tests()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initialized = false;
    s.path.clear();
    s.bootstrap_warned = false;
    // Callers may still hold these loggers, so their sinks are removed before the map is cleared;
    // otherwise old loggers would keep the previous file in use and go on writing to it. The base
    // is in the map too and is emptied with them.
    for (auto& [name, logger] : s.named) {
        logger->sinks().clear();
    }
    s.named.clear();
    s.base.reset();
}

}  // namespace detail

}  // namespace option_chain
