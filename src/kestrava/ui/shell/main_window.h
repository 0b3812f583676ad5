#pragma once
// The program's one top-level window, "Kestrava - Journal. Review. Improve.". It holds the
// journal store, the "What IF?" store, the current appearance settings and the update
// coordinator; its menus and the home screen's tiles open every workspace as a modal dialog. It
// rebuilds the home screen after anything that may have changed the journal or the appearance,
// runs the reset of the app data and closes in order.
#include "kestrava/journal/trade_store.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/update/update_coordinator.h"
#include "shared/widgets/ui_prompts.h"
#include "kestrava/app/ui_settings.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QCloseEvent;

namespace kestrava {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const UiSettings& settings, QWidget* parent = nullptr);

    // Set once the close sequence has started; never cleared.
    bool is_closing() const { return closing_; }

    const UiSettings& settings() const { return settings_; }
    const std::shared_ptr<TradeStore>& store() const { return store_; }
    const std::shared_ptr<DualPathStore>& dual_path_store() const { return dual_path_store_; }
    HomeScreen* home_screen() const { return home_screen_; }

    // Test seams: message boxes and file choosers (also handed to the tools dialog), and the
    // "Open Link" warning.
    void set_prompts(shared::UiPrompts prompts) { prompts_ = std::move(prompts); }
    void set_link_warner(shared::UiPrompts::Notice warner) { link_warner_ = std::move(warner); }

public slots:
    void on_open_new_trade();
    void on_open_dual_path_trax();
    void on_open_journal();
    void on_open_open_positions();
    void on_open_closed_trades();
    // Runs the journal window (an empty filter lists every trade), then rebuilds the home page.
    void open_journal_window(const QString& status_filter);
    void on_open_reports();
    void on_open_imports();
    void on_open_appearance_settings();
    void on_reset_app_data();
    void on_about();
    void on_check_for_updates();
    void on_open_vantrelisk_features();
    void on_open_vantrelisk_site();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menu_bar();
    // A warning in the status bar when the data folder cannot be written.
    void show_data_folder_warning();
    void build_home_page();
    void reset_app_data();

    UiSettings settings_;
    std::shared_ptr<TradeStore> store_;
    std::shared_ptr<DualPathStore> dual_path_store_;
    QPointer<HomeScreen> home_screen_;
    bool closing_ = false;
    UpdateCoordinator* updates_ = nullptr;
    shared::UiPrompts prompts_ = shared::UiPrompts::standard();
    shared::UiPrompts::Notice link_warner_;
};

}  // namespace kestrava
