#pragma once
// The "What IF?" tracker page: the action row, the refresh banner, the four summary cards, the
// list of a scope's scenarios and the two lane panes of the selected one. It shows what it is
// given and reports the user's actions; it reads and writes no store.
#include "kestrava/app/ui_settings.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/ui/scenarios/dual_path_list_content.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class QTextBrowser;

namespace kestrava {

class DualPathRecordModel;
class JournalColumnSizer;
class RefreshStatusBanner;

class DualPathTrackerPage : public QWidget {
    Q_OBJECT
public:
    explicit DualPathTrackerPage(const UiSettings& ui, QWidget* parent = nullptr);

    RefreshStatusBanner* refresh_banner() const { return refresh_banner_; }
    // Where the list's rows are painted.
    QWidget* list_viewport() const;

    // Until the first show_scenarios(): "Loading…" over the empty list and on the line above the
    // lane panes, and every action disabled.
    void show_loading();
    // The action row for the scope: "Build Market Basket" and the basket delete in the basket one.
    void set_scope(const QString& scope_key);
    // Lists the rows, selects `select_id` when listed (else the first row) and fills the cards.
    // The selection is reported through scenario_selected; an empty list shows the scope's
    // "no records" texts and clears the status line.
    void show_scenarios(DualPathListContent content, const QString& scope_key, const QString& select_id,
                        bool add_enabled);
    int row_count() const;
    QString current_scenario_id() const;
    void render_scenario(const DualPathScenarioRecord& scenario);
    void show_no_record();
    // The line above the lane panes after a delete: the scope's "no records" text when the list
    // held at most one row, else nothing.
    void clear_summary_after_delete(const QString& scope_key);
    void set_add_enabled(bool enabled);
    void set_status(const QString& text);

    // For tests: the labels they read.
    QLabel* summary_value(const QString& key) const { return summary_values_.value(key); }
    QLabel* summary_line() const { return summary_line_; }
    QLabel* status_line() const { return status_line_; }

signals:
    void add_requested();
    void refresh_requested();
    void delete_requested();
    void delete_basket_requested();
    void scenario_selected(const QString& scenario_id);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGridLayout* build_cards();
    QSplitter* build_list_and_panes();
    void fill_cards(const std::vector<dual_path::SummaryCardTexts>& cards);
    void on_current_row_changed(int row);
    void set_lanes(QString stock_html, QString option_html);
    void set_pending_lanes();
    // Lets the held lane panes go once the paint being delivered has reached the screen.
    void release_lanes_after_paint();

    bool loading_ = false;  // the model's rows are being replaced
    bool waiting_ = false;  // for the first list (show_loading)
    QLabel* loading_label_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* delete_basket_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    RefreshStatusBanner* refresh_banner_ = nullptr;
    QTableView* record_table_ = nullptr;
    DualPathRecordModel* record_model_ = nullptr;
    JournalColumnSizer* column_sizer_ = nullptr;
    QLabel* summary_line_ = nullptr;
    QLabel* status_line_ = nullptr;
    QTextBrowser* stock_browser_ = nullptr;
    QTextBrowser* option_browser_ = nullptr;
    // The lane panes lie below the list, out of the first view: until the list has painted once
    // with its rows (the page, when the list is out of view) their documents are held (at most
    // LANES_WAIT_MS), so that the list's first paint does not wait for them to be parsed and laid
    // out.
    bool lanes_held_ = true;
    std::optional<std::pair<QString, QString>> pending_lanes_;
    QMap<QString, QLabel*> summary_values_;  // "<card>/stock", "<card>/option", "<card>/extra<i>"
};

}  // namespace kestrava
