/*
 * Turns one stored record into a card of input fields and reads the fields back into a new record.
 * Both card types work alike: the constructor fills the widgets from the record and sets aside
 * what has no field, and the reading method joins the two again. Nothing is written back to the
 * record passed in. The owner keeps the list of cards, asks each whether it was removed, and reads
 * the rest when it saves. A leg is checked while it is read and can be refused; an entry has its
 * blanks filled with defaults instead.
 */
#include "kestrava/ui/records/record_edit_rows.h"

#include "kestrava/records/optional_number.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/settings/choice_buttons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {

using namespace records;

namespace {

// Lays out what both card types share: a header line with the title and the remove button, then an
// empty form that the caller fills. The title and button come in already created, because each
// card makes them and connects the button to its own remove().
QFormLayout* card_frame(QFrame* card, QLabel* title, QPushButton* remove_btn)
{
    card->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout();
    title->setObjectName(QStringLiteral("sectionLabel"));
    header->addWidget(title, 1);
    remove_btn->setProperty("kind", QStringLiteral("ghost"));
    header->addWidget(remove_btn);
    layout->addLayout(header);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    return form;
}

}  // namespace

OptionLegEditRow::OptionLegEditRow(const trade::OptionLegRecord& leg, int index, QWidget* parent)
    : QFrame(parent), unknown_fields_(leg.unknown_fields)
{
    // The index counts from 0 and the title from 1, so index 2 reads "Leg 3". The number is fixed
    // here and does not change when another card is removed.
    auto* title = new QLabel(QStringLiteral("Leg %1").arg(index + 1), this);
    remove_btn_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_btn_->setObjectName(QStringLiteral("removeButton"));
    QFormLayout* form = card_frame(this, title, remove_btn_);
    connect(remove_btn_, &QPushButton::clicked, this, &OptionLegEditRow::remove);

    side_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Buy"), QStringLiteral("buy")), Choice(QStringLiteral("Sell"), QStringLiteral("sell"))},
        this);
    side_buttons_->setObjectName(QStringLiteral("sideButtons"));
    side_buttons_->set_current_value(leg.side);
    right_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Call"), QStringLiteral("call")), Choice(QStringLiteral("Put"), QStringLiteral("put"))},
        this);
    right_buttons_->setObjectName(QStringLiteral("rightButtons"));
    right_buttons_->set_current_value(leg.right);
    contracts_spin_ = new QSpinBox(this);
    contracts_spin_->setObjectName(QStringLiteral("contractsSpin"));
    contracts_spin_->setRange(1, 10000);
    // A stored count below 1 is shown as 1, and the range set above holds larger counts to 10000.
    // leg() returns the number shown.
    contracts_spin_->setValue(std::max(1, leg.contracts));
    // A strike of zero is shown as a blank field. Two comparisons are used instead of a test
    // against zero because both are false for NaN too, which therefore also shows as blank.
    strike_edit_ = new QLineEdit(leg.strike > 0 || leg.strike < 0 ? editable_number(leg.strike) : QString(), this);
    strike_edit_->setObjectName(QStringLiteral("strikeEdit"));
    expiration_edit_ = new QLineEdit(leg.expiration, this);
    expiration_edit_->setObjectName(QStringLiteral("expirationEdit"));
    expiration_edit_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    // Only a missing premium is blank: a stored 0 is a real price and is shown as a number.
    entry_edit_ = new QLineEdit(leg.entry_price ? editable_number(*leg.entry_price) : QString(), this);
    entry_edit_->setObjectName(QStringLiteral("entryEdit"));
    entry_edit_->setPlaceholderText(QStringLiteral("Entry premium"));
    exit_edit_ = new QLineEdit(leg.exit_price ? editable_number(*leg.exit_price) : QString(), this);
    exit_edit_->setObjectName(QStringLiteral("exitEdit"));
    exit_edit_->setPlaceholderText(QStringLiteral("Blank if still open"));
    form->addRow(QStringLiteral("Side"), side_buttons_);
    form->addRow(QStringLiteral("Type"), right_buttons_);
    form->addRow(QStringLiteral("Contracts"), contracts_spin_);
    form->addRow(QStringLiteral("Strike"), strike_edit_);
    form->addRow(QStringLiteral("Expiration"), expiration_edit_);
    form->addRow(QStringLiteral("Entry Premium"), entry_edit_);
    form->addRow(QStringLiteral("Exit Premium"), exit_edit_);
}

