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

OptionLegEditRow::OptionLegEditRow(const OptionLegRecord& leg, int index, QWidget* parent) : QFrame(parent)
{
    title = new QLabel(QStringLiteral("Leg %1").arg(index + 1), this);
    remove_btn = new QPushButton(QStringLiteral("Remove"), this);
    QFormLayout* form = card_frame(this, title, remove_btn);
    connect(remove_btn, &QPushButton::clicked, this, &OptionLegEditRow::remove);

    side_buttons = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Buy"), QStringLiteral("buy")), Choice(QStringLiteral("Sell"), QStringLiteral("sell"))}, this);
    side_buttons->set_current_value(leg.side);
    right_buttons = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Call"), QStringLiteral("call")), Choice(QStringLiteral("Put"), QStringLiteral("put"))}, this);
    right_buttons->set_current_value(leg.right);
    contracts_spin = new QSpinBox(this);
    contracts_spin->setRange(1, 10000);
    contracts_spin->setValue(std::max(1, leg.contracts));
    strike_edit = new QLineEdit(leg.strike > 0 || leg.strike < 0 ? editable_number(leg.strike) : QString(), this);
    expiration_edit = new QLineEdit(leg.expiration, this);
    expiration_edit->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    entry_edit = new QLineEdit(leg.entry_price ? editable_number(*leg.entry_price) : QString(), this);
    entry_edit->setPlaceholderText(QStringLiteral("Entry premium"));
    exit_edit = new QLineEdit(leg.exit_price ? editable_number(*leg.exit_price) : QString(), this);
    exit_edit->setPlaceholderText(QStringLiteral("Blank if still open"));
    form->addRow(QStringLiteral("Side"), side_buttons);
    form->addRow(QStringLiteral("Type"), right_buttons);
    form->addRow(QStringLiteral("Contracts"), contracts_spin);
    form->addRow(QStringLiteral("Strike"), strike_edit);
    form->addRow(QStringLiteral("Expiration"), expiration_edit);
    form->addRow(QStringLiteral("Entry Premium"), entry_edit);
    form->addRow(QStringLiteral("Exit Premium"), exit_edit);
}

void OptionLegEditRow::remove()
{
    removed_ = true;
    hide();
}

OptionLegRecord OptionLegEditRow::leg() const
{
    const auto strike = optional_float_from_text(strike_edit->text(), QStringLiteral("Leg strike"));
    if (!strike || *strike <= 0) {
        throw RecordInputError("Each option leg needs a strike greater than zero.");
    }
    const QString expiration = expiration_edit->text().trimmed();
    if (expiration.isEmpty()) {
        throw RecordInputError("Each option leg needs an expiration.");
    }
    OptionLegRecord out;
    out.entry_price = optional_float_from_text(entry_edit->text(), QStringLiteral("Entry premium"));
    out.exit_price = optional_float_from_text(exit_edit->text(), QStringLiteral("Exit premium"));
    out.side = side_buttons->current_value();
    out.contracts = contracts_spin->value();
    out.right = right_buttons->current_value();
    out.strike = *strike;
    out.expiration = expiration;
    return out;
}

JournalEntryEditRow::JournalEntryEditRow(const JournalEntryRecord& entry, int index, QWidget* parent)
    : QFrame(parent), entry_id_(entry.entry_id), payload_(entry.payload.is_object() ? entry.payload.get() : Json::object())
{
    auto* title = new QLabel(QStringLiteral("Journal Entry %1").arg(index + 1), this);
    remove_btn = new QPushButton(QStringLiteral("Remove"), this);
    QFormLayout* form = card_frame(this, title, remove_btn);
    connect(remove_btn, &QPushButton::clicked, this, &JournalEntryEditRow::remove);

    created_edit = new QLineEdit(entry.created_at, this);
    kind_edit = new QLineEdit(entry.kind.isEmpty() ? QStringLiteral("note") : entry.kind, this);
    title_edit = new QLineEdit(entry.title, this);
    note_edit = new QTextEdit(this);
    note_edit->setAcceptRichText(false);
    note_edit->setPlainText(entry.note);
    note_edit->setMinimumHeight(90);
    form->addRow(QStringLiteral("Created"), created_edit);
    form->addRow(QStringLiteral("Kind"), kind_edit);
    form->addRow(QStringLiteral("Title"), title_edit);
    form->addRow(QStringLiteral("Note"), note_edit);
}

void JournalEntryEditRow::remove()
{
    removed_ = true;
    hide();
}

JournalEntryRecord JournalEntryEditRow::entry() const
{
    JournalEntryRecord out;
    out.entry_id = entry_id_;
    const QString created = created_edit->text().trimmed();
    out.created_at = created.isEmpty() ? utc_now_iso() : created;
    const QString kind = kind_edit->text().trimmed().toLower();
    out.kind = kind.isEmpty() ? QStringLiteral("note") : kind;
    out.title = title_edit->text().trimmed();
    out.note = note_edit->toPlainText().trimmed();
    out.payload = payload_;
    return out;
}

}  // namespace kestrava
