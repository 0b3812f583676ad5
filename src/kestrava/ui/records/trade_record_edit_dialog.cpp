/*
 * Edits a saved trade through a tabbed form and builds a complete new record from it. The
 * constructor copies the trade and fills the tabs; the copy is never changed afterwards. Saving
 * starts from another copy of it, writes the form's values over that, and keeps the result only if
 * every field could be read. Data with no field on the form therefore survives, and a refused save
 * leaves the dialog open with its inputs. Legs and journal entries live in cards, whose order in
 * the lists is the order in the saved record.
 */
#include "kestrava/ui/records/trade_record_edit_dialog.h"

#include "base/values.h"
#include "kestrava/records/optional_number.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/record_dialog_frame.h"
#include "kestrava/ui/records/record_edit_rows.h"
#include "kestrava/ui/records/record_header_label.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_pl.h"
#include "shared/widgets/held_key_guard.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrava {

using trade::TradeRecord;

using namespace records;

namespace {

QLabel* subtitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("subtitleLabel"));
    label->setWordWrap(true);
    return label;
}

// Shows and accepts plain text only: stored text that looks like markup appears as written, and
// pasted formatting is dropped.
QTextEdit* plain_edit(const QString& text, int min_height, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setAcceptRichText(false);
    edit->setPlainText(text);
    edit->setMinimumHeight(min_height);
    return edit;
}

// Keeps a missing value apart from zero: the first gives a blank field, the second a number.
QString optional_text(const std::optional<double>& value)
{
    return value ? editable_number(*value) : QString();
}

// A missing key, a value that cannot be read as a number and NaN all count as no value. NaN has to
// stop here: it would pass the zero tests in thesis_tab() and std::clamp, and converting it to int
// is undefined.
std::optional<double> payload_number(const Json& payload, const char* key)
{
    const auto it = payload.find(key);
    if (it == payload.end()) {
        return std::nullopt;
    }
    const auto value = base::safe_float(*it);
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    return value;
}

// A missing key gives an empty text, which thesis_tab() takes as the sign to use its default for
// the unit and the mode.
QString payload_text(const Json& payload, const char* key)
{
    const auto it = payload.find(key);
    return it == payload.end() ? QString() : base::json_to_text(*it);
}

// A scrolling stack of cards with a trailing stretch, and its add button.
QWidget* card_page(const QString& hint, QVBoxLayout** rows_layout, QPushButton** add_button, const QString& add_text,
                   QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(subtitle(hint, page));
    auto* scroll = new QScrollArea(page);
    // Lets the card stack take the width of the view and grow with its cards; the page scrolls
    // only when they no longer fit.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    *rows_layout = new QVBoxLayout(body);
    (*rows_layout)->setContentsMargins(0, 0, 0, 0);
    (*rows_layout)->setSpacing(10);
    (*rows_layout)->addStretch(1);
    // The body has its layout by now. Qt needs that before setWidget(), or the content may not
    // show.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    *add_button = new QPushButton(add_text, page);
    (*add_button)->setProperty("kind", QStringLiteral("secondary"));
    shared::ignore_held_return(*add_button);  // each repeat would add a card
    layout->addWidget(*add_button);
    return page;
}

// Puts the card after the existing ones but before the trailing stretch, which keeps the cards at
// the top. With two cards and the stretch the count is 3, item 2 is the spacer, and the new card
// goes in at 2. A layout that does not end in a spacer gets the card at its end.
void insert_card(QVBoxLayout* layout, QWidget* card)
{
    int position = layout->count();
    if (position > 0 && layout->itemAt(position - 1)->spacerItem() != nullptr) {
        --position;
    }
    layout->insertWidget(position, card);
}

}  // namespace

