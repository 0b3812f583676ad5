#pragma once
// Adds one option leg to an option trade, with the structure it would leave. The dialog only
// prepares the leg; its caller appends leg() to the trade and saves it.
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTextBrowser;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class OptionLegDialog : public QDialog {
    Q_OBJECT
public:
    // `scale` is the window's UI scale (ui_scale_of): the window grows with it, inside the screen.
    explicit OptionLegDialog(const std::optional<trade::TradeRecord>& trade = std::nullopt, QWidget* parent = nullptr,
                             shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // The new open leg as the inputs stand, unchecked.
    trade::OptionLegRecord leg() const;
    QString note() const;
    QString current_structure_html() const;

private:
    void refresh_preview();
    void accept_leg();

    std::optional<trade::TradeRecord> trade_;
    shared::UiPrompts prompts_;

    QTextBrowser* current_browser_ = nullptr;
    ChoiceButtonGroup* side_buttons_ = nullptr;
    ChoiceButtonGroup* right_buttons_ = nullptr;
    QSpinBox* contracts_spin_ = nullptr;
    QDoubleSpinBox* strike_spin_ = nullptr;
    QLineEdit* expiration_edit_ = nullptr;
    QDoubleSpinBox* entry_spin_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
    QTextBrowser* preview_browser_ = nullptr;
};

}  // namespace kestrava