// Marks and hides the card without deleting it, so the pointer in the owner's list stays valid.
// The owner has to test is_removed() before it reads a card.
void OptionLegEditRow::remove()
{
    removed_ = true;
    hide();
}

// Reads the fields as they stand now. Strike and expiration are checked before the premiums are
// parsed, so with several bad fields the message is about the first of them in that order.
trade::OptionLegRecord OptionLegEditRow::leg() const
{
    const auto strike = optional_float_from_text(strike_edit_->text(), QStringLiteral("Leg strike"));
    // A blank strike has no value and is refused together with zero and negative ones; the
    // dereference further down relies on this.
    if (!strike || *strike <= 0) {
        throw RecordInputError("Each option leg needs a strike greater than zero.");
    }
    const QString expiration = expiration_edit_->text().trimmed();
    if (expiration.isEmpty()) {
        throw RecordInputError("Each option leg needs an expiration.");
    }
    trade::OptionLegRecord out;
    out.entry_price = optional_float_from_text(entry_edit_->text(), QStringLiteral("Entry premium"));
    out.exit_price = optional_float_from_text(exit_edit_->text(), QStringLiteral("Exit premium"));
    out.side = side_buttons_->current_value();
    out.contracts = contracts_spin_->value();
    out.right = right_buttons_->current_value();
    out.strike = *strike;
    out.expiration = expiration;
    // Without this copy, saving the form would drop the stored keys that have no field here.
    out.unknown_fields = unknown_fields_;
    return out;
}

// A stored payload that is not a JSON object is replaced by an empty one, so entry() hands out an
// object in either case. The payload has no field on the card.
JournalEntryEditRow::JournalEntryEditRow(const trade::JournalEntryRecord& entry, int index, QWidget* parent)
    : QFrame(parent), entry_id_(entry.entry_id),
      payload_(entry.payload.is_object() ? entry.payload.get() : Json::object()), unknown_fields_(entry.unknown_fields)
{
    auto* title = new QLabel(QStringLiteral("Journal Entry %1").arg(index + 1), this);
    remove_btn_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_btn_->setObjectName(QStringLiteral("removeButton"));
    QFormLayout* form = card_frame(this, title, remove_btn_);
    connect(remove_btn_, &QPushButton::clicked, this, &JournalEntryEditRow::remove);

    created_edit_ = new QLineEdit(entry.created_at, this);
    created_edit_->setObjectName(QStringLiteral("createdEdit"));
    kind_edit_ = new QLineEdit(entry.kind.isEmpty() ? QStringLiteral("note") : entry.kind, this);
    kind_edit_->setObjectName(QStringLiteral("kindEdit"));
    title_edit_ = new QLineEdit(entry.title, this);
    title_edit_->setObjectName(QStringLiteral("titleEdit"));
    note_edit_ = new QTextEdit(this);
    note_edit_->setObjectName(QStringLiteral("noteEdit"));
    // The note is stored as plain text, so pasted formatting is not taken in.
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlainText(entry.note);
    note_edit_->setMinimumHeight(90);
    form->addRow(QStringLiteral("Created"), created_edit_);
    form->addRow(QStringLiteral("Kind"), kind_edit_);
    form->addRow(QStringLiteral("Title"), title_edit_);
    form->addRow(QStringLiteral("Note"), note_edit_);
}

void JournalEntryEditRow::remove()
{
    removed_ = true;
    hide();
}

trade::JournalEntryRecord JournalEntryEditRow::entry() const
{
    trade::JournalEntryRecord out;
    out.entry_id = entry_id_;
    const QString created = created_edit_->text().trimmed();
    // A blank date is filled at the moment of reading, not when the card was added, so two reads
    // of such a card can give different times.
    out.created_at = created.isEmpty() ? trade::utc_now_iso() : created;
    // Kinds are stored trimmed and in lower case: " Review " becomes "review", and a blank one
    // becomes "note".
    const QString kind = kind_edit_->text().trimmed().toLower();
    out.kind = kind.isEmpty() ? QStringLiteral("note") : kind;
    out.title = title_edit_->text().trimmed();
    out.note = note_edit_->toPlainText().trimmed();
    out.payload = payload_;
    out.unknown_fields = unknown_fields_;
    return out;
}

}  // namespace kestrava
