#pragma once
// A buy or sell of shares on a stock trade, with the position it would leave. The dialog only
// prepares the transaction; its caller applies payload() to the trade and saves it.
#include "base/json.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>

class QDoubleSpinBox;
class QTextBrowser;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class StockTransactionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StockTransactionDialog(const TradeRecord& trade, QWidget* parent = nullptr,
                                    common::UiPrompts prompts = common::UiPrompts::standard());

    // {"action", "shares", "price", "fees", "note", "realized_pl"}: the last is the P/L the
    // transaction realizes on the shares it closes (null when it closes none, fees excluded).
    Json payload() const;

    QString current_position_html() const;

    QTextBrowser* current_browser = nullptr;
    ChoiceButtonGroup* action_buttons = nullptr;
    QDoubleSpinBox* shares_spin = nullptr;
    QDoubleSpinBox* price_spin = nullptr;
    QDoubleSpinBox* fees_spin = nullptr;
    QTextEdit* note_edit = nullptr;
    QTextBrowser* preview_browser = nullptr;

private:
    void refresh_preview();
    void accept_transaction();

    TradeRecord trade_;
    common::UiPrompts prompts_;
};

}  // namespace kestrava