// Copies the trade by writing it to its dictionary form and reading it back, the same way
// build_record() makes its working copy.
TradeRecordEditDialog::TradeRecordEditDialog(const TradeRecord& trade, QWidget* parent, shared::UiPrompts prompts,
                                             double scale)
    : QDialog(parent), trade_(TradeRecord::from_dict(trade.to_dict())), prompts_(std::move(prompts))
{
    setWindowTitle(QStringLiteral("Edit Trade - ") + trade_.symbol);
    auto frame = make_record_dialog_frame(this, QSize(980, 820), scale);
    frame.content->addWidget(subtitle(QStringLiteral("Edit saved trade fields with a form. Market snapshots and hidden "
                                                     "transaction payload metadata are preserved automatically."),
                                      this));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("editorTabs"));
    // The tab functions also create the input widgets that build_record() reads, so all four must
    // have run before a save is possible.
    tabs_->addTab(setup_tab(), QStringLiteral("Setup"));
    tabs_->addTab(position_tab(), QStringLiteral("Position"));
    tabs_->addTab(thesis_tab(), QStringLiteral("Thesis"));
    tabs_->addTab(journal_tab(), QStringLiteral("Journal"));
    frame.content->addWidget(tabs_, 1);
    // Replaces the frame's Ok and Cancel with Save and Cancel. This has to come before the Save
    // button is looked up, as it does not exist until then. Save has the accept role, so the
    // accepted signal still fires.
    frame.buttons->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    frame.buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Save Trade"));
    shared::ignore_held_return(frame.buttons->button(QDialogButtonBox::Save));
    connect(frame.buttons, &QDialogButtonBox::accepted, this, &TradeRecordEditDialog::save);
    connect(frame.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Builds the general fields. The trade id is a label that can be selected and copied but not
// edited, so the record keeps its id through a save.
QWidget* TradeRecordEditDialog::setup_tab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout();
    QLabel* id_label = record_header_label("tradeIdLabel", page);
    set_record_header_text(id_label, trade_.trade_id);
    id_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    symbol_edit_ = new QLineEdit(trade_.symbol, page);
    symbol_edit_->setObjectName(QStringLiteral("symbolEdit"));
    company_edit_ = new QLineEdit(trade_.company_name, page);
    company_edit_->setObjectName(QStringLiteral("companyEdit"));
    status_buttons_ =
        new ChoiceButtonGroup({Choice(QStringLiteral("Active"), QString::fromLatin1(trade::ACTIVE_STATUS)),
                               Choice(QStringLiteral("Watchlist"), QString::fromLatin1(trade::WATCHLIST_STATUS)),
                               Choice(QStringLiteral("Closed"), QString::fromLatin1(trade::CLOSED_STATUS))},
                              page);
    status_buttons_->setObjectName(QStringLiteral("statusButtons"));
    // The stored status is normalized first so that it can match one of the three button values;
    // build_record() normalizes it again on the way out.
    status_buttons_->set_current_value(trade::normalize_status(trade_.status));
    strategy_edit_ = new QLineEdit(trade_.strategy_template, page);
    strategy_edit_->setObjectName(QStringLiteral("strategyEdit"));
    created_edit_ = new QLineEdit(trade_.created_at, page);
    created_edit_->setObjectName(QStringLiteral("createdEdit"));
    opened_edit_ = new QLineEdit(trade_.opened_at, page);
    opened_edit_->setObjectName(QStringLiteral("openedEdit"));
    closed_edit_ = new QLineEdit(trade_.closed_at, page);
    closed_edit_->setObjectName(QStringLiteral("closedEdit"));
    fees_edit_ = new QLineEdit(editable_number(trade_.fees), page);
    fees_edit_->setObjectName(QStringLiteral("feesEdit"));
    notes_edit_ = plain_edit(trade_.notes, 130, page);
    notes_edit_->setObjectName(QStringLiteral("notesEdit"));
    form->addRow(QStringLiteral("Trade ID"), id_label);
    form->addRow(QStringLiteral("Ticker"), symbol_edit_);
    form->addRow(QStringLiteral("Company"), company_edit_);
    form->addRow(QStringLiteral("Status"), status_buttons_);
    form->addRow(QStringLiteral("Strategy Label"), strategy_edit_);
    form->addRow(QStringLiteral("Created"), created_edit_);
    form->addRow(QStringLiteral("Opened"), opened_edit_);
    form->addRow(QStringLiteral("Closed"), closed_edit_);
    form->addRow(QStringLiteral("Fees"), fees_edit_);
    form->addRow(QStringLiteral("Trade Notes"), notes_edit_);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

// Creates one of two sets of inputs: four fields for a stock trade, otherwise a page of leg cards.
// The widgets of the other set are not created, so build_record() must test the trade type before
// it touches them.
QWidget* TradeRecordEditDialog::position_tab()
{
    if (trade_.is_stock()) {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        auto* form = new QFormLayout();
        stock_side_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("Long"), QStringLiteral("long")),
                                                     Choice(QStringLiteral("Short"), QStringLiteral("short"))},
                                                    page);
        stock_side_buttons_->setObjectName(QStringLiteral("stockSideButtons"));
        stock_side_buttons_->set_current_value(trade_.stock_position_side);
        stock_qty_edit_ = new QLineEdit(optional_text(trade_.stock_quantity), page);
        stock_qty_edit_->setObjectName(QStringLiteral("stockQtyEdit"));
        stock_entry_edit_ = new QLineEdit(optional_text(trade_.stock_entry_price), page);
        stock_entry_edit_->setObjectName(QStringLiteral("stockEntryEdit"));
        stock_exit_edit_ = new QLineEdit(optional_text(trade_.stock_exit_price), page);
        stock_exit_edit_->setObjectName(QStringLiteral("stockExitEdit"));
        form->addRow(QStringLiteral("Position Side"), stock_side_buttons_);
        form->addRow(QStringLiteral("Shares"), stock_qty_edit_);
        form->addRow(QStringLiteral("Average Entry"), stock_entry_edit_);
        form->addRow(QStringLiteral("Exit Price"), stock_exit_edit_);
        layout->addLayout(form);
        layout->addStretch(1);
        return page;
    }
    QPushButton* add = nullptr;
    QWidget* page = card_page(QStringLiteral("Edit option legs below. Blank exit premium means the leg is still open."),
                              &option_rows_layout_, &add, QStringLiteral("Add Option Leg"), this);
    // card_page() has set the rows layout by now, which adding a row needs.
    for (const auto& leg : trade_.option_legs) {
        add_option_leg_row(leg);
    }
    connect(add, &QPushButton::clicked, this, [this] { add_option_leg_row(trade::OptionLegRecord{}); });
    return page;
}

