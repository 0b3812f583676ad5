#pragma once
// The trade entry's option page: the "Options Structure" hint with "Reset Legs From Strategy",
// the leg cards with "Add Leg", and the entry totals. Legs are rebuilt from the chosen strategy's
// template (asking first when the user changed a card since), each change reruns the advisory
// structure check and the totals, and a card's "Find" is handed on as chain_requested.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "kestrava/app/ui_settings.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrava {

class OptionLegEditor;
class TradeEntrySetupBox;

// The structure hint shown while no structure check applies.
QString default_option_structure_hint();

class TradeEntryOptionLegs : public QWidget {
    Q_OBJECT
public:
    // `setup` gives the chosen strategy, the mode and the status; `ui_settings` must outlive the
    // page. The page starts with one blank card.
    TradeEntryOptionLegs(const TradeEntrySetupBox* setup, const UiSettings* ui_settings, double scale,
                         shared::UiPrompts::Question question, QWidget* parent);

    const std::vector<OptionLegEditor*>& cards() const { return cards_; }
    // The legs as the cards hold them; exit prices only for a closed trade.
    trade::OptionLegList legs() const;
    bool structure_warning() const { return structure_warning_; }

    void add_leg(const std::optional<trade::OptionLegRecord>& leg = std::nullopt);
    void remove_leg(OptionLegEditor* card);
    // Rebuilds the cards from the chosen strategy's template.
    void apply_template();
    // Shows or hides every card's exit price.
    void show_exits(bool shown);
    // Reruns the structure check and the totals (after a change of mode or strategy).
    void refresh_advice();

    const QLabel* structure_hint_label() const { return structure_hint_; }
    const QLabel* set_total_label() const { return set_total_lbl_; }
    const QLabel* trade_total_label() const { return trade_total_lbl_; }

signals:
    void chain_requested(OptionLegEditor* card);

private:
    void clear_legs();
    void renumber_legs();
    void on_leg_changed();
    void refresh_totals();

    const TradeEntrySetupBox* setup_ = nullptr;
    const UiSettings* ui_ = nullptr;
    shared::UiPrompts::Question question_;
    QLabel* structure_hint_ = nullptr;
    QPushButton* apply_template_btn_ = nullptr;
    QPushButton* add_leg_btn_ = nullptr;
    QVBoxLayout* legs_list_layout_ = nullptr;
    QLabel* set_total_lbl_ = nullptr;
    QLabel* trade_total_lbl_ = nullptr;
    QLabel* totals_hint_lbl_ = nullptr;
    std::vector<OptionLegEditor*> cards_;
    bool structure_warning_ = false;
    bool hand_edited_ = false;  // a card was changed since the legs were last rebuilt
    bool rebuilding_ = false;
};

}  // namespace kestrava
