// The option page of the trade entry: leg cards, strategy templates, the structure guard and the
// entry totals, and the secondary dialogs (chain lookup, ticker search, thesis builder).
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "kestrava/entry/option_entry_totals.h"
#include "kestrava/entry/option_structure_guard.h"
#include "kestrava/entry/thesis_summary.h"
#include "kestrava/ui/entry/option_chain_lookup_dialog.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/entry/trade_thesis_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/ticker_lookup_dialog.h"
#include "shared/theme.h"

namespace kestrava {

// Appends one card at the end of the list, filled from the given record or from a default one when
// none is passed. Renumbering comes last because it also refreshes the advice and totals, so every
// added leg is counted at once.
void TradeEntryDialog::add_option_leg(const std::optional<OptionLegRecord>& leg)
{
    auto* card = new OptionLegEditor(leg.value_or(OptionLegRecord{}), ui_, this);
    connect(card, &OptionLegEditor::remove_requested, this, [this](OptionLegEditor* row) { remove_option_leg(row); });
    connect(card, &OptionLegEditor::chain_requested, this, [this](OptionLegEditor* row) { open_chain_lookup(row); });
    connect(card, &OptionLegEditor::changed, this, [this] { on_leg_changed(); });
    // The status is read at the moment of adding, so a leg added to an already closed trade starts
    // with its exit part shown.
    card->set_exit_visible(is_closed_status());
    leg_rows_.push_back(card);
    legs_list_layout->addWidget(card);
    renumber_option_legs();
}

// Takes a card out and closes the gap in the numbering. A null or unlisted row removes nothing,
// but the titles and advice are still refreshed.
void TradeEntryDialog::remove_option_leg(OptionLegEditor* row)
{
    const auto it = std::find(leg_rows_.begin(), leg_rows_.end(), row);
    if (row != nullptr && it != leg_rows_.end()) {
        // The card leaves the list before anything else, because advice and totals walk this list
        // while the widget itself lives on until the event loop deletes it.
        leg_rows_.erase(it);
        row->hide();
        row->setParent(nullptr);
        // The card may be delivering the signal that asked for its removal.
        row->deleteLater();
    }
    // Removing the last leg puts a blank one in its place, so the user still has a card to fill
    // in.
    if (leg_rows_.empty()) {
        add_option_leg();
    }
    renumber_option_legs();
}

// Empties the list without adding a blank card, unlike remove_option_leg, so the caller has to
// fill it again.
void TradeEntryDialog::clear_option_legs()
{
    // Walks a copy, since each pass erases from leg_rows_ and would invalidate the iterators of a
    // loop over it.
    const std::vector<OptionLegEditor*> cards = leg_rows_;
    for (OptionLegEditor* card : cards) {
        leg_rows_.erase(std::find(leg_rows_.begin(), leg_rows_.end(), card));
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    refresh_option_structure_advice();
}

// Titles follow list order: when Leg 1 of three is removed, the former Leg 2 and Leg 3 become Leg
// 1 and Leg 2. The advice is given by position too, so it has to be worked out again after a
// shift.
void TradeEntryDialog::renumber_option_legs()
{
    int position = 1;
    for (OptionLegEditor* card : leg_rows_) {
        card->set_title(QStringLiteral("Leg ") + QString::number(position++));
    }
    refresh_option_structure_advice();
}

// Changes reported while a template is being laid out do not count as the user's own, otherwise
// the next template would ask for confirmation without cause.
void TradeEntryDialog::on_leg_changed()
{
    if (!rebuilding_legs_) {
        legs_hand_edited_ = true;
    }
    refresh_option_structure_advice();
}

void TradeEntryDialog::apply_option_template()
{
    const QString name = strategy_buttons->current_value().trimmed();
    // Typed strikes, dates and premiums would be lost without a word: ask first.
    if (legs_hand_edited_ && !leg_rows_.empty() &&
        !hooks_.prompts.question(this, QStringLiteral("Reset Legs"),
                                 QStringLiteral("Replace the legs you entered with the default legs of ") + name +
                                     QStringLiteral("?"))) {
        // The legs stay, but the strategy selection is read afresh on every pass, so they are now
        // judged against the strategy chosen at this moment.
        refresh_option_structure_advice();
        return;
    }
    // Stays set for the whole rebuild, so signals from the new cards leave legs_hand_edited_
    // alone.
    rebuilding_legs_ = true;
    clear_option_legs();
    for (const auto& leg : option_template_legs(name)) {
        add_option_leg(leg);
    }
    rebuilding_legs_ = false;
    // The cards now hold template values only, so another template may replace them without a
    // question until the next edit.
    legs_hand_edited_ = false;
}

// Compares the entered legs with the template of the chosen strategy, writes a note on each card
// and one message for the whole structure, then updates the totals. It is advisory: nothing here
// changes a leg.
void TradeEntryDialog::refresh_option_structure_advice()
{
    if (option_structure_hint == nullptr) {
        return;
    }
    if (!is_option_mode()) {
        option_structure_hint->setText(DEFAULT_OPTION_HINT);
        option_structure_hint->setStyleSheet(QString());
        refresh_option_totals();
        return;
    }
    // With no strategy selected, the legs are checked as a Single Leg.
    QString name = strategy_buttons->current_value().trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("Single Leg");
    }
    const std::vector<OptionLegRecord> legs = collect_option_legs();
    const std::vector<OptionLegRecord> expected = option_template_legs(name);
    // Each card is judged by its index, with both full lists at hand, so leg_rows_ and the
    // collected legs have to keep the same order.
    for (std::size_t i = 0; i < leg_rows_.size(); ++i) {
        const LegAdvice advice = leg_structure_advice(name, static_cast<int>(i), legs, expected);
        leg_rows_[i]->set_advice_text(advice.text, advice.warning);
    }
    const QString message = structure_guard_message(name, legs, expected);
    option_structure_hint->setText(message);
    // The warning state is derived from the message itself, so text and colours cannot disagree.
    option_structure_warning_ = structure_guard_warns(message);
    const QString theme = ui_.theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_.theme;
    const AdviceColors colors = advice_colors(option_structure_warning_, common::is_dark_theme(theme));
    option_structure_hint->setStyleSheet(QStringLiteral("padding: 4px 8px; border-radius: 6px; background-color: ") +
                                         colors.background + QStringLiteral("; border: 1px solid ") + colors.border +
                                         QStringLiteral(";"));
    refresh_option_totals();
}

void TradeEntryDialog::refresh_option_totals()
{
    if (option_set_total_lbl == nullptr) {
        return;
    }
    // In stock mode an empty list is passed, so leftover option cards do not enter the totals.
    const bool option = is_option_mode();
    const OptionEntryTotalsTexts texts =
        option_entry_totals(option, option ? collect_option_legs() : std::vector<OptionLegRecord>{});
    option_set_total_lbl->setText(texts.per_set);
    option_trade_total_lbl->setText(texts.trade);
    option_totals_hint_lbl->setText(texts.hint);
}

void TradeEntryDialog::open_chain_lookup(OptionLegEditor* row)
{
    const QString symbol = symbol_edit->text().trimmed().toUpper();
    if (symbol.isEmpty()) {
        hooks_.prompts.warning(this, QStringLiteral("Option Chain"),
                               QStringLiteral("Enter the underlying ticker first."));
        return;
    }
    // A null row, or one no longer in the list, falls back to the first card.
    OptionLegEditor* card = row;
    if (card == nullptr || std::find(leg_rows_.begin(), leg_rows_.end(), card) == leg_rows_.end()) {
        card = leg_rows_.empty() ? nullptr : leg_rows_.front();
    }
    if (card == nullptr) {
        hooks_.prompts.warning(this, QStringLiteral("Option Chain"), QStringLiteral("Add an option leg first."));
        return;
    }
    // An empty selection opens the chain on calls.
    QString right = card->right_buttons()->current_value().trimmed().toLower();
    if (right.isEmpty()) {
        right = QStringLiteral("call");
    }
    std::optional<Json> contract;
    if (hooks_.chain_lookup) {
        contract = hooks_.chain_lookup(this, symbol, right);
    } else {
        OptionChainLookupDialog dialog(symbol, right, this, hooks_.prompts);
        if (dialog.exec() == QDialog::Accepted) {
            contract = dialog.selected_contract();
        }
    }
    // A cancelled browser and a null or empty contract both leave the card as it was.
    if (!contract || contract->is_null() || contract->empty()) {
        return;
    }
    card->apply_contract(*contract);
}

void TradeEntryDialog::open_ticker_lookup()
{
    QStringList symbols;
    if (hooks_.ticker_search) {
        symbols = hooks_.ticker_search(this, ui_);
    } else {
        common::TickerLookupDialog dialog(this, ui_);
        if (dialog.exec() == QDialog::Accepted) {
            symbols = dialog.selected_symbols();
        }
    }
    if (symbols.isEmpty()) {
        return;
    }
    // Only the first picked ticker is used, since a trade has one underlying.
    const QString symbol = symbols.front().trimmed().toUpper();
    if (symbol.isEmpty()) {
        return;
    }
    symbol_edit->setText(symbol);
    // Forced, so picking the ticker already loaded fetches it again.
    lookup_symbol(true, false);
}

void TradeEntryDialog::open_thesis_builder()
{
    std::optional<Json> payload;
    if (hooks_.thesis_builder) {
        payload = hooks_.thesis_builder(this, thesis_payload_);
    } else {
        TradeThesisDialog dialog(thesis_payload_, this, scale_);
        if (dialog.exec() == QDialog::Accepted) {
            payload = dialog.thesis_payload();
        }
    }
    // Cancelling keeps the earlier thesis, whereas an accepted empty payload replaces it.
    if (!payload) {
        return;
    }
    // Anything but an object is stored as an empty one, so thesis_payload_ remains an object.
    thesis_payload_ = payload->is_object() ? *payload : Json::object();
    refresh_thesis_summary();
}

void TradeEntryDialog::clear_thesis()
{
    thesis_payload_ = Json::object();
    refresh_thesis_summary();
}

void TradeEntryDialog::refresh_thesis_summary()
{
    const QString summary = thesis_saved_summary(thesis_payload_);
    thesis_summary_lbl->setText(summary.isEmpty() ? QStringLiteral("No thesis captured yet.") : summary);
}

}  // namespace kestrava
