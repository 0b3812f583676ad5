#pragma once
// The main window's page: a hero panel with two quick actions, the journal's four metric cards,
// the sibling product's card and seven numbered navigation tiles. It opens nothing itself: every
// quick action and tile emits a signal that the main window connects. Built once; the main
// window builds a new one to show new figures or a new scale.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/app/ui_settings.h"

#include <QWidget>

#include <QList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QHBoxLayout;
class QPushButton;

namespace kestrava {

// What a quick action or tile asks the main window to open, one per signal.
enum class HomeAction { NewTrade, DualPath, Journal, OpenPositions, ClosedTrades, Reports, Imports };

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // Without settings the settings file is read; without a store the metrics show an empty
    // journal. The journal is read once, here.
    explicit HomeScreen(QWidget* parent = nullptr, std::optional<UiSettings> ui_settings = std::nullopt,
                        std::shared_ptr<TradeStore> trade_store = nullptr);

    QPushButton* vantrelisk_app_btn = nullptr;
    QPushButton* vantrelisk_site_btn = nullptr;

    // Tests: the "Open Link" warning (title, text) instead of a message box.
    void set_link_warner(common::UiPrompts::Notice warner) { link_warner_ = std::move(warner); }

    // Disables every button that asks for `action` (quick action and tile) and explains why in
    // its tooltip: for workspaces that this version does not have yet.
    void set_action_unavailable(HomeAction action, const QString& reason);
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

private:
    void build_ui();
    QFrame* create_hero();
    QHBoxLayout* create_metric_row();
    QFrame* metric_card(const QString& value, const QString& label, const QString& detail);
    QFrame* create_vantrelisk_hook();
    QFrame* create_nav_tile(const QString& code, const QString& label, const QString& desc,
                            const std::function<void()>& callback, HomeAction action);
    std::vector<TradeRecord> load_trades();
    void open_vantrelisk_features();
    void open_vantrelisk_site();

    UiSettings ui_;
    std::shared_ptr<TradeStore> store_;
    double scale_ = 1.0;
    common::UiPrompts::Notice link_warner_;
    std::map<HomeAction, QList<QPushButton*>> action_buttons_;
};

}  // namespace kestrava
