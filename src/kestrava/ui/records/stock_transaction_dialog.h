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

class StockTransactionDialog : public QDialog {
    Q_OBJECT
public:
    // `scale` is the window's UI scale (ui_scale_of): the window grows with it, inside the screen.
    explicit StockTransactionDialog(const trade::TradeRecord& trade, QWidget* parent = nullptr,
                                    shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // {"action", "shares", "price", "fees", "note", "realized_pl"}: the last is the P/L the
    // transaction realizes on the shares it closes (null when it closes none, fees excluded).
    Json payload() const;

    QString current_position_html() const;

private:
    void refresh_preview();
    void accept_transaction();

    trade::TradeRecord trade_;
    shared::UiPrompts prompts_;

    QTextBrowser* current_browser_ = nullptr;
    ChoiceButtonGroup* action_buttons_ = nullptr;
    QDoubleSpinBox* shares_spin_ = nullptr;
    QDoubleSpinBox* price_spin_ = nullptr;
    QDoubleSpinBox* fees_spin_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
    QTextBrowser* preview_browser_ = nullptr;
};

}  // namespace kestrava
