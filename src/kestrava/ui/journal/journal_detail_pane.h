#pragma once
// The journal window's pane beside the table: the selected trade's card (headline, summary,
// stored progress and the four entry action buttons), its market view with the "View" button,
// and its entry snapshot and thesis and notes. Every stored value is shown as plain text or
// escaped.
#include "kestrava/app/ui_settings.h"
#include "trade/trade_models.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace market {
class ShareEntryMarketWidget;
}  // namespace market

namespace quote {
class QuoteClient;
}

namespace kestrava {

class JournalDetailPane : public QWidget {
    Q_OBJECT
public:
    enum class Action { JournalEntry, StockTransaction, AddOptionLeg, CloseOptionLeg };

    // `ui_settings` must outlive the pane (the market view keeps it).
    JournalDetailPane(const UiSettings* ui_settings, double scale, QWidget* parent = nullptr);

    // Shows a trade and enables the actions it allows.
    void show_trade(const trade::TradeRecord& trade);
    // No trade is selected: the actions and "View" are disabled, the texts stay.
    void show_no_selection();
    // Nothing to show: `headline`, every other text and view cleared, every action disabled.
    void show_empty(const QString& headline);
    void set_progress(const QString& text);
    // The quote client of the market view's fetches; none: the process-wide client.
    void set_quote_client(std::shared_ptr<quote::QuoteClient> client);

    // The thesis and notes text (rich text; every stored value escaped).
    static QString notes_html(const trade::TradeRecord& trade);
    // The stored-progress line.
    static QString stored_progress_text(const trade::TradeRecord& trade);

    QLabel* headline() const { return headline_; }
    QLabel* summary() const { return summary_; }
    QLabel* progress() const { return progress_; }
    QTextBrowser* snapshot_browser() const { return snapshot_browser_; }
    QTextBrowser* notes_browser() const { return notes_browser_; }
    QPushButton* action_button(Action action) const;
    QPushButton* market_view_button() const { return market_view_btn_; }

signals:
    void action_requested(JournalDetailPane::Action action);
    void market_view_requested();

private:
    QWidget* build_trade_card(double scale);
    void enable_actions(const trade::TradeRecord* trade);

    QLabel* headline_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* add_entry_btn_ = nullptr;
    QPushButton* stock_txn_btn_ = nullptr;
    QPushButton* add_leg_btn_ = nullptr;
    QPushButton* close_leg_btn_ = nullptr;
    market::ShareEntryMarketWidget* market_view_ = nullptr;
    QPushButton* market_view_btn_ = nullptr;
    QTextBrowser* snapshot_browser_ = nullptr;
    QTextBrowser* notes_browser_ = nullptr;
};

}  // namespace kestrava
