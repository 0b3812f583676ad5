#include "kestrava/ui/shell/main_window.h"

#include "shared/site_address.h"
#include "shared/widgets/external_links.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_reset.h"
#include "kestrava/app/data_folder_check.h"
#include "kestrava/ui/shell/about_dialog.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/settings/appearance_settings_ui.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/scenarios/dual_path_dialog.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/tools/tools_dialog.h"
#include "net/request_scope.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"

#include <QScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSize>
#include <QStatusBar>
#include <QThreadPool>

namespace kestrava {
namespace {

std::shared_ptr<spdlog::logger> main_window_log()
{
    static const auto log = get_logger("kestrava.main_window");
    return log;
}

// The journal store the windows share: settlement's price searches never wait on the GUI thread.
std::shared_ptr<TradeStore> windows_store()
{
    return std::make_shared<TradeStore>(QString(), TradeStore::Clock(), PriceSearches::InBackground);
}

}  // namespace

MainWindow::MainWindow(const UiSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), store_(windows_store()),
      dual_path_store_(std::make_shared<DualPathStore>())
{
    main_window_log();  // the module's logger exists from the window's start
    updates_ = new UpdateCoordinator(this, [this] { return closing_; });
    setWindowTitle(QString::fromUtf8(APP_DISPLAY_NAME) + QStringLiteral(" - ") + QString::fromUtf8(APP_TAGLINE));
    // The least size stays the design's: grown, it would leave no room to shrink the window.
    setMinimumSize(1180, 820);
    shared::size_window_for_scale(this, QSize(1280, 860), ui_scale_of(settings_));
    build_menu_bar();
    build_home_page();
    show_data_folder_warning();
    updates_->schedule_startup_checks();
}

void MainWindow::build_menu_bar()
{
    QMenuBar* bar = menuBar();
    const QString ellipsis = QString(QChar(0x2026));
    auto add = [this](QMenu* menu, const QString& text, void (MainWindow::*slot)()) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this,
                [this, slot] { run_slot_guarded([this, slot] { (this->*slot)(); }); });
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("New Trade") + ellipsis, &MainWindow::on_open_new_trade);
    add(file, QStringLiteral("What IF?") + ellipsis, &MainWindow::on_open_dual_path_trax);
    file->addSeparator();
    add(file, QStringLiteral("Trade Journal") + ellipsis, &MainWindow::on_open_journal);
    QAction* exit_action = file->addAction(QStringLiteral("Exit"));
    connect(exit_action, &QAction::triggered, this, &QWidget::close);

    QMenu* positions = bar->addMenu(QStringLiteral("&Positions"));
    add(positions, QStringLiteral("Active Trades") + ellipsis, &MainWindow::on_open_open_positions);
    add(positions, QStringLiteral("Closed Trades") + ellipsis, &MainWindow::on_open_closed_trades);

    // "&&" shows the ampersand itself; a single one would only mark the space as the mnemonic.
    QMenu* reports = bar->addMenu(QStringLiteral("&Reports"));
    add(reports, QStringLiteral("Reports && Stats") + ellipsis, &MainWindow::on_open_reports);
    add(reports, QStringLiteral("Imports && Tools") + ellipsis, &MainWindow::on_open_imports);

    QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
    add(settings, QStringLiteral("Appearance") + ellipsis, &MainWindow::on_open_appearance_settings);
    settings->addSeparator();
    add(settings, QStringLiteral("Reset App Data") + ellipsis, &MainWindow::on_reset_app_data);

    const QString sibling = QString::fromUtf8(VANTRELISK_NAME);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("Check for Updates") + ellipsis, &MainWindow::on_check_for_updates);
    // Without a site address the sibling's entries would open nothing; they are left out.
    const bool has_site = shared::site_address_configured();
    help->addSeparator()->setVisible(has_site);
    add(help, QStringLiteral("Explore ") + sibling + ellipsis, &MainWindow::on_open_vantrelisk_features)
        ->setVisible(has_site);
    add(help, sibling + QStringLiteral(" Website") + ellipsis, &MainWindow::on_open_vantrelisk_site)
        ->setVisible(has_site);
    help->addSeparator();
    add(help, QStringLiteral("About") + ellipsis, &MainWindow::on_about);
}

