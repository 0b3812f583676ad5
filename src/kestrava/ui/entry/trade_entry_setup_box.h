#pragma once
// The trade entry's "Trade Setup" box: the ticker with Load and Search, the type and status
// choices, the strategy grid (option trades only), the opened and closed dates and the fees. It
// reports each change and reads its fields; the window decides what a change means.
#include <QDateTime>
#include <QGroupBox>
#include <QString>

class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrava {

class ChoiceButtonGroup;

class TradeEntrySetupBox : public QGroupBox {
    Q_OBJECT
public:
    TradeEntrySetupBox(double scale, QWidget* parent);

    // The ticker as typed, and as a lookup or a save takes it (trimmed, upper-cased).
    QString symbol_text() const;
    QString symbol() const;
    void set_symbol(const QString& symbol);

    QString asset_type() const;
    QString status() const;
    QString strategy() const;
    QDateTime opened() const;
    QDateTime closed() const;
    double fees() const;
    bool is_option_mode() const;
    bool is_closed_status() const;

    // The strategy row is shown for option trades only, the closed date for closed ones.
    void show_strategy(bool shown);
    void show_closed_date(bool shown);

signals:
    void symbol_edit_finished();
    void load_requested();
    void search_requested();
    void asset_type_changed();
    void status_changed();
    void strategy_changed();

private:
    QLineEdit* symbol_edit_ = nullptr;
    QPushButton* load_btn_ = nullptr;
    QPushButton* lookup_ticker_btn_ = nullptr;
    ChoiceButtonGroup* asset_type_buttons_ = nullptr;
    ChoiceButtonGroup* status_buttons_ = nullptr;
    ChoiceButtonGroup* strategy_buttons_ = nullptr;
    QLabel* strategy_label_ = nullptr;
    QDateTimeEdit* opened_dt_ = nullptr;
    QDateTimeEdit* closed_dt_ = nullptr;
    QLabel* closed_dt_label_ = nullptr;
    QDoubleSpinBox* fees_spin_ = nullptr;
};

}  // namespace kestrava
