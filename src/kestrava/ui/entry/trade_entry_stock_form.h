#pragma once
// The trade entry's "Stock Trade" box: long or short, the share count, the entry price and (for a
// closed trade) the exit price.
#include <QGroupBox>
#include <QString>

class QDoubleSpinBox;
class QLabel;

namespace kestrava {

class ChoiceButtonGroup;

class TradeEntryStockForm : public QGroupBox {
    Q_OBJECT
public:
    TradeEntryStockForm(double scale, QWidget* parent);

    QString side() const;
    double quantity() const;
    double entry_price() const;
    double exit_price() const;

    // The exit price is asked for a closed trade only.
    void show_exit(bool shown);
    // A looked-up price becomes the entry price while none is set or the one set was filled in
    // by an earlier offer (a new ticker's price replaces the old one's); a price the user typed
    // is kept.
    void offer_entry_price(double price);

private:
    bool entry_price_offered_ = false;  // the entry price is the last offer, untouched since
    bool offering_ = false;
    ChoiceButtonGroup* side_buttons_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QDoubleSpinBox* entry_price_ = nullptr;
    QDoubleSpinBox* exit_price_ = nullptr;
    QLabel* exit_label_ = nullptr;
};

}  // namespace kestrava
