#pragma once
// The program's start as far as its main window, in the order main() runs it, for the benches
// that time what a user meets from the first window on.
#include "base/pool_task.h"
#include "kestrava/app/app_bootstrap.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/ui/kit/png_pixmap.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/main_window.h"
#include "kestrava/ui/shell/program_logo.h"
#include "net/web_ssl.h"
#include "shared/app_logging.h"
#include "shared/widgets/font_warmup.h"
#include "shared/widgets/window_screen_guard.h"

#include "bench_quotes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace kestrava::bench {

// Members end in reverse order: the logo's read and the font database's thread before the
// application.
struct BenchProgram {
    std::shared_future<void> font_configuration;
    std::unique_ptr<QApplication> app;
    std::future<void> font_database;
    std::optional<PngReadAhead> logo;
    UiSettings settings;
};

// The font configuration read beside the rest, the data folder with logging, the settings file and
// the journal file, TLS trust, the application with its names and screen guard, the font database
// filled and the logo read beside the rest, the settings and the style.
inline std::unique_ptr<BenchProgram> start_bench_program(int& argc, char** argv)
{
    auto p = std::make_unique<BenchProgram>();
    p->font_configuration = shared::start_font_configuration();
    prepare_app_data(QStringLiteral(__FILE__));
    net::configure_web_ssl();
    p->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APP_DISPLAY_NAME));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(APP_DESKTOP_FILE_NAME));
    shared::install_window_screen_guard(p->app.get());
    base::network_pool();
    p->font_database = shared::start_font_database(p->font_configuration);
    p->logo.emplace(program_logo_path());
    p->settings = load_ui_settings();
    apply_app_style(p->app.get(), p->settings);
    return p;
}

// Shows `window` and runs its events until the home screen has filled its metric cards, then a
// few more rounds for what that posted; false when the cards were not filled in `limit_ms`.
inline bool show_until_metrics_ready(MainWindow& window, qint64 limit_ms)
{
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!window.home_screen()->metrics_ready() && wait.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return window.home_screen()->metrics_ready();
}

// One round of a user's path as far as one of the home screen's buttons: the program started over
// a data folder of the round's own holding a copy of a file (a read may write it), with the
// benches' quote service answering after 300 ms as over the network, and its main window shown
// until the home screen has filled its metric cards. Members end in reverse order: the window
// before the program, the data folder last.
struct HomeScreenRound {
    QTemporaryDir data;
    std::unique_ptr<BenchProgram> program;
    std::unique_ptr<MainWindow> window;
    QPushButton* button = nullptr;
};

// `file` copied as `name`; the button of `action`. Null, with the reason on standard error, when
// the file cannot be copied or the metrics are not filled in `limit_ms`.
inline std::unique_ptr<HomeScreenRound> open_home_screen(int& argc, char** argv, const QString& file,
                                                         const QString& name, HomeAction action, qint64 limit_ms)
{
    auto round = std::make_unique<HomeScreenRound>();
    if (!QFile::copy(file, QDir(round->data.path()).filePath(name))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(file));
        return nullptr;
    }
    qputenv("KESTRAVA_DATA_DIR", round->data.path().toUtf8());
    round->program = start_bench_program(argc, argv);
    quote::set_default_client(std::make_shared<DelayedQuoteClient>(300));
    round->window = std::make_unique<MainWindow>(round->program->settings);
    const bool ready = show_until_metrics_ready(*round->window, limit_ms);
    const QList<QPushButton*> buttons = round->window->home_screen()->action_buttons(action);
    if (!ready || buttons.isEmpty()) {
        std::fprintf(stderr, "the home screen did not fill its metrics\n");
        return nullptr;
    }
    round->button = buttons.first();
    return round;
}

// Clicks the round's button with `watch` filtering every event of the application; `timer` starts
// at the click. The window the button opens runs until the watch closes it.
inline void click_watched(HomeScreenRound& round, QObject* watch, QElapsedTimer& timer)
{
    round.program->app->installEventFilter(watch);
    timer.start();
    round.button->click();
    round.program->app->removeEventFilter(watch);
}

}  // namespace kestrava::bench