// The card number comes from the length of the list, and removed cards stay in it. After removing
// the second of three legs, the next one added is "Leg 4", so no number is used twice.
void TradeRecordEditDialog::add_option_leg_row(const trade::OptionLegRecord& leg)
{
    auto* row = new OptionLegEditRow(leg, static_cast<int>(option_rows_.size()), this);
    option_rows_.push_back(row);
    insert_card(option_rows_layout_, row);
}

// New entries go to the end of the list and of the page, and are saved in that order.
void TradeRecordEditDialog::add_journal_row(const trade::JournalEntryRecord& entry)
{
    auto* row = new JournalEntryEditRow(entry, static_cast<int>(journal_rows_.size()), this);
    journal_rows_.push_back(row);
    insert_card(journal_rows_layout_, row);
}

// Fills the thesis fields from the record first and from its payload where the record's own text
// is empty. build_record() writes summary, notes and tags to both places, so they agree after a
// save.
QWidget* TradeRecordEditDialog::thesis_tab()
{
    const Json payload = trade_.thesis_payload.is_object() ? trade_.thesis_payload.get() : Json::object();
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout();
    thesis_summary_edit_ = plain_edit(
        trade_.thesis_summary.isEmpty() ? payload_text(payload, "summary") : trade_.thesis_summary, 130, page);
    thesis_summary_edit_->setObjectName(QStringLiteral("thesisSummaryEdit"));
    thesis_notes_edit_ =
        plain_edit(trade_.thesis_notes.isEmpty() ? payload_text(payload, "note") : trade_.thesis_notes, 100, page);
    thesis_notes_edit_->setObjectName(QStringLiteral("thesisNotesEdit"));
    QStringList tags = trade_.thesis_tags;
    // The payload's tags are used only if the record has none of its own, and only if they are
    // stored as an array.
    if (tags.isEmpty() && payload.contains("tags") && payload["tags"].is_array()) {
        for (const auto& tag : payload["tags"]) {
            tags << base::json_to_text(tag);
        }
    }
    thesis_tags_edit_ = new QLineEdit(tags.join(QStringLiteral(", ")), page);
    thesis_tags_edit_->setObjectName(QStringLiteral("thesisTagsEdit"));
    direction_edit_ = new QLineEdit(payload_text(payload, "direction_label"), page);
    direction_edit_->setObjectName(QStringLiteral("directionEdit"));
    move_low_edit_ = new QLineEdit(optional_text(payload_number(payload, "move_low")), page);
    move_low_edit_->setObjectName(QStringLiteral("moveLowEdit"));
    move_high_edit_ = new QLineEdit(optional_text(payload_number(payload, "move_high")), page);
    move_high_edit_->setObjectName(QStringLiteral("moveHighEdit"));
    move_unit_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("%")), Choice(QStringLiteral("$"))}, page);
    move_unit_buttons_->setObjectName(QStringLiteral("moveUnitButtons"));
    const QString unit = payload_text(payload, "move_unit");
    move_unit_buttons_->set_current_value(unit.isEmpty() ? QStringLiteral("%") : unit);
    timeline_mode_buttons_ =
        new ChoiceButtonGroup({Choice(QStringLiteral("Range"), QStringLiteral("range")),
                               Choice(QStringLiteral("Undetermined"), QStringLiteral("undetermined")),
                               Choice(QStringLiteral("Long-Hold"), QStringLiteral("long_hold"))},
                              page);
    timeline_mode_buttons_->setObjectName(QStringLiteral("timelineModeButtons"));
    const QString mode = payload_text(payload, "timeline_mode");
    timeline_mode_buttons_->set_current_value(mode.isEmpty() ? QStringLiteral("range") : mode);

    // A missing or zero low becomes 7, and a missing or zero high takes the low. With neither
    // stored, both are 7; with only a low of 10, both are 10. The low is truncated before the high
    // is derived, so a low of 0.5 becomes 0 and the high then falls back to 14, while the low
    // field shows 1.
    double low = payload_number(payload, "timeline_low_days").value_or(0.0);
    if (low == 0.0) {
        low = 7.0;
    }
    low = std::trunc(low);
    double high = payload_number(payload, "timeline_high_days").value_or(0.0);
    if (high == 0.0) {
        high = low != 0.0 ? low : 14.0;
    }
    high = std::trunc(high);
    // The limits are applied while the value is still a double, because converting one outside the
    // range of int is undefined. 1e12 becomes 3650 and -5 becomes 1.
    const auto to_days = [](double days) { return static_cast<int>(std::clamp(days, 1.0, 3650.0)); };
    timeline_low_spin_ = new QSpinBox(page);
    timeline_low_spin_->setObjectName(QStringLiteral("timelineLowSpin"));
    timeline_low_spin_->setRange(1, 3650);
    timeline_low_spin_->setValue(to_days(low));
    timeline_high_spin_ = new QSpinBox(page);
    timeline_high_spin_->setObjectName(QStringLiteral("timelineHighSpin"));
    timeline_high_spin_->setRange(1, 3650);
    timeline_high_spin_->setValue(to_days(high));

    form->addRow(QStringLiteral("Built Thesis Text"), thesis_summary_edit_);
    form->addRow(QStringLiteral("Thesis Notes"), thesis_notes_edit_);
    form->addRow(QStringLiteral("Tags"), thesis_tags_edit_);
    form->addRow(QStringLiteral("Direction"), direction_edit_);
    form->addRow(QStringLiteral("Move Low"), move_low_edit_);
    form->addRow(QStringLiteral("Move High"), move_high_edit_);
    form->addRow(QStringLiteral("Move Unit"), move_unit_buttons_);
    form->addRow(QStringLiteral("Timeline"), timeline_mode_buttons_);
    form->addRow(QStringLiteral("Timeline Low Days"), timeline_low_spin_);
    form->addRow(QStringLiteral("Timeline High Days"), timeline_high_spin_);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* TradeRecordEditDialog::journal_tab()
{
    QPushButton* add = nullptr;
    QWidget* page = card_page(QStringLiteral("Edit visible journal text here. Transaction metadata used for summaries "
                                             "is preserved."),
                              &journal_rows_layout_, &add, QStringLiteral("Add Journal Entry"), this);
    for (const auto& entry : trade_.journal_entries) {
        add_journal_row(entry);
    }
    // An added entry starts with a title already filled in. The card supplies the defaults for a
    // blank kind and date.
    connect(add, &QPushButton::clicked, this, [this] {
        trade::JournalEntryRecord entry;
        entry.title = QStringLiteral("Journal Entry");
        add_journal_row(entry);
    });
    return page;
}

