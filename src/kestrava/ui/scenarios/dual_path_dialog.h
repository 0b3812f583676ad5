#pragma once
// The "What IF?" workspace: the tracked scenarios of a scope with their totals and lane panes, the
// builder form that builds one scenario in the background, the market-basket build, and the live
// re-marking of a scope or of the selected scenario. The store is shared with the main window;
// every background result comes back to this dialog only while it lives and is still open.
#include "kestrava/app/ui_settings.h"
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "shared/widgets/ui_prompts.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QDoubleSpinBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTextBrowser;
class QGroupBox;

namespace kestrava {

class BackgroundRefreshController;
class ChoiceButtonGroup;
class RefreshStatusBanner;

namespace dual_path {
class BasketBuildHandle;
struct BasketResult;
}

// What the dialog asks of the market; tests hand in fakes.
struct DualPathDialogServices {
    dual_path::ScenarioBuildServices build;
    std::chrono::milliseconds build_time_limit{std::chrono::minutes(3)};
    std::chrono::milliseconds basket_time_limit{std::chrono::minutes(20)};
    bool show_sibling_card = true;
    std::optional<QDate> build_day;  // none: today in New York

    static DualPathDialogServices live();
};

class DualPathDialog : public QDialog {
    Q_OBJECT
public:
    DualPathDialog(std::shared_ptr<DualPathStore> store, const UiSettings& ui, QWidget* parent = nullptr,
                   DualPathDialogServices services = DualPathDialogServices::live(),
                   common::UiPrompts prompts = common::UiPrompts::standard());
    ~DualPathDialog() override;

    // The size the window asks for before the screen limits it.
    QSize requested_size() const { return requested_size_; }
    QSize requested_minimum_size() const { return requested_minimum_; }

    const QString& scope_key() const { return scope_key_; }
    bool quick_add_running() const { return build_cancel_ != nullptr; }
    bool basket_build_running() const { return basket_handle_ != nullptr; }

    // The widgets tests drive.
    ChoiceButtonGroup* scope_buttons = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* tracker_page = nullptr;
    QWidget* builder_page = nullptr;
    RefreshStatusBanner* refresh_banner = nullptr;
    QTableWidget* record_table = nullptr;
    QLabel* summary_line = nullptr;
    QLabel* status_line = nullptr;
    QTextBrowser* stock_browser = nullptr;
    QTextBrowser* option_browser = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* refresh_btn = nullptr;
    QPushButton* delete_basket_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* back_to_tracker_btn = nullptr;
    QStackedWidget* builder_stack = nullptr;
    QGroupBox* my_builder_box = nullptr;
    QGroupBox* market_basket_box = nullptr;
    QLineEdit* symbol_edit = nullptr;
    QDoubleSpinBox* budget_spin = nullptr;
    QComboBox* timeframe_combo = nullptr;
    QSpinBox* weeks_spin = nullptr;
    ChoiceButtonGroup* direction_buttons = nullptr;
    QDoubleSpinBox* move_spin = nullptr;
    QComboBox* move_unit_combo = nullptr;
    ChoiceButtonGroup* conviction_buttons = nullptr;
    QPlainTextEdit* notes_edit = nullptr;
    QPushButton* build_track_btn = nullptr;
    QPushButton* cancel_build_btn = nullptr;
    QProgressBar* build_progress = nullptr;
    QDoubleSpinBox* basket_budget_spin = nullptr;
    QPushButton* build_basket_btn = nullptr;
    QMap<QString, QLabel*> summary_values;  // "<card>/stock", "<card>/option", "<card>/extra<i>"

    void set_scope(const QString& scope_key, bool refresh_tracking = false);
    void show_builder();
    void show_tracker();
    void build_and_track();
    void cancel_quick_add();
    void build_market_basket();
    void refresh_current();
    void delete_current();
    void delete_market_basket();
    QString current_scenario_id() const;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    QWidget* build_tracker_page();
    QWidget* build_builder_page();
    QWidget* build_sibling_card();
    void apply_window_size(double scale);
    void set_status(const QString& text);
    std::vector<DualPathScenarioRecord> filtered_scenarios();
    int scope_count(const QString& scope_key);
    void sync_scope_ui();
    void sync_timeframe_controls();
    void clear_builder();
    void reload_list(const QString& select_id = QString());
    void write_record_row(int row, const DualPathScenarioRecord& scenario);
    void refresh_tracker_totals(const std::vector<DualPathScenarioRecord>& scenarios);
    void on_record_selection_changed(int current_row);
    void render_scenario(const DualPathScenarioRecord& scenario);
    void show_no_record();
    void start_tracked_refresh(const QString& mode, const std::vector<DualPathScenarioRecord>& scenarios,
                               const QString& scope_key, const QString& focus_id);
    void apply_tracked_refresh_results(const QString& mode, const QString& scope_key,
                                       std::vector<DualPathScenarioRecord> refreshed, const QStringList& failures,
                                       const QString& focus_id, bool cancelled);
    void finish_quick_add();
    void set_market_basket_building(bool active);
    QProgressDialog* ensure_basket_progress(int total);
    void close_basket_progress();
    void on_basket_progress(int index, int total, const QString& symbol, const QString& phase);
    void on_basket_finished(const dual_path::BasketResult& result);
    void on_basket_failed(const QString& message);
    void stop_background_work();

    std::shared_ptr<DualPathStore> store_;
    UiSettings ui_;
    DualPathDialogServices services_;
    common::UiPrompts prompts_;
    QString scope_key_ = QStringLiteral("my_trades");
    bool loading_ = false;
    bool closed_ = false;
    std::optional<DualPathScenarioRecord> current_scenario_;
    BackgroundRefreshController* refresh_controller_ = nullptr;
    std::shared_ptr<std::atomic<bool>> build_cancel_;
    std::unique_ptr<dual_path::BasketBuildHandle> basket_handle_;
    QPointer<QProgressDialog> basket_progress_;
    QSize requested_size_;
    QSize requested_minimum_;
};

}  // namespace kestrava
