#pragma once
// The card in which one option leg of a new trade is edited: side, contracts, right, strike,
// expiration (typed, or picked from a calendar), entry and exit premium, with a one-line summary
// of the leg and its entry cash effect. It can be filled from a chain contract and read back as
// an OptionLegRecord. An expiration that is not a real YYYY-MM-DD date is marked on the field.
// GUI thread only.
#include <QFrame>
#include <QString>

#include <optional>

#include "base/json.h"
#include "kestrava/app/ui_settings.h"
#include "trade/trade_models.h"

class QDate;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kestrava {

class ChoiceButtonGroup;

class OptionLegEditor : public QFrame {
    Q_OBJECT
public:
    OptionLegEditor(const std::optional<trade::OptionLegRecord>& leg, const shared::UiSettings& ui_settings,
                    QWidget* parent = nullptr);

    void set_title(const QString& text);
    void set_advice_text(const QString& text, bool warning = false);
    void set_exit_visible(bool visible);
    void set_record(const trade::OptionLegRecord& leg);
    // Fills right, strike, expiration and entry premium from {expiration, right, strike,
    // entry_price}; a strike or premium that is no finite number (or a premium of 0 or less)
    // leaves the field as it is.
    void apply_contract(const Json& contract);
    trade::OptionLegRecord to_record(bool include_exit) const;

    // False while the expiration text is neither empty nor a real YYYY-MM-DD date.
    bool expiration_is_valid() const;

    QLabel* title_label() const { return title_lbl_; }
    QLabel* advice_label() const { return advice_lbl_; }
    QLabel* summary_label() const { return summary_lbl_; }
    QPushButton* chain_button() const { return chain_btn_; }
    QPushButton* remove_button() const { return remove_btn_; }
    ChoiceButtonGroup* side_buttons() const { return side_buttons_; }
    ChoiceButtonGroup* right_buttons() const { return right_buttons_; }
    QSpinBox* contracts_spin() const { return contracts_spin_; }
    QDoubleSpinBox* strike_spin() const { return strike_spin_; }
    QLineEdit* expiration_edit() const { return expiration_edit_; }
    QDateTimeEdit* expiration_picker() const { return expiration_picker_; }
    QDoubleSpinBox* entry_price_spin() const { return entry_price_spin_; }
    QDoubleSpinBox* exit_price_spin() const { return exit_price_spin_; }
    QLabel* exit_price_label() const { return exit_price_lbl_; }

signals:
    void remove_requested(kestrava::OptionLegEditor* card);
    void chain_requested(kestrava::OptionLegEditor* card);
    void changed();

private:
    void build_ui();
    void on_expiration_text_changed(const QString& text);
    void on_expiration_picker_changed(const QDate& date);
    void sync_expiration_picker(const QString& text);
    void show_expiration_validity();
    void refresh_summary();

    shared::UiSettings ui_;
    bool syncing_expiration_picker_ = false;

    QLabel* title_lbl_ = nullptr;
    QLabel* advice_lbl_ = nullptr;
    QLabel* summary_lbl_ = nullptr;
    QPushButton* chain_btn_ = nullptr;
    QPushButton* remove_btn_ = nullptr;
    ChoiceButtonGroup* side_buttons_ = nullptr;
    QSpinBox* contracts_spin_ = nullptr;
    ChoiceButtonGroup* right_buttons_ = nullptr;
    QDoubleSpinBox* strike_spin_ = nullptr;
    QLineEdit* expiration_edit_ = nullptr;
    QDateTimeEdit* expiration_picker_ = nullptr;
    QDoubleSpinBox* entry_price_spin_ = nullptr;
    QDoubleSpinBox* exit_price_spin_ = nullptr;
    QLabel* exit_price_lbl_ = nullptr;
    QGridLayout* fields_grid_ = nullptr;
};

}  // namespace kestrava
