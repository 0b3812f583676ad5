/*
 * Builds the option page and keeps its leg cards, the structure hint and the totals in step. The
 * list of cards is the shared state: adding, removing, clearing or editing a card ends in
 * refresh_advice(), which reads the legs back from the cards, compares them with the chosen
 * strategy's template and then updates the totals. Mode, strategy and status are read from the
 * setup box at each call and not stored, so a change there shows here only once refresh_advice()
 * or show_exits() is called.
 */
#include "kestrava/ui/entry/trade_entry_option_legs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kestrava/entry/option_entry_totals.h"
#include "kestrava/entry/option_structure_guard.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/entry/trade_entry_setup_box.h"
#include "kestrava/ui/kit/plain_label.h"
#include "shared/app_style.h"
#include "shared/theme.h"
#include "shared/widgets/held_key_guard.h"

namespace kestrava {

using trade::OptionLegList;

namespace {

// Stands in both totals until the first refresh_totals() replaces it.
const QString kDash = QString(QChar(0x2014));

}  // namespace

QString default_option_structure_hint()
{
    return QStringLiteral(
        "Pick strategy once; legs update below. Use Find on a leg to fill strike, expiration, and premium.");
}

TradeEntryOptionLegs::TradeEntryOptionLegs(const TradeEntrySetupBox* setup, const UiSettings* ui_settings, double scale,
                                           shared::UiPrompts::Question question, QWidget* parent)
    : QWidget(parent), setup_(setup), ui_(ui_settings), question_(std::move(question))
{
    auto px = [scale](int base) { return shared::scaled_px(base, scale); };
    auto* page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(px(7));

    auto* structure_box = new QGroupBox(QStringLiteral("Options Structure"), this);
    auto* structure_layout = new QVBoxLayout(structure_box);
    structure_layout->setContentsMargins(px(10), px(8), px(10), px(8));
    structure_layout->setSpacing(px(5));
    auto* structure_row = new QHBoxLayout();
    structure_hint_ = plain_label(default_option_structure_hint(), "subtitleLabel", this, true);
    apply_template_btn_ = new QPushButton(QStringLiteral("Reset Legs From Strategy"), this);
    apply_template_btn_->setObjectName(QStringLiteral("applyTemplateButton"));
    connect(apply_template_btn_, &QPushButton::clicked, this, [this] { apply_template(); });
    shared::ignore_held_return(apply_template_btn_);  // it may ask first, and would ask again
    structure_row->addWidget(structure_hint_, 1);
    structure_row->addWidget(apply_template_btn_);
    structure_layout->addLayout(structure_row);
    page_layout->addWidget(structure_box);

    auto* legs_box = new QGroupBox(QStringLiteral("Option Legs"), this);
    auto* legs_layout = new QVBoxLayout(legs_box);
    legs_layout->setContentsMargins(px(10), px(8), px(10), px(8));
    legs_layout->setSpacing(px(6));
    legs_list_layout_ = new QVBoxLayout();
    legs_list_layout_->setSpacing(px(6));
    legs_layout->addLayout(legs_list_layout_);
    auto* add_row = new QHBoxLayout();
    add_leg_btn_ = new QPushButton(QStringLiteral("Add Leg"), this);
    add_leg_btn_->setObjectName(QStringLiteral("addLegButton"));
    connect(add_leg_btn_, &QPushButton::clicked, this, [this] { add_leg(); });
    shared::ignore_held_return(add_leg_btn_);  // each repeat would add a leg
    add_row->addWidget(add_leg_btn_);
    add_row->addStretch(1);
    legs_layout->addLayout(add_row);
    auto* totals_row = new QWidget(this);
    auto* totals_layout = new QHBoxLayout(totals_row);
    totals_layout->setContentsMargins(0, 0, 0, 0);
    totals_layout->setSpacing(px(10));
    set_total_lbl_ = plain_label(QStringLiteral("Per Contract Set: ") + kDash, "sectionLabel", this);
    trade_total_lbl_ = plain_label(QStringLiteral("Trade Total: ") + kDash, "sectionLabel", this);
    totals_layout->addWidget(set_total_lbl_);
    totals_layout->addWidget(trade_total_lbl_);
    totals_layout->addStretch(1);
    legs_layout->addWidget(totals_row);
    totals_hint_lbl_ =
        plain_label(QStringLiteral("Entry totals update from the current leg prices and contract counts."),
                    "subtitleLabel", this, true);
    legs_layout->addWidget(totals_hint_lbl_);
    page_layout->addWidget(legs_box);

    // Must come last: add_leg() runs on into refresh_advice() and refresh_totals(), which write to
    // the hint and total labels made above, and it needs legs_list_layout_ to place the card.
    add_leg();
}

// Keeps the order of cards_, so leg i of the result belongs to card i, which refresh_advice()
// relies on. The setup box's status decides whether exit prices go in, not whether the exit fields
// are visible.
OptionLegList TradeEntryOptionLegs::legs() const
{
    const bool closed = setup_->is_closed_status();
    OptionLegList legs;
    for (const OptionLegEditor* card : cards_) {
        legs.push_back(card->to_record(closed));
    }
    return legs;
}

// Without a leg the card starts from a default-constructed record. The new card goes to the end of
// both cards_ and the layout, so the titles follow the order on screen.
void TradeEntryOptionLegs::add_leg(const std::optional<trade::OptionLegRecord>& leg)
{
    auto* card = new OptionLegEditor(leg.value_or(trade::OptionLegRecord{}), *ui_, this);
    connect(card, &OptionLegEditor::remove_requested, this, [this](OptionLegEditor* row) { remove_leg(row); });
    connect(card, &OptionLegEditor::chain_requested, this, &TradeEntryOptionLegs::chain_requested);
    connect(card, &OptionLegEditor::changed, this, [this] { on_leg_changed(); });
    // show_exits() reaches only the cards that exist when it is called, so a card added while the
    // status is Closed has to be set here.
    card->set_exit_visible(setup_->is_closed_status());
    cards_.push_back(card);
    legs_list_layout_->addWidget(card);
    renumber_legs();
}

// Keeps at least one card: removing the last one puts a blank card in its place. A null or unknown
// card removes nothing.
void TradeEntryOptionLegs::remove_leg(OptionLegEditor* card)
{
    const auto it = std::find(cards_.begin(), cards_.end(), card);
    if (card != nullptr && it != cards_.end()) {
        // Taken out of the list first, so that legs() no longer reads a card on its way out.
        cards_.erase(it);
        card->hide();
        card->setParent(nullptr);
        // The card may be delivering the signal that asked for its removal.
        card->deleteLater();
    }
    if (cards_.empty()) {
        add_leg();
    }
    renumber_legs();
}

// Leaves no card at all, unlike remove_leg(), so apply_template() has to add the new legs
// afterwards.
void TradeEntryOptionLegs::clear_legs()
{
    // A copy, because erasing from cards_ inside the loop would invalidate the iterators of a loop
    // over cards_ itself.
    const std::vector<OptionLegEditor*> cards = cards_;
    for (OptionLegEditor* card : cards) {
        cards_.erase(std::find(cards_.begin(), cards_.end(), card));
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    refresh_advice();
}

// Titles count from 1 in list order: when the second of three cards goes, "Leg 3" becomes "Leg 2".
void TradeEntryOptionLegs::renumber_legs()
{
    int position = 1;
    for (OptionLegEditor* card : cards_) {
        card->set_title(QStringLiteral("Leg ") + QString::number(position++));
    }
    refresh_advice();
}

// Changes reported while apply_template() rebuilds the cards are not the user's, so they must not
// make the next reset ask first.
void TradeEntryOptionLegs::on_leg_changed()
{
    if (!rebuilding_) {
        hand_edited_ = true;
    }
    refresh_advice();
}

void TradeEntryOptionLegs::show_exits(bool shown)
{
    for (OptionLegEditor* card : cards_) {
        card->set_exit_visible(shown);
    }
}

void TradeEntryOptionLegs::apply_template()
{
    const QString name = setup_->strategy().trimmed();
    // Typed strikes, dates and premiums would be lost without a word: ask first.
    if (hand_edited_ && !cards_.empty() &&
        !question_(window(), QStringLiteral("Reset Legs"),
                   QStringLiteral("Replace the legs you entered with the default legs of ") + name +
                       QStringLiteral("?"))) {
        // The strategy may have changed although the legs stay, so the kept legs are checked
        // against the current choice.
        refresh_advice();
        return;
    }
    rebuilding_ = true;
    clear_legs();
    for (const auto& leg : option_template_legs(name)) {
        // Each call reruns the advice on a half-built set: with two template legs the first run
        // sees one leg, and only the last compares the full set.
        add_leg(leg);
    }
    rebuilding_ = false;
    // Cleared only after a full rebuild; a refused question returns earlier, so the next reset
    // asks again.
    hand_edited_ = false;
}

// Only compares and reports; the legs' own values are left as entered, even when they do not fit
// the strategy.
void TradeEntryOptionLegs::refresh_advice()
{
    if (!setup_->is_option_mode()) {
        structure_hint_->setText(default_option_structure_hint());
        structure_hint_->setStyleSheet(QString());
        refresh_totals();
        return;
    }
    QString name = setup_->strategy().trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("Single Leg");
    }
    const OptionLegList current = legs();
    const OptionLegList expected = option_template_legs(name);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // The index counts from 0, so the card titled "Leg 2" is asked about as 1. It serves for
        // both the card and its record, since legs() keeps the card order.
        const LegAdvice advice = leg_structure_advice(name, static_cast<int>(i), current, expected);
        cards_[i]->set_advice_text(advice.text, advice.warning);
    }
    const QString message = structure_guard_message(name, current, expected);
    structure_hint_->setText(message);
    // Derived from the message itself, so the warning state and colours cannot disagree with the
    // text on show.
    structure_warning_ = structure_guard_warns(message);
    const QString theme = ui_->theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_->theme;
    const AdviceColors colors = advice_colors(structure_warning_, shared::is_dark_theme(theme));
    structure_hint_->setStyleSheet(QStringLiteral("padding: 4px 8px; border-radius: 6px; background-color: ") +
                                   colors.background + QStringLiteral("; border: 1px solid ") + colors.border +
                                   QStringLiteral(";"));
    refresh_totals();
}

void TradeEntryOptionLegs::refresh_totals()
{
    const bool option = setup_->is_option_mode();
    // In stock mode an empty list is passed, so cards still held from option mode do not count.
    const OptionEntryTotalsTexts texts = option_entry_totals(option, option ? legs() : OptionLegList{});
    set_total_lbl_->setText(texts.per_set);
    trade_total_lbl_->setText(texts.trade);
    totals_hint_lbl_->setText(texts.hint);
}

}  // namespace kestrava
