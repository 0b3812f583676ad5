/*
 * Settles the data folder before the rest of the start and reports a start that fails. Environment
 * variables are the shared state: values are first copied in from the shared modules' names, the
 * folder is resolved, and the result is written back where a variable is absent. A step run
 * through run_covered_startup_step has its exception turned into a log entry, a message and a
 * return code.
 */
#include "kestrava/app/app_bootstrap.h"

#include "shared/app_logging.h"
#include "shared/app_paths.h"
#include "base/exception_text.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/journal/trade_store.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace kestrava {
namespace {

bool is_blank(const char* name)
{
    return qEnvironmentVariable(name).trimmed().isEmpty();
}

// Tests presence, not content, unlike is_blank: a variable set to an empty text counts as present
// and is left alone.
void set_when_absent(const char* name, const QString& value)
{
    if (!qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
}

}  // namespace

QString bootstrap_runtime_paths(const QString& module_file)
{
    // These copies must precede data_dir below, whose AppPaths object is built on the
    // application's variable names. A non-blank value already there wins.
    const QString shared_root = qEnvironmentVariable(shared::APP_DATA_DIR_ENV).trimmed();
    if (!shared_root.isEmpty() && is_blank(APP_DATA_DIR_ENV)) {
        qputenv(APP_DATA_DIR_ENV, QFile::encodeName(shared_root));
    }
    const QString shared_portable = qEnvironmentVariable(shared::PORTABLE_DATA_ENV).trimmed();
    if (!shared_portable.isEmpty() && is_blank(PORTABLE_DATA_ENV)) {
        qputenv(PORTABLE_DATA_ENV, shared_portable.toUtf8());
    }

    const QString root = app_paths().data_dir(module_file);
    set_when_absent(APP_DATA_DIR_ENV, root);
    set_when_absent(shared::APP_DATA_DIR_ENV, root);
    // Read afresh, since the copy above may just have filled it.
    const QString portable = qEnvironmentVariable(PORTABLE_DATA_ENV).trimmed();
    if (!portable.isEmpty()) {
        set_when_absent(shared::PORTABLE_DATA_ENV, portable);
    }
    return root;
}

QString prepare_app_data(const QString& module_file)
{
    // Nothing is caught here, so an exception from one step reaches the caller and leaves the
    // later steps undone.
    bootstrap_runtime_paths(module_file);
    shared::setup_logging();
    ensure_ui_settings_exists();  // the settings file before the journal file
    const TradeStore journal;     // creates the empty journal on the first run
    return journal.path();
}

QString bootstrap_log_path()
{
    QString base;
    try {
        const QString configured = qEnvironmentVariable(APP_DATA_DIR_ENV).trimmed();
        // Without the variable: the per-user data folder of this platform (on Windows the
        // LOCALAPPDATA rule). The portable switch is not consulted.
        base =
            configured.isEmpty() ? shared::default_user_data_root(app_paths().set()) : shared::expand_user(configured);
    } catch (...) {
        // Failing to work out the folder must not lose the report, so a temporary location takes
        // its place.
        return app_paths().temp_data_path(QStringLiteral("logs/") + QString::fromLatin1(BOOTSTRAP_ERROR_LOG_NAME));
    }
    return shared::join_path(shared::join_path(base, QStringLiteral("logs")),
                             QString::fromLatin1(BOOTSTRAP_ERROR_LOG_NAME));
}

QString startup_failure_message(const std::exception_ptr& error, const QString& log_path)
{
    const QString failure = QString::fromStdString(base::exception_type_name(error)) + QStringLiteral(": ") +
                            QString::fromStdString(base::exception_message(error));
    return QStringLiteral("Kestrava failed during startup.\n\n") + failure +
           QStringLiteral("\n\nDetails were written to:\n") + log_path;
}

// Of the two nested handlers, the inner one keeps an exception during the log write from
// suppressing the message; the outer one keeps exceptions from leaving this function and falls
// back to a fixed text that needs neither path nor error details.
void report_bootstrap_failure(const std::exception_ptr& error)
{
    try {
        std::string report = base::exception_trace_text(error);
        const QString log_path = bootstrap_log_path();
        try {
            QDir().mkpath(QFileInfo(log_path).absolutePath());
            QFile file(log_path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                // Ends the block with a line break, so that the next appended report starts on a
                // line of its own.
                if (report.empty() || report.back() != '\n') {
                    report.push_back('\n');
                }
                file.write("\n=== bootstrap failure ===\n");
                file.write(report.data(), static_cast<qint64>(report.size()));
            }
        } catch (...) {
            // The message still names the log.
            std::fputs("Kestrava could not append the failure to its bootstrap log.\n", stderr);
        }
        const QString message = startup_failure_message(error, log_path);
        // When this returns false, the same text goes to standard error as UTF-8.
        if (!platform::show_error_message_box(QString::fromLatin1(STARTUP_ERROR_TITLE), message)) {
            const QByteArray bytes = message.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        }
    } catch (...) {
        std::fputs("Kestrava failed during startup.\n", stderr);
    }
}

int run_covered_startup_step(const std::function<void()>& step)
{
    try {
        // An empty `step` throws std::bad_function_call here and is reported like a failure of the
        // step itself.
        step();
        return 0;
    } catch (...) {
        report_bootstrap_failure(std::current_exception());
        return 1;
    }
}

}  // namespace kestrava
