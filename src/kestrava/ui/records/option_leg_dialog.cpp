/*
 * Collects the fields of one new option leg and shows how it would change the trade's structure.
 * The trade may be absent, and the leg then starts an empty structure. leg() is the one place that
 * turns the fields into a record; refresh_preview() uses it on each change, and the caller can
 * read the same record after acceptance. The preview only lists what is missing, while
 * accept_leg() enforces it. Neither the given trade nor the copy held here is changed.
 */
#include "kestrava/ui/records/option_leg_dialog.h"

#include "kestrava/entry/chain_contract.h"
#include "kestrava/records/position_math.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/record_browser_box.h"
#include "kestrava/ui/records/record_dialog_frame.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_pl.h"
#include "shared/widgets/held_key_guard.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrava {

using namespace records;

OptionLegDialog::OptionLegDialog(const std::optional<trade::TradeRecord>& trade, QWidget* parent,
                                 shared::UiPrompts prompts, double scale)
    : QDialog(parent), trade_(trade), prompts_(std::move(prompts))
{
    setWindowTitle(QStringLiteral("Add Option Leg"));
    auto frame = make_record_dialog_frame(this, QSize(760, 680), scale);
    auto* layout = frame.content;

    current_browser_ = add_record_browser_box(this, layout, QStringLiteral("Current Option Structure"), 150);
    current_browser_->setObjectName(QStringLiteral("currentBrowser"));
    current_browser_->setHtml(current_structure_html());

    auto* form = new QFormLayout();
    side_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Buy"), QStringLiteral("buy")), Choice(QStringLiteral("Sell"), QStringLiteral("sell"))},
        this);
    side_buttons_->setObjectName(QStringLiteral("sideButtons"));
    contracts_spin_ = new QSpinBox(this);
    contracts_spin_->setObjectName(QStringLiteral("contractsSpin"));
    // The minimum of 1 is what keeps a leg from having no contracts; accept_leg() does not check
    // the count.
    contracts_spin_->setRange(1, 10000);
    contracts_spin_->setValue(1);
    right_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Call"), QStringLiteral("call")), Choice(QStringLiteral("Put"), QStringLiteral("put"))},
        this);
    right_buttons_->setObjectName(QStringLiteral("rightButtons"));
    strike_spin_ = new QDoubleSpinBox(this);
    strike_spin_->setObjectName(QStringLiteral("strikeSpin"));
    // The strike may be 0 here so that an untouched field can stand for a missing strike.
    // refresh_preview() and accept_leg() both read it that way, and the entry premium works alike.
    strike_spin_->setRange(0.0, 1000000.0);
    strike_spin_->setDecimals(4);
    expiration_edit_ = new QLineEdit(this);
    expiration_edit_->setObjectName(QStringLiteral("expirationEdit"));
    expiration_edit_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    entry_spin_ = new QDoubleSpinBox(this);
    entry_spin_->setObjectName(QStringLiteral("entrySpin"));
    entry_spin_->setRange(0.0, 100000.0);
    entry_spin_->setDecimals(4);
    entry_spin_->setSingleStep(0.05);
    note_edit_ = new QTextEdit(this);
    note_edit_->setObjectName(QStringLiteral("noteEdit"));
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlaceholderText(QStringLiteral("Optional leg note."));
    note_edit_->setMinimumHeight(90);
    form->addRow(QStringLiteral("Action"), side_buttons_);
    form->addRow(QStringLiteral("Contracts"), contracts_spin_);
    form->addRow(QStringLiteral("Type"), right_buttons_);
    form->addRow(QStringLiteral("Strike"), strike_spin_);
    form->addRow(QStringLiteral("Expiration"), expiration_edit_);
    form->addRow(QStringLiteral("Entry Premium"), entry_spin_);
    form->addRow(QStringLiteral("Note"), note_edit_);
    layout->addLayout(form);

    preview_browser_ = add_record_browser_box(this, layout, QStringLiteral("Projected After Adding Leg"), 150);
    preview_browser_->setObjectName(QStringLiteral("previewBrowser"));

    frame.buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Add Leg"));
    shared::ignore_held_return(frame.buttons->button(QDialogButtonBox::Ok));
    connect(frame.buttons, &QDialogButtonBox::accepted, this, &OptionLegDialog::accept_leg);
    connect(frame.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The signals are connected after the fields exist, because refresh_preview() reads them
    // through leg(). The note is left out, as the preview does not show it.
    connect(side_buttons_, &ChoiceButtonGroup::selection_changed, this, [this](const QString&) { refresh_preview(); });
    connect(right_buttons_, &ChoiceButtonGroup::selection_changed, this, [this](const QString&) { refresh_preview(); });
    connect(contracts_spin_, &QSpinBox::valueChanged, this, [this](int) { refresh_preview(); });
    connect(strike_spin_, &QDoubleSpinBox::valueChanged, this, [this](double) { refresh_preview(); });
    connect(expiration_edit_, &QLineEdit::textChanged, this, [this](const QString&) { refresh_preview(); });
    connect(entry_spin_, &QDoubleSpinBox::valueChanged, this, [this](double) { refresh_preview(); });
    refresh_preview();
}

