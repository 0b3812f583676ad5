#pragma once
// The read-only market view of one journal trade: its payoff picture (option trades), company
// facts, market figures, 90-day moving averages and the entry snapshot.
#include "kestrava/app/ui_settings.h"
#include "trade/trade_models.h"

#include <QDialog>

namespace kestrava {

class TradeJournalMarketViewDialog : public QDialog {
    Q_OBJECT
public:
    TradeJournalMarketViewDialog(const trade::TradeRecord& trade, const UiSettings& ui_settings,
                                 QWidget* parent = nullptr);

private:
    void build_ui();

    trade::TradeRecord trade_;
    UiSettings ui_;
};

}  // namespace kestrava
