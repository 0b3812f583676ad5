#pragma once
// The "What IF?" workspace: the frame (titles, sibling card, scope row, Close) over the tracker
// page and the builder page, and the work they start: a quick add, a tracked live refresh and a
// market-basket build, each run by its own part. The dialog reads the store once when it opens
// and again after each write it makes; scope lists, counts and look-ups come from that read. The
// store is shared with the main window; every background result comes back to this dialog only
// while it lives and is still open.
#include "kestrava/app/ui_settings.h"
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "kestrava/ui/scenarios/dual_path_list_content.h"
#include "shared/widgets/ui_prompts.h"

#include <QDate>
#include <QDialog>
#include <QFont>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace kestrava {

class ChoiceButtonGroup;
class DualPathBasketRunner;
class DualPathBuilderPage;
class DualPathQuickAdd;
class DualPathRefreshRunner;
class DualPathTrackerPage;
class FirstPaintTrigger;
struct DualPathBasketOutcome;
struct DualPathRefreshOutcome;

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
                   shared::UiPrompts prompts = shared::UiPrompts::standard());
    ~DualPathDialog() override;

    // The size the window asks for before the screen limits it.
    QSize requested_size() const { return requested_size_; }
    QSize requested_minimum_size() const { return requested_minimum_; }

    // True until the opening's list is shown.
    bool loading() const { return loading_; }
    const QString& scope_key() const;
    bool quick_add_running() const;
    bool basket_build_running() const;

    // For tests: the labels they read ("<card>/stock", "<card>/option", "<card>/extra<i>").
    QLabel* summary_value(const QString& key) const;
    QLabel* summary_line() const;
    QLabel* status_line() const;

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
    struct Opening;
    struct OpeningHandOff;

    void build_ui();
    // The opening's read and first list, made on a pool thread and shown by show_opening(): at the
    // constructor's end when they are ready by then, else when they are handed back.
    void open_in_background();
    static Opening make_opening(DualPathStore& store, QFont font, const std::atomic<bool>& closed);
    // Shows the opening's read and list once made, and only once; answers whether it did.
    bool show_ready_opening();
    void show_opening(std::shared_ptr<const DualPathScenarioSet> scenarios, const QString& scope_key,
                      std::optional<DualPathListContent> list);
    // The builder page, made at its first use.
    DualPathBuilderPage& builder();
    QWidget* build_sibling_card(QWidget* parent);
    void apply_window_size(double scale);
    void set_status(const QString& text);
    // Reads the store again after a write.
    void reread_store();
    // set_scope, with the scope's list when it is already made.
    void show_scope(const QString& scope_key, bool refresh_tracking, std::optional<DualPathListContent> list);
    // The tracking refresh of every record in the scope shown.
    void refresh_scope();
    void sync_scope_ui();
    void reload_list(const QString& select_id = QString(), std::optional<DualPathListContent> list = std::nullopt);
    // The selected record in the store's last read; none when nothing is selected.
    const DualPathScenarioRecord* current_scenario() const;
    // Runs `remove` on the store, then shows the scope as the store now holds it: the lanes
    // emptied, the list read again, the builder when no record is left. A store error is shown
    // under `error_title` and leaves the window as it was. Answers whether `remove` ran through.
    bool delete_and_reload(const QString& error_title, const std::function<void()>& remove);
    void on_scenario_selected(const QString& scenario_id);
    void on_quick_add_built(DualPathScenarioRecord scenario);
    void on_refresh_finished(const DualPathRefreshOutcome& outcome);
    void on_basket_building(bool active);
    void on_basket_finished(const DualPathBasketOutcome& outcome);
    void stop_background_work();

    std::shared_ptr<DualPathStore> store_;
    UiSettings ui_;
    DualPathDialogServices services_;
    shared::UiPrompts prompts_;
    // Shared with a refresh in flight; empty until the opening's read is in.
    std::shared_ptr<const DualPathScenarioSet> scenarios_ = std::make_shared<const DualPathScenarioSet>();
    QString scope_key_ = DUAL_PATH_MY_TRADES;
    bool loading_ = true;
    bool closed_ = false;
    // For the opening's work on its pool thread: the window closed (no list is made), and what it
    // made until it is shown.
    std::shared_ptr<std::atomic<bool>> closed_flag_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<OpeningHandOff> opening_;
    ChoiceButtonGroup* scope_buttons_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    DualPathTrackerPage* tracker_ = nullptr;
    DualPathBuilderPage* builder_ = nullptr;  // none until builder() first makes it
    DualPathQuickAdd* quick_add_ = nullptr;
    DualPathRefreshRunner* refresh_ = nullptr;
    FirstPaintTrigger* open_refresh_ = nullptr;  // the opening's refresh, after the list's first paint
    DualPathBasketRunner* basket_ = nullptr;
    QSize requested_size_;
    QSize requested_minimum_;
    // Waited for before the window and its pixels go.
    std::future<void> pixels_faulted_;
};

}  // namespace kestrava
