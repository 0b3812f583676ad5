#pragma once
// Closes one open leg of an option trade at an exit premium, with the P/L that close would make
// known. The dialog only prepares the close; its caller sets the leg's exit price and saves.
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QTextBrowser;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class CloseOptionLegDialog : public QDialog {
    Q_OBJECT
public:
    // `scale` is the window's UI scale (ui_scale_of): the window grows with it, inside the screen.
    explicit CloseOptionLegDialog(const trade::TradeRecord& trade, QWidget* parent = nullptr,
                                  shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // The chosen leg's position in option_legs; -1 when no leg can be chosen.
    int leg_index() const;
    double exit_price() const;
    QString note() const;
    QString current_structure_html() const;
    // Refuses (with a warning) when no open leg is chosen or the exit premium is negative.
    void accept() override;
    std::optional<double> projected_known_option_pnl(int selected_index, double selected_exit) const;

private:
    std::pair<int, const trade::OptionLegRecord*> selected_leg() const;
    std::optional<double> selected_mark() const;
    void on_leg_selection_changed();
    void refresh_preview();

    trade::TradeRecord trade_;
    std::vector<int> open_indices_;
    shared::UiPrompts prompts_;

    QTextBrowser* current_browser_ = nullptr;
    ChoiceButtonGroup* leg_buttons_ = nullptr;
    QDoubleSpinBox* exit_spin_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
    QTextBrowser* preview_browser_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace kestrava
