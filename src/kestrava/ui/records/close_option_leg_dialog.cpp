/*
 * Offers the open legs of one trade for closing and shows what the trade would look like
 * afterwards. The dialog holds its own copy of the trade, so positions found in the constructor
 * stay valid while it is open. Choosing a leg copies its mark into the exit field, and a new leg
 * or premium redraws the preview, which also decides whether the close button is enabled. After
 * acceptance the caller reads leg_index(), exit_price() and note(); the trade itself is not
 * changed here.
 */
#include "kestrava/ui/records/close_option_leg_dialog.h"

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
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrava {

using namespace records;

CloseOptionLegDialog::CloseOptionLegDialog(const trade::TradeRecord& trade, QWidget* parent, shared::UiPrompts prompts,
                                           double scale)
    : QDialog(parent), trade_(trade), prompts_(std::move(prompts))
{
    // Keeps positions in the full leg list, not counts among the open ones. With legs closed,
    // open, open this stores 1 and 2, and those numbers later index option_legs directly.
    for (qsizetype i = 0; i < trade_.option_legs.size(); ++i) {
        if (trade_.option_legs[i].is_open()) {
            open_indices_.push_back(static_cast<int>(i));
        }
    }
    setWindowTitle(QStringLiteral("Close Option Leg"));
    auto frame = make_record_dialog_frame(this, QSize(760, 640), scale);
    auto* layout = frame.content;

    current_browser_ = add_record_browser_box(this, layout, QStringLiteral("Current Option Structure"), 150);
    current_browser_->setObjectName(QStringLiteral("currentBrowser"));
    current_browser_->setHtml(current_structure_html());

    std::vector<Choice> choices;
    for (int idx : open_indices_) {
        choices.emplace_back(option_leg_label(trade_.option_legs[static_cast<std::size_t>(idx)], idx),
                             QString::number(idx));
    }
    // The placeholder carries -1 so that leg_index() returns it, selected_leg() then yields no
    // leg, and the close button stays disabled.
    if (choices.empty()) {
        choices.emplace_back(QStringLiteral("No open legs"), QStringLiteral("-1"));
    }
    ChoiceButtonOptions options;
    options.columns = 1;
    leg_buttons_ = new ChoiceButtonGroup(choices, this, options);
    leg_buttons_->setObjectName(QStringLiteral("legButtons"));
    exit_spin_ = new QDoubleSpinBox(this);
    exit_spin_->setObjectName(QStringLiteral("exitSpin"));
    exit_spin_->setRange(0.0, 100000.0);
    exit_spin_->setDecimals(4);
    exit_spin_->setSingleStep(0.05);
    note_edit_ = new QTextEdit(this);
    note_edit_->setObjectName(QStringLiteral("noteEdit"));
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlaceholderText(QStringLiteral("Optional close note."));
    note_edit_->setMinimumHeight(90);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Leg"), leg_buttons_);
    form->addRow(QStringLiteral("Exit Premium"), exit_spin_);
    form->addRow(QStringLiteral("Note"), note_edit_);
    layout->addLayout(form);

    preview_browser_ = add_record_browser_box(this, layout, QStringLiteral("Projected After Closing Leg"), 150);
    preview_browser_->setObjectName(QStringLiteral("previewBrowser"));

    close_button_ = frame.buttons->button(QDialogButtonBox::Ok);
    shared::ignore_held_return(close_button_);
    close_button_->setObjectName(QStringLiteral("closeButton"));
    close_button_->setText(QStringLiteral("Close Leg"));
    connect(frame.buttons, &QDialogButtonBox::accepted, this, &CloseOptionLegDialog::accept);
    connect(frame.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(leg_buttons_, &ChoiceButtonGroup::selection_changed, this,
            [this](const QString&) { on_leg_selection_changed(); });
    connect(exit_spin_, &QDoubleSpinBox::valueChanged, this, [this](double) { refresh_preview(); });
    // The connections above report later changes only, so the first mark and preview are filled in
    // here. This has to follow the creation of the preview box and the close button, because
    // refresh_preview() uses both.
    on_leg_selection_changed();
}

int CloseOptionLegDialog::leg_index() const
{
    // toInt() gives 0 for text that is no number, and 0 is a real leg position. The ok flag keeps
    // the two apart, so unreadable text becomes -1.
    bool ok = false;
    const int value = leg_buttons_->current_value().toInt(&ok);
    return ok ? value : -1;
}

double CloseOptionLegDialog::exit_price() const
{
    return exit_spin_->value();
}

QString CloseOptionLegDialog::note() const
{
    return note_edit_->toPlainText().trimmed();
}

// The pointer refers into trade_, so it must not outlive the dialog. An index outside the list
// gives -1 and a null pointer together, so callers can test either.
std::pair<int, const trade::OptionLegRecord*> CloseOptionLegDialog::selected_leg() const
{
    const int idx = leg_index();
    if (idx >= 0 && idx < static_cast<int>(trade_.option_legs.size())) {
        return {idx, &trade_.option_legs[static_cast<std::size_t>(idx)]};
    }
    return {-1, nullptr};
}

std::optional<double> CloseOptionLegDialog::selected_mark() const
{
    const int idx = leg_index();
    const auto marks = trade::option_marks(trade_);
    // The marks are matched to legs by position. The result is empty both when the list has no
    // entry at that position and when the entry itself holds no mark.
    if (idx >= 0 && idx < static_cast<int>(marks.size())) {
        return marks[static_cast<std::size_t>(idx)];
    }
    return std::nullopt;
}

void CloseOptionLegDialog::on_leg_selection_changed()
{
    if (const auto mark = selected_mark()) {
        // The field rounds to its four decimals and clamps to its range: a mark of 1.23456 arrives
        // as 1.2346.
        exit_spin_->setValue(*mark);
    }
    // setValue() signals only when the number changes. Two legs that are both marked 1.25 would
    // otherwise leave the preview on the first one, as would a leg without a mark.
    refresh_preview();
}

QString CloseOptionLegDialog::current_structure_html() const
{
    const auto marks = trade::option_marks(trade_);
    const auto pnl = trade::known_pl(trade_);
    QStringList lines;
    lines << QStringLiteral("<b>Open Contracts:</b> ") + general_number(open_contracts(trade_.option_legs));
    lines << QStringLiteral("<b>Current Trade P/L:</b> ") + signed_money_text(pnl);
    lines << QStringLiteral("<b>Legs:</b>");
    for (std::size_t i = 0; i < static_cast<std::size_t>(trade_.option_legs.size()); ++i) {
        const auto& leg = trade_.option_legs[i];
        const std::optional<double> mark = i < marks.size() ? marks[i] : std::nullopt;
        QString line = escaped(option_leg_label(leg, static_cast<int>(i))) + QStringLiteral(" @ ") +
                       price_text(leg.entry_price) + QStringLiteral(" | mark ") + price_text(mark);
        if (leg.exit_price) {
            line += QStringLiteral(" | exit ") + price_text(leg.exit_price);
        }
        line += leg.is_open() ? QStringLiteral(" | open") : QStringLiteral(" | closed");
        lines << line;
    }
    return lines.join(QStringLiteral("<br>"));
}

std::optional<double> CloseOptionLegDialog::projected_known_option_pnl(int selected_index, double selected_exit) const
{
    return records::projected_known_option_pnl(trade_, trade::option_marks(trade_), selected_index, selected_exit);
}

void CloseOptionLegDialog::refresh_preview()
{
    const auto [idx, leg] = selected_leg();
    const bool closable = leg != nullptr && leg->is_open() && exit_spin_->value() >= 0;
    // The button is set before the early return below, so it is also disabled when no leg is
    // selected.
    close_button_->setEnabled(!open_indices_.empty() && closable);
    if (leg == nullptr) {
        preview_browser_->setHtml(QStringLiteral("<i>Select an open option leg to close.</i>"));
        return;
    }
    const double exit = exit_spin_->value();
    // Counts contracts, not legs, in the open legs that would stay. With open legs of 2 and 3
    // contracts, closing the second leaves 2 and the status Active; closing the only open leg
    // leaves 0 and Closed.
    int remaining = 0;
    for (qsizetype i = 0; i < trade_.option_legs.size(); ++i) {
        if (static_cast<int>(i) != idx && trade_.option_legs[i].is_open()) {
            remaining += trade_.option_legs[i].contracts;
        }
    }
    QStringList lines;
    lines << QStringLiteral("<b>Selected Leg:</b> ") + escaped(option_leg_label(*leg, idx));
    lines << QStringLiteral("<b>Entry Premium:</b> ") + price_text(leg->entry_price);
    lines << QStringLiteral("<b>Live Mark:</b> ") + price_text(selected_mark());
    lines << QStringLiteral("<b>Exit Premium:</b> ") + price_text(exit);
    lines << QStringLiteral("<b>Estimated P/L on This Close:</b> ") +
                 signed_money_text(option_leg_close_pnl(*leg, exit));
    lines << QStringLiteral("<b>Remaining Open Contracts:</b> ") + general_number(remaining);
    lines << QStringLiteral("<b>Projected Trade Status:</b> ") +
                 (remaining <= 0 ? QStringLiteral("Closed") : QStringLiteral("Active"));
    lines << QStringLiteral("<b>Projected Known Trade P/L:</b> ") +
                 signed_money_text(projected_known_option_pnl(idx, exit));
    preview_browser_->setHtml(lines.join(QStringLiteral("<br>")));
}

void CloseOptionLegDialog::accept()
{
    // The button is disabled in both cases; this guards an accept that arrives another way.
    QString problem;
    if (open_indices_.empty() || selected_leg().second == nullptr) {
        problem = QStringLiteral("There are no open option legs to close.");
    } else if (exit_spin_->value() < 0) {
        problem = QStringLiteral("Exit premium cannot be negative.");
    }
    // A refusal returns without reaching QDialog::accept(), so the dialog stays open with its
    // input. The warning callback may be unset, and then the refusal is silent.
    if (!problem.isEmpty()) {
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Close Option Leg"), problem);
        }
        return;
    }
    QDialog::accept();
}

}  // namespace kestrava