// Reverses the comma join of thesis_tab(), dropping blanks: "swing, , earnings," gives "swing" and
// "earnings". Duplicates, letter case and order are kept. A comma always separates, so it cannot
// be part of a tag.
QStringList TradeRecordEditDialog::split_tags(const QString& text)
{
    QStringList tags;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty()) {
            tags << tag;
        }
    }
    return tags;
}

// Builds the record from the form without changing the dialog. It starts from a full copy, so what
// the form does not show is carried over. Bad input throws, and the half-built record is dropped
// with the exception.
TradeRecord TradeRecordEditDialog::build_record() const
{
    TradeRecord trade = TradeRecord::from_dict(trade_.to_dict());
    const QString symbol = symbol_edit_->text().trimmed().toUpper();
    if (symbol.isEmpty()) {
        throw RecordInputError("Ticker is required.");
    }
    trade.symbol = symbol;
    trade.company_name = company_edit_->text().trimmed();
    trade.status = trade::normalize_status(status_buttons_->current_value());
    trade.strategy_template = strategy_edit_->text().trimmed();
    // A blank created or opened date means "leave as stored", so clearing either field does not
    // erase the date.
    if (const QString created = created_edit_->text().trimmed(); !created.isEmpty()) {
        trade.created_at = created;
    }
    if (const QString opened = opened_edit_->text().trimmed(); !opened.isEmpty()) {
        trade.opened_at = opened;
    }
    // The closing date is kept only for a closed trade. Changing the status to another value
    // clears it even if the field still holds text.
    trade.closed_at = trade.status == QLatin1String(trade::CLOSED_STATUS) ? closed_edit_->text().trimmed() : QString();
    trade.updated_at = trade::utc_now_iso();
    // Blank fees are stored as 0, while the blank optional prices below are stored as missing.
    trade.fees = optional_float_from_text(fees_edit_->text(), QStringLiteral("Fees")).value_or(0.0);
    trade.notes = notes_edit_->toPlainText().trimmed();

    if (trade.is_stock()) {
        trade.stock_position_side = stock_side_buttons_->current_value();
        // The direction is held by the side buttons, so the count itself may not be negative. A
        // blank field stores no quantity, and zero is accepted.
        const auto shares = optional_float_from_text(stock_qty_edit_->text(), QStringLiteral("Shares"));
        if (shares && *shares < 0) {
            throw RecordInputError("Shares cannot be negative.");
        }
        trade.stock_quantity = shares;
        trade.stock_entry_price = optional_float_from_text(stock_entry_edit_->text(), QStringLiteral("Average entry"));
        trade.stock_exit_price = optional_float_from_text(stock_exit_edit_->text(), QStringLiteral("Exit price"));
    } else if (trade.is_option()) {
        trade::OptionLegList legs;
        // leg() throws on a bad card, which ends the whole build. Removed cards are skipped before
        // that, so a faulty leg can be removed to get past the message.
        for (const auto* row : option_rows_) {
            if (!row->is_removed()) {
                legs.push_back(row->leg());
            }
        }
        // Changed legs make the stored snapshot describe another position, so it is emptied;
        // unchanged legs keep it. The comparison must come before the assignment below, after
        // which both lists would be equal and the old snapshot would stay.
        if (legs != trade.option_legs) {
            trade.live_snapshot = Json::object();
        }
        trade.option_legs = legs;
    }

    trade.thesis_summary = thesis_summary_edit_->toPlainText().trimmed();
    trade.thesis_notes = thesis_notes_edit_->toPlainText().trimmed();
    trade.thesis_tags = split_tags(thesis_tags_edit_->text());
    // Edits the stored payload in place of building a new one, so keys without a field here are
    // kept. A payload that is not an object is replaced by an empty one.
    Json payload = trade.thesis_payload.is_object() ? trade.thesis_payload.get() : Json::object();
    // These copies are taken from the record fields set just above, already trimmed, so the two
    // places cannot differ.
    payload["summary"] = trade.thesis_summary.toStdString();
    payload["note"] = trade.thesis_notes.toStdString();
    Json tags = Json::array();
    for (const QString& tag : trade.thesis_tags) {
        tags.push_back(tag.toStdString());
    }
    payload["tags"] = tags;
    payload["direction_label"] = direction_edit_->text().trimmed().toStdString();
    const auto move_low = optional_float_from_text(move_low_edit_->text(), QStringLiteral("Move low"));
    const auto move_high = optional_float_from_text(move_high_edit_->text(), QStringLiteral("Move high"));
    // A blank limit removes its key instead of storing a null or zero, and payload_number() then
    // shows the field blank the next time.
    for (const auto& [key, value] : {std::pair{"move_low", move_low}, std::pair{"move_high", move_high}}) {
        if (value) {
            payload[key] = *value;
        } else {
            payload.erase(key);
        }
    }
    payload["move_unit"] = move_unit_buttons_->current_value().toStdString();
    payload["timeline_mode"] = timeline_mode_buttons_->current_value().toStdString();
    const int low = timeline_low_spin_->value();
    payload["timeline_low_days"] = low;
    // The high is never stored below the low: with 30 and 10 entered, both are saved as 30. The
    // field on the form is left as typed.
    payload["timeline_high_days"] = std::max(low, timeline_high_spin_->value());
    trade.thesis_payload = payload;

    // Rebuilds the list from the remaining cards, so removing all of them saves an empty journal.
    trade::JournalEntryList entries;
    for (const auto* row : journal_rows_) {
        if (!row->is_removed()) {
            entries.push_back(row->entry());
        }
    }
    trade.journal_entries = entries;
    return trade;
}

// Builds into a local record first, so a failure leaves the earlier result untouched. The dialog
// is accepted only after the result is in place, because the caller may read it as soon as the
// dialog closes.
void TradeRecordEditDialog::save()
{
    try {
        TradeRecord built = build_record();
        record_ = std::move(built);
    } catch (const std::exception& error) {
        // Without a warning callback the save is still refused, only without a message. Any
        // standard exception is handled here, not just the input errors, so none of them leaves
        // the slot.
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Edit Trade"), QString::fromUtf8(error.what()));
        }
        return;
    }
    accept();
}

}  // namespace kestrava
