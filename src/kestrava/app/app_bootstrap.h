#pragma once
// The parts of start-up that run before the user interface: the exchange of the data-folder
// settings between the application's and the shared modules' environment variables, and the
// start-up failure report (bootstrap_error.log, an error box where the platform has one,
// standard error otherwise).
#include <QString>
#include <exception>
#include <functional>

namespace kestrava {

inline constexpr char BOOTSTRAP_ERROR_LOG_NAME[] = "bootstrap_error.log";
inline constexpr char STARTUP_ERROR_TITLE[] = "Kestrava Startup Error";

// Copies the shared modules' data-folder and portable values into the application's variables
// where those are blank, resolves and creates the data folder, and sets the shared variables to
// it where they are absent. Returns the data folder.
QString bootstrap_runtime_paths(const QString& module_file = {});

// The start's data-folder step: bootstrap_runtime_paths, then the shared log inside the settled
// folder (before anything logs), the settings file and then the journal file (created empty on
// the first run). Returns the journal file's location.
QString prepare_app_data(const QString& module_file = {});

// <KESTRAVA_DATA_DIR or the per-user data folder>/logs/bootstrap_error.log.
QString bootstrap_log_path();

// "Kestrava failed during startup." with the failure's type and text and the log's path.
QString startup_failure_message(const std::exception_ptr& error, const QString& log_path);

// Appends the failure block to the failure log and shows the message; never throws.
void report_bootstrap_failure(const std::exception_ptr& error);

// Runs one start-up step that the failure report covers: 0 when it succeeded, 1 after
// reporting its failure.
int run_covered_startup_step(const std::function<void()>& step);

}  // namespace kestrava
