#pragma once
// The program's start as far as its main window, in the order main() runs it, for the benches
// that time what a user meets from the first window on.
#include "kestrava/app/ui_settings.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/main_window.h"
#include "shared/app_logging.h"
#include "shared/widgets/font_warmup.h"
#include "shared/widgets/window_screen_guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <future>
#include <memory>

namespace kestrava::bench {

// Members end in reverse order: the font database's thread before the application.
struct BenchProgram {
    std::shared_future<void> font_configuration;
    std::unique_ptr<QApplication> app;
    std::future<void> font_database;
    UiSettings settings;
};

// The font configuration read beside the rest, logging, the settings file, the application with
// its screen guard, the font database filled beside the rest, the settings and the style.
inline std::unique_ptr<BenchProgram> start_bench_program(int& argc, char** argv)
{
    auto p = std::make_unique<BenchProgram>();
    p->font_configuration = shared::start_font_configuration();
    shared::setup_logging();
    ensure_ui_settings_exists();
    p->app = std::make_unique<QApplication>(argc, argv);
    shared::install_window_screen_guard(p->app.get());
    p->font_database = shared::start_font_database(p->font_configuration);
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

}  // namespace kestrava::bench