void MainWindow::show_data_folder_warning()
{
    const QString folder = QFileInfo(store_->path()).absolutePath();
    const auto problem = data_folder_write_problem(folder);
    if (!problem) {
        return;
    }
    auto* label = new QLabel(data_folder_warning_text(folder, *problem), this);
    label->setObjectName(QStringLiteral("dataFolderWarning"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #ffffff; background: #b3261e; padding: 4px 8px;"));
    statusBar()->addPermanentWidget(label, 1);
    main_window_log()->error("Data folder cannot be written: path={} reason={}", folder.toStdString(),
                             problem->toStdString());
}

void MainWindow::build_home_page()
{
    QWidget* previous = centralWidget();
    auto* screen = new HomeScreen(this, settings_, store_);
    connect(screen, &HomeScreen::new_trade_requested, this,
            [this] { run_slot_guarded([this] { on_open_new_trade(); }); });
    connect(screen, &HomeScreen::dual_path_requested, this, &MainWindow::on_open_dual_path_trax);
    connect(screen, &HomeScreen::journal_requested, this, [this] { run_slot_guarded([this] { on_open_journal(); }); });
    connect(screen, &HomeScreen::open_positions_requested, this,
            [this] { run_slot_guarded([this] { on_open_open_positions(); }); });
    connect(screen, &HomeScreen::closed_trades_requested, this,
            [this] { run_slot_guarded([this] { on_open_closed_trades(); }); });
    connect(screen, &HomeScreen::reports_requested, this, [this] { run_slot_guarded([this] { on_open_reports(); }); });
    connect(screen, &HomeScreen::imports_requested, this, [this] { run_slot_guarded([this] { on_open_imports(); }); });
    screen->set_link_warner(link_warner_);
    // Once the journal's cards are in, the "What IF?" scenarios are read on a pool thread: the
    // window then opens on the store's set while the file is unchanged, instead of reading it.
    connect(
        screen, &HomeScreen::metrics_shown, this,
        [store = dual_path_store_] {
            QThreadPool::globalInstance()->start([store] { (void)store->load_scenario_set(); });
        },
        Qt::SingleShotConnection);
    // The old screen may be delivering the signal that led here: take it out of the window
    // without destroying it, and let the event loop delete it afterwards.
    if (previous != nullptr) {
        takeCentralWidget();
        previous->hide();
        previous->deleteLater();
    }
    // On a short screen the home screen scrolls rather than squeezing its tiles.
    setCentralWidget(shared::make_fit_scroll_area(screen, this, "homeScroll"));
    home_screen_ = screen;
}

void MainWindow::on_open_new_trade()
{
    TradeEntryHooks hooks;
    hooks.prompts = prompts_;
    TradeEntryDialog dialog(*store_, settings_, this, std::move(hooks));
    if (dialog.exec() == QDialog::Accepted) {
        build_home_page();
    }
}

void MainWindow::open_journal_window(const QString& status_filter)
{
    TradeJournalDialog dialog(*store_, settings_, status_filter, this);
    dialog.exec();
    build_home_page();
}

void MainWindow::on_open_journal()
{
    open_journal_window(QString());
}

void MainWindow::on_open_open_positions()
{
    open_journal_window(QString::fromLatin1(trade::ACTIVE_STATUS));
}

void MainWindow::on_open_closed_trades()
{
    open_journal_window(QString::fromLatin1(trade::CLOSED_STATUS));
}

// The dialog shares the store; a reset later hands the window a new one and the dialog's
// background work, cancelled on close, writes nothing.
void MainWindow::on_open_dual_path_trax()
{
    DualPathDialog dialog(dual_path_store_, settings_, this, DualPathDialogServices::live(), prompts_);
    dialog.exec();
}

void MainWindow::on_open_reports()
{
    ReportsDialog dialog(*store_, settings_, this);
    dialog.exec();
}

void MainWindow::on_open_imports()
{
    ToolsDialog dialog(*store_, settings_, this, prompts_);
    dialog.exec();
    if (dialog.changed()) {
        build_home_page();
    }
}

void MainWindow::on_open_appearance_settings()
{
    AppearanceSettingsDialog dialog(this, settings_);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    settings_ = dialog.settings();
    kestrava::save_ui_settings(settings_);
    kestrava::apply_app_style(qApp, settings_);
    build_home_page();
}

void MainWindow::on_reset_app_data()
{
    const QString text = QStringLiteral(
        "Reset will delete Kestrava journal data, What IF? scenarios, backups, exports, logs, and saved settings.\n\n"
        "This cannot be undone. Export a backup first if you want to keep anything.\n\n"
        "Continue?");
    if (!prompts_.warning_question(this, QStringLiteral("Reset Kestrava"), text)) {
        return;
    }
    reset_app_data();
}

void MainWindow::reset_app_data()
{
    const AppResetReport report = kestrava::reset_app_data();
    store_ = windows_store();
    dual_path_store_ = std::make_shared<DualPathStore>();
    settings_ = kestrava::load_ui_settings();
    kestrava::apply_app_style(qApp, settings_);
    build_home_page();
    // Each warning's reason follows the counts: a journal another copy of the program kept saving
    // is still there, and says so.
    QString text = report.summary();
    if (!report.warnings.isEmpty()) {
        text += QStringLiteral("\n\n") + report.warnings.join(QLatin1Char('\n'));
    }
    prompts_.information(this, QStringLiteral("Reset Complete"), text);
}

void MainWindow::on_about()
{
    AboutDialog dialog(settings_, this);
    dialog.exec();
}

void MainWindow::on_check_for_updates()
{
    updates_->check_now();
}

void MainWindow::on_open_vantrelisk_features()
{
    open_sibling_page(this, SiblingPage::Features, link_warner_);
}

void MainWindow::on_open_vantrelisk_site()
{
    open_sibling_page(this, SiblingPage::Website, link_warner_);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    // Requests in flight (a gauge load, a lookup) end now instead of waiting out their time-outs,
    // so that the waits below are enough and the program can end.
    net::cancel_all_requests();
    updates_->shutdown(400);
    try {
        QThreadPool::globalInstance()->waitForDone(1000);
    } catch (const std::exception& error) {
        main_window_log()->debug("Failed waiting for thread pool during close: {}", error.what());
    } catch (...) {
        main_window_log()->debug("Failed waiting for thread pool during close");
    }
    QMainWindow::closeEvent(event);
}

}  // namespace kestrava
