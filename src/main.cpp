// Program entry: takes the process from its first instruction to the main window's event loop.
//
// Order: taskbar identity (the desktop entry's name on Linux, once the application exists); data
// folder and first-run files (the shared log is set up first, inside the settled data folder);
// TLS trust; the entry's logger and the unhandled-exception hook; Qt application, the logo read
// ahead, settings and style (covered by the report); launch gate, with the journal read ahead
// into the process's cache once it has painted; main window; event loop.
//
// Until the launch agreement is accepted nothing is asked of the network and no file changes
// beyond the start's own (the logs, the first run's settings and journal files, the launch gate's
// look for a staged update). Settlement of expired legs, which asks the quote service for prices
// and writes the journal, starts after Agree, with the main window's first read of the journal.
#include "shared/app_logging.h"
#include "base/exception_text.h"
#include "base/pool_task.h"
#include "net/web_ssl.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/app/app_bootstrap.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/journal/journal_loader.h"
#include "shared/app_style.h"
#include "shared/widgets/font_warmup.h"
#include "shared/widgets/window_screen_guard.h"
#include "kestrava/ui/kit/png_pixmap.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/shell/bench_moments.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/launch_agreement_dialog.h"
#include "kestrava/ui/shell/main_window.h"
#include "kestrava/ui/shell/program_logo.h"
#include "kestrava/ui/shell/window_forward.h"
#include "kestrava/app/ui_settings.h"
#include "platform/app_user_model.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

std::shared_ptr<spdlog::logger> g_log;

// Qt ends the process (abort, code 134) when no window-system plugin can start, for example with
// no display. While the application object is made, such a fatal message is a start-up failure:
// reported like the others, then the process ends with code 1.
QtMessageHandler g_previous_handler = nullptr;

void startup_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        kestrava::report_bootstrap_failure(std::make_exception_ptr(
            std::runtime_error("The window system could not be started: " + message.toStdString())));
        std::_Exit(1);
    }
    if (g_previous_handler) {
        g_previous_handler(type, context, message);
    }
}

// Reads the journal ahead into the process's cache on a pool thread once the first window has
// painted, or after a moment should no paint come: the read then runs while the user reads the
// launch gate, and its threads leave that window's first paint alone. It settles nothing and
// writes nothing, so a declined gate leaves the journal as it was. The main window's screens wait
// for it without blocking and take the trades from the cache.
class JournalReadAhead : public QObject {
public:
    JournalReadAhead(QWidget* first_window, QString path) : QObject(first_window), path_(std::move(path))
    {
        first_window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { start(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !started_) {
            // After this paint has reached the screen, not inside it.
            QTimer::singleShot(0, this, [this] { start(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void start()
    {
        if (std::exchange(started_, true)) {
            return;
        }
        try {
            kestrava::JournalLoader::instance().read_ahead(path_);
        } catch (...) {
            shared::log_exception(g_log, "Failed starting the journal's read ahead");
        }
    }

    QString path_;
    bool started_ = false;
};

// Outside the failure report: the report goes to standard error and the process ends with 1.
int fail_to_stderr(const std::exception_ptr& error)
{
    const std::string text = base::exception_trace_text(error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 1;
}

// While the user reads the home screen's figures: the first text of each window opened from it
// would otherwise load its glyphs one by one. Not before the figures are in, which the journal's
// first read brings: on a machine of few cores the two would share them.
void warm_up_glyphs_once_home_is_filled(kestrava::MainWindow& win, const kestrava::UiSettings& settings)
{
    auto* glyphs = new shared::GlyphWarmUp(&win, shared::app_style_font_sizes(settings.scale));
    kestrava::HomeScreen* home = win.home_screen();
    if (home == nullptr || home->metrics_ready()) {
        glyphs->content_ready();
        return;
    }
    QObject::connect(home, &kestrava::HomeScreen::metrics_shown, glyphs, &shared::GlyphWarmUp::content_ready,
                     Qt::SingleShotConnection);
}

}  // namespace

int main(int argc, char** argv)
{
    kestrava::tune_allocator();
    // Beside the rest of the start: the first window's first text would otherwise wait for it.
    const std::shared_future<void> font_configuration = shared::start_font_configuration();
    platform::set_app_user_model_id(kestrava::APP_USER_MODEL_ID);

    QString journal_path;
    try {
        journal_path = kestrava::prepare_app_data(QStringLiteral(__FILE__));
        net::configure_web_ssl();
        g_log = kestrava::get_logger("kestrava.main");
    } catch (...) {
        return fail_to_stderr(std::current_exception());
    }

    kestrava::install_unhandled_exception_log(g_log);

    std::unique_ptr<QApplication> app;
    std::future<void> font_database;             // declared after the application: it ends first
    std::optional<kestrava::PngReadAhead> logo;  // as well
    kestrava::UiSettings settings;
    if (kestrava::run_covered_startup_step([&] {
            g_previous_handler = qInstallMessageHandler(startup_message_handler);
            app = std::make_unique<QApplication>(argc, argv);
            qInstallMessageHandler(g_previous_handler);
            QApplication::setApplicationName(QString::fromUtf8(kestrava::APP_DISPLAY_NAME));
            QGuiApplication::setDesktopFileName(QString::fromUtf8(kestrava::APP_DESKTOP_FILE_NAME));
            shared::install_window_screen_guard(app.get());
            base::network_pool();  // made here, the application's own (reads may ask for it on other threads)
            font_database = shared::start_font_database(font_configuration);
            logo.emplace(kestrava::program_logo_path());
            settings = kestrava::load_ui_settings();
            kestrava::apply_app_style(app.get(), settings);
            kestrava::install_bench_moments(app.get());  // nothing unless a bench asks for it
        }) != 0) {
        return 1;
    }
    // A termination request from the system closes the open windows the normal way: the launch
    // gate counts as declined, the main window runs its close sequence.
    platform::install_termination_handler(app.get(), [] { QApplication::closeAllWindows(); });

    try {
        kestrava::LaunchAgreementDialog launch_gate(settings);
        new JournalReadAhead(&launch_gate, journal_path);
        if (launch_gate.exec() != QDialog::Accepted) {
            g_log->info("Launch agreement declined or closed; exiting before main window.");
            return 0;
        }

        kestrava::MainWindow win(settings);
        warm_up_glyphs_once_home_is_filled(win, settings);
        win.show();
        kestrava::bring_window_forward(win, [&win] { return win.is_closing(); });

        const int code = QApplication::exec();
        g_log->info("Application exit: code={}", code);
        return code;
    } catch (...) {
        kestrava::report_unhandled_exception(std::current_exception());
        return 1;
    }
}
