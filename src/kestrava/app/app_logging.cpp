/*
 * Hands out the application's loggers and gives an exception nobody caught a last report before
 * the process ends. get_logger runs the shared set-up before the one here, which attaches its own
 * sinks only to a root that has none. The terminate hook passes the exception to each installed
 * logger and then to standard error.
 */
#include "kestrava/app/app_logging.h"

#include "base/exception_text.h"
#include "shared/log_root.h"
#include "shared/log_sinks.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"

#include <QDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kestrava {
namespace {

// Guards the set-up and the hook state. It is not recursive, so a function holding it must not
// call get_logger or configure_logging.
std::mutex g_mutex;
// Atomic so that get_logger can test it without the lock; configure_logging tests it again under
// the lock, so two racing callers set up once.
std::atomic<bool> g_configured{false};
std::vector<std::shared_ptr<spdlog::logger>> g_hook_loggers;
std::terminate_handler g_previous_terminate = nullptr;
bool g_hook_installed = false;

void log_through_hooks(const std::exception_ptr& error)
{
    std::vector<std::shared_ptr<spdlog::logger>> loggers;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied under the lock and used after its release, so a slow sink, or one that comes back
        // to this module, does not block on the mutex.
        loggers = g_hook_loggers;
    }
    for (const auto& logger : loggers) {
        // The handler sits inside the loop, so one failing logger does not keep the others from
        // their turn.
        try {
            shared::log_exception(logger, "Unhandled exception", error);
            logger->flush();
        } catch (...) {
            // Logging must not stop the report, which still goes to standard error after this.
            std::fputs("Kestrava could not log an unhandled exception; its report follows.\n", stderr);
        }
    }
}

void write_report_to_stderr(const std::exception_ptr& error)
{
    const std::string text = base::exception_trace_text(error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

[[noreturn]] void terminate_hook()
{
    const std::exception_ptr error = std::current_exception();
    // std::terminate also runs without an exception, for example when a joinable std::thread is
    // destroyed. That case goes to the earlier handler, with abort behind it should it return.
    if (!error) {
        if (g_previous_terminate != nullptr) {
            g_previous_terminate();
        }
        std::abort();
    }
    report_unhandled_exception(error);
    // _Exit skips static destructors and atexit handlers, which is why the report flushes the
    // loggers and standard error itself.
    std::_Exit(1);
}

}  // namespace

void configure_logging()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_configured.load()) {
        return;
    }
    const QString folder = shared::join_path(app_paths().data_dir(QStringLiteral(__FILE__)), QStringLiteral("logs"));
    QDir().mkpath(folder);
    const QString path = shared::join_path(folder, QString::fromLatin1(APP_SETUP_LOG_FILE_NAME));

    // Redacted like the shared log: no file of ours holds a secret in the clear.
    const shared::LogLineFormat format{true, true};
    // Both sinks are made before the root is checked, so the log file is opened even when they are
    // then dropped because other sinks are attached.
    std::vector<spdlog::sink_ptr> made;
    made.push_back(std::make_shared<shared::StderrLogSink>(format));
    try {
        made.push_back(std::make_shared<shared::FileLogSink>(path, format));
    } catch (const std::exception& e) {
        // Without the file the standard-error sink remains.
        std::fprintf(stderr, "Kestrava log file %s could not be opened: %s\n", path.toStdString().c_str(), e.what());
    }
    if (shared::log_root::sinks().empty()) {
        for (auto& sink : made) {
            sink->set_level(spdlog::level::trace);
            shared::log_root::add_sink(sink);
        }
        shared::log_root::set_level(spdlog::level::info);
    }
    g_configured = true;
}

std::shared_ptr<spdlog::logger> get_logger(const std::string& name)
{
    auto logger = shared::get_logger(name);  // the shared set-up first
    if (!g_configured.load()) {
        configure_logging();
    }
    return logger;
}

void install_unhandled_exception_log(std::shared_ptr<spdlog::logger> logger)
{
    // Fetched before the lock is taken, because get_logger may enter configure_logging, which
    // locks the same mutex.
    if (!logger) {
        logger = get_logger("kestrava");
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook_loggers.insert(g_hook_loggers.begin(), std::move(logger));
    // Registering twice would store terminate_hook as its own predecessor, and a terminate without
    // an exception would then call itself without end.
    if (!g_hook_installed) {
        g_previous_terminate = std::set_terminate(terminate_hook);
        g_hook_installed = true;
    }
}

void report_unhandled_exception(std::exception_ptr error)
{
    log_through_hooks(error);
    write_report_to_stderr(error);
}

namespace detail {

void reset_app_logging_for_tests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The terminate handler, its installed flag and the attached sinks stay, so a later install
    // adds a logger without registering the hook again.
    g_configured = false;
    g_hook_loggers.clear();
}

}  // namespace detail

}  // namespace kestrava