// Fills only what the form asks for; other members keep their defaults. The note is not copied
// into the record and has to be fetched through note().
trade::OptionLegRecord OptionLegDialog::leg() const
{
    trade::OptionLegRecord out;
    out.side = side_buttons_->current_value();
    out.contracts = contracts_spin_->value();
    out.right = right_buttons_->current_value();
    out.strike = strike_spin_->value();
    out.expiration = expiration_edit_->text().trimmed();
    // The entry price is optional in the record but is set even for an untouched field, as 0. Code
    // that looks for a missing premium must therefore test for 0 too.
    out.entry_price = entry_spin_->value();
    return out;
}

QString OptionLegDialog::note() const
{
    return note_edit_->toPlainText().trimmed();
}

QString OptionLegDialog::current_structure_html() const
{
    // Covers a missing trade and a trade without legs in one step, and has to come before trade_
    // is dereferenced below.
    if (!trade_ || trade_->option_legs.empty()) {
        return QStringLiteral("<i>No existing option legs.</i>");
    }
    const auto marks = trade::option_marks(*trade_);
    const auto pnl = trade::known_pl(*trade_);
    QStringList lines;
    lines << QStringLiteral("<b>Open Contracts:</b> ") + general_number(open_contracts(trade_->option_legs));
    lines << QStringLiteral("<b>Net Entry Basis:</b> ") +
                 debit_credit_text(option_legs_entry_value(trade_->option_legs));
    lines << QStringLiteral("<b>Current Trade P/L:</b> ") + signed_money_text(pnl);
    lines << QStringLiteral("<b>Legs:</b>");
    for (std::size_t i = 0; i < static_cast<std::size_t>(trade_->option_legs.size()); ++i) {
        const auto& leg = trade_->option_legs[i];
        const std::optional<double> mark = i < marks.size() ? marks[i] : std::nullopt;
        lines << escaped(option_leg_label(leg, static_cast<int>(i))) + QStringLiteral(" @ ") +
                     price_text(leg.entry_price) + QStringLiteral(" | mark ") + price_text(mark) +
                     QStringLiteral(" | ") + (leg.is_open() ? QStringLiteral("open") : QStringLiteral("closed"));
    }
    return lines.join(QStringLiteral("<br>"));
}

void OptionLegDialog::refresh_preview()
{
    const trade::OptionLegRecord new_leg = leg();
    const trade::OptionLegList existing = trade_ ? trade_->option_legs : trade::OptionLegList{};
    // No legs means a known basis of 0, not an unknown one, so the first leg's cash effect alone
    // becomes the projected basis.
    const std::optional<double> current_basis =
        existing.empty() ? std::optional<double>(0.0) : option_legs_entry_value(existing);
    const auto new_cash = option_leg_cash_effect(new_leg);
    std::optional<double> projected;
    // The sum is formed only when both parts are known, since one part alone would look like a
    // full total. A basis of 120 and an effect of -45 give 75; if either is empty, projected stays
    // empty.
    if (current_basis && new_cash) {
        projected = *current_basis + *new_cash;
    }
    // These hints test the same fields as accept_leg(), except that a non-empty expiration is
    // enough here. A text such as Jan 17 clears the hint and is still refused when the user adds
    // the leg.
    QStringList needs;
    if (new_leg.strike <= 0) {
        needs << QStringLiteral("Strike is still missing.");
    }
    if (new_leg.expiration.isEmpty()) {
        needs << QStringLiteral("Expiration is still missing.");
    }
    if (!new_leg.entry_price || *new_leg.entry_price <= 0) {
        needs << QStringLiteral("Entry premium is still missing.");
    }
    QStringList lines;
    lines << QStringLiteral("<b>New Leg:</b> ") + escaped(option_leg_label(new_leg));
    lines << QStringLiteral("<b>New Leg Cash Effect:</b> ") + debit_credit_text(new_cash);
    lines << QStringLiteral("<b>Projected Net Entry Basis:</b> ") + debit_credit_text(projected);
    // The new leg counts as open at once, whether bought or sold: 3 open contracts and a leg of 2
    // give 5.
    lines << QStringLiteral("<b>Projected Open Contracts:</b> ") +
                 general_number(open_contracts(existing) + new_leg.contracts);
    if (!needs.isEmpty()) {
        lines << QStringLiteral("<b>Needs:</b> ") + escaped(needs.join(QLatin1Char(' ')));
    }
    preview_browser_->setHtml(lines.join(QStringLiteral("<br>")));
}

void OptionLegDialog::accept_leg()
{
    // The checks run in the order of the form and stop at the first failure, so with no strike and
    // no expiration only the strike is reported. The empty test comes before the date test to give
    // a blank field its own message.
    QString problem;
    if (strike_spin_->value() <= 0) {
        problem = QStringLiteral("Strike is required.");
    } else if (expiration_edit_->text().trimmed().isEmpty()) {
        problem = QStringLiteral("Expiration is required.");
    } else if (!is_expiration_date_text(expiration_edit_->text())) {
        // A leg is settled and priced by its expiration day: a text that is no real calendar date
        // (2027-02-30, 17/01/2025, Jan 17) would leave it open for ever.
        problem = QStringLiteral("Each option leg needs an expiration date.");
    } else if (entry_spin_->value() <= 0) {
        problem = QStringLiteral("Entry premium must be greater than zero.");
    }
    // A refusal leaves the dialog open with the fields as typed, and is silent when no warning
    // callback is set.
    if (!problem.isEmpty()) {
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Add Option Leg"), problem);
        }
        return;
    }
    accept();
}

}  // namespace kestrava
