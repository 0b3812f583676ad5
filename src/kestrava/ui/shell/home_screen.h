#pragma once
// The main window's page: a hero panel with two quick actions, the journal's four metric cards,
// the sibling product's card and seven numbered navigation tiles. It opens nothing itself: every
// quick action and tile emits a signal that the main window connects. Built once; the main
// window builds a new one to show new figures or a new scale.
//
// The page shows at once with placeholders in its metric cards. Once it has been painted (or at
// the first turn of the event loop when it is not on screen) it asks the journal loader for the
// store's trades, which are read (after the program's first read, when that still runs) and the
// figures computed off the GUI thread; the cards are filled when they arrive, and again when a
// read in the background settles trades of the journal. The sibling product's buttons are named
// "vantreliskAppButton" and "vantreliskSiteButton".
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/home/home_metrics.h"

#include <QWidget>

#include <QList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace kestrava {

// What a quick action or tile asks the main window to open, one per signal.
enum class HomeAction { NewTrade, DualPath, Journal, OpenPositions, ClosedTrades, Reports, Imports };

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // Without settings the settings file is read; without a store the metrics show an empty
    // journal at once. With a store the journal is read once, after the page is shown.
    explicit HomeScreen(QWidget* parent = nullptr, std::optional<UiSettings> ui_settings = std::nullopt,
                        std::shared_ptr<TradeStore> trade_store = nullptr);

    // Tests: the "Open Link" warning (title, text) instead of a message box.
    void set_link_warner(shared::UiPrompts::Notice warner) { link_warner_ = std::move(warner); }

    // True once the metric cards show the journal's figures.
    bool metrics_ready() const { return metrics_ready_; }

    // The buttons that emit the signal of `action`, the quick action first.
    QList<QPushButton*> action_buttons(HomeAction action) const;

signals:
    void new_trade_requested();
    void dual_path_requested();
    void journal_requested();
    void open_positions_requested();
    void closed_trades_requested();
    void reports_requested();
    void imports_requested();
    // The metric cards now show the journal's figures.
    void metrics_shown();

protected:
    bool event(QEvent* event) override;

private:
    void build_ui();
    QFrame* create_hero();
    QHBoxLayout* create_metric_row();
    QFrame* metric_card(const QString& value, const QString& label, const QString& detail);
    void start_metrics();
    void load_metrics();
    void show_metrics(const std::array<HomeMetricCard, 4>& cards);
    QFrame* create_vantrelisk_hook();
    QFrame* create_nav_tile(const QString& code, const QString& label, const QString& desc,
                            const std::function<void()>& callback, HomeAction action);
    void open_vantrelisk_features();
    void open_vantrelisk_site();

    UiSettings ui_;
    std::shared_ptr<TradeStore> store_;
    double scale_ = 1.0;
    shared::UiPrompts::Notice link_warner_;
    std::map<HomeAction, QList<QPushButton*>> action_buttons_;
    QPushButton* vantrelisk_app_btn_ = nullptr;
    QPushButton* vantrelisk_site_btn_ = nullptr;
    // Value, label and detail of each metric card, left to right.
    std::array<std::array<QLabel*, 3>, 4> metric_labels_{};
    bool metrics_ready_ = false;
    bool asked_ = false;    // the cards have asked for the journal
    bool reading_ = false;  // a read of the journal for the cards is on its way
    bool painted_ = false;
    bool load_after_paint_ = false;
};

}  // namespace kestrava
