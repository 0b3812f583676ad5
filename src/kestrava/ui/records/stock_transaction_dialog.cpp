/*
 * Lets the user enter a buy or sell and shows the result before anything is applied. The current
 * position is drawn once from a private copy of the trade, while the projection is drawn again
 * after each change of action, shares, price or fees. Preview and final payload both call the same
 * projection function with the same inputs, so the realized P/L handed to the caller is the one
 * last shown. Ok passes through a price check before the dialog closes, and the payload is meant
 * to be read after that.
 */
#include "kestrava/ui/records/stock_transaction_dialog.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/records/position_math.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/record_browser_box.h"
#include "kestrava/ui/records/record_dialog_frame.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/held_key_guard.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrava {

using namespace records;

// Keeps its own copy of the trade, so later changes to the caller's record do not reach the
// preview. The widgets are created and preset first and connected last, since refresh_preview()
// reads nearly all of them.
StockTransactionDialog::StockTransactionDialog(const trade::TradeRecord& trade, QWidget* parent,
                                               shared::UiPrompts prompts, double scale)
    : QDialog(parent), trade_(trade), prompts_(std::move(prompts))
{
    setWindowTitle(QStringLiteral("Stock Transaction"));
    auto frame = make_record_dialog_frame(this, QSize(720, 620), scale);
    auto* layout = frame.content;

    current_browser_ = add_record_browser_box(this, layout, QStringLiteral("Current Stock Position"), 132);
    current_browser_->setObjectName(QStringLiteral("currentBrowser"));
    current_browser_->setHtml(current_position_html());

    auto* form = new QFormLayout();
    action_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Buy"), QStringLiteral("buy")), Choice(QStringLiteral("Sell"), QStringLiteral("sell"))},
        this);
    action_buttons_->setObjectName(QStringLiteral("actionButtons"));
    shares_spin_ = new QDoubleSpinBox(this);
    shares_spin_->setObjectName(QStringLiteral("sharesSpin"));
    shares_spin_->setRange(0.0001, 1000000.0);
    shares_spin_->setDecimals(4);
    // Presets the size of the whole position, so closing it takes no typing. The sign is dropped:
    // -50 gives 50. A missing, zero or NaN quantity gives 100, and a fraction such as 0.5 is
    // raised to 1, though the user may still enter less.
    double preset_shares = std::fabs(trade_.stock_quantity.value_or(0.0));
    if (preset_shares == 0.0 || std::isnan(preset_shares)) {
        preset_shares = 100.0;
    }
    shares_spin_->setValue(std::max(1.0, preset_shares));
    price_spin_ = new QDoubleSpinBox(this);
    price_spin_->setObjectName(QStringLiteral("priceSpin"));
    price_spin_->setRange(0.0, 1000000.0);
    price_spin_->setDecimals(4);
    // The live price is preferred, and a missing or zero one falls back to the average entry. With
    // no live price and an entry of 42.5 the field starts at 42.5. If the chosen value is missing
    // or not finite, the field starts at 0, which accept_transaction() refuses until a price is
    // entered.
    std::optional<double> preset_price = journal::stock_live_spot(trade_);
    if (!preset_price || *preset_price == 0.0) {
        preset_price = trade_.stock_entry_price;
    }
    price_spin_->setValue(preset_price && std::isfinite(*preset_price) ? *preset_price : 0.0);
    fees_spin_ = new QDoubleSpinBox(this);
    fees_spin_->setObjectName(QStringLiteral("feesSpin"));
    fees_spin_->setRange(0.0, 100000.0);
    fees_spin_->setDecimals(2);
    note_edit_ = new QTextEdit(this);
    note_edit_->setObjectName(QStringLiteral("noteEdit"));
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlaceholderText(QStringLiteral("Optional transaction note."));
    note_edit_->setMinimumHeight(90);
    form->addRow(QStringLiteral("Action"), action_buttons_);
    form->addRow(QStringLiteral("Shares"), shares_spin_);
    form->addRow(QStringLiteral("Price"), price_spin_);
    form->addRow(QStringLiteral("Fees"), fees_spin_);
    form->addRow(QStringLiteral("Note"), note_edit_);
    layout->addLayout(form);

    preview_browser_ = add_record_browser_box(this, layout, QStringLiteral("Projected After Transaction"), 150);
    preview_browser_->setObjectName(QStringLiteral("previewBrowser"));

    frame.buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Apply"));
    shared::ignore_held_return(frame.buttons->button(QDialogButtonBox::Ok));
    connect(frame.buttons, &QDialogButtonBox::accepted, this, &StockTransactionDialog::accept_transaction);
    connect(frame.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected after the presets, so setting those does not run the preview against widgets that
    // do not exist yet. The single call at the end draws the first one.
    connect(action_buttons_, &ChoiceButtonGroup::selection_changed, this,
            [this](const QString&) { refresh_preview(); });
    for (QDoubleSpinBox* spin : {shares_spin_, price_spin_, fees_spin_}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this](double) { refresh_preview(); });
    }
    refresh_preview();
}

QString StockTransactionDialog::current_position_html() const
{
    // The quantity is signed: above zero is a long position, below zero a short one. With -30,
    // "Available to Sell" shows 0 and the "Buy/Cover" line appears with 30; with +30 that line is
    // left out.
    const double q = journal::stock_signed_quantity(trade_, true);
    const auto live = journal::stock_live_spot(trade_);
    const auto pnl = stock_panel_pl(trade_);
    QStringList rows;
    rows << QStringLiteral("<b>Position:</b> ") + journal::stock_position_text(q);
    rows << QStringLiteral("<b>Average Cost:</b> ") + price_text(trade_.stock_entry_price);
    rows << QStringLiteral("<b>Live Price:</b> ") + price_text(live);
    rows << QStringLiteral("<b>Current Trade P/L:</b> ") + signed_money_text(pnl);
    rows << QStringLiteral("<b>Available to Sell:</b> ") + general_number(std::max(0.0, q)) + QStringLiteral(" sh");
    if (std::max(0.0, -q) > 0) {
        rows << QStringLiteral("<b>Available to Buy/Cover:</b> ") + general_number(-q) + QStringLiteral(" sh");
    }
    // A closed trade can still hold its quantity, which is then the size it had and not an open
    // position. The test for zero also covers a missing quantity, so the dereference below has a
    // value.
    if (trade_.is_closed() && trade_.stock_quantity.value_or(0.0) != 0.0) {
        rows << QStringLiteral("<b>Last Closed Size:</b> ") + general_number(std::fabs(*trade_.stock_quantity)) +
                    QStringLiteral(" sh");
    }
    return rows.join(QStringLiteral("<br>"));
}

// Projects from the stored trade each time, never from the previous preview, so repeated edits do
// not add up.
void StockTransactionDialog::refresh_preview()
{
    const double shares = shares_spin_->value();
    const double price = price_spin_->value();
    const auto projection = journal::project_stock_transaction(trade_, action_buttons_->current_value(), shares, price);

    QString note;
    // Warns when the transaction crosses zero and so opens a position on the other side. If the
    // signed size goes from 100 to -50, the note names a new short of 50 sh. Ending exactly at
    // zero gives no note.
    if (projection.current_signed > 0 && projection.new_signed < 0) {
        note = QStringLiteral("<br><b>Note:</b> This closes the long and opens a short ") +
               general_number(std::fabs(projection.new_signed)) + QStringLiteral(" sh position.");
    } else if (projection.current_signed < 0 && projection.new_signed > 0) {
        note = QStringLiteral("<br><b>Note:</b> This covers the short and opens a long ") +
               general_number(std::fabs(projection.new_signed)) + QStringLiteral(" sh position.");
    }
    QStringList rows;
    rows << QStringLiteral("<b>New Position:</b> ") +
                escaped(projection.position_text.isEmpty() ? QStringLiteral("Flat") : projection.position_text);
    rows << QStringLiteral("<b>Average Cost Change:</b> ") + price_text(projection.current_avg) +
                QStringLiteral(" → ") + price_text(projection.new_avg);
    // The difference needs both averages, so the line is left out when either is missing.
    if (projection.current_avg && projection.new_avg) {
        rows << QStringLiteral("<b>Average Cost Delta:</b> ") +
                    price_text(*projection.new_avg - *projection.current_avg);
    }
    rows << QStringLiteral("<b>Estimated Realized P/L on Closed Shares:</b> ") + signed_money_text(projection.realized);
    rows << QStringLiteral("<b>Projected Open P/L at Live Price:</b> ") +
                signed_money_text(projection.projected_open_pnl);
    // Fees are listed on their own and are not part of the value: 10 shares at 25 with fees of 5
    // show 250 and 5.
    rows << QStringLiteral("<b>Transaction Value:</b> ") + money_text(shares * price);
    rows << QStringLiteral("<b>Fees:</b> ") + money_text(fees_spin_->value());
    // The note brings its own leading line break, so it is added after the join.
    preview_browser_->setHtml(rows.join(QStringLiteral("<br>")) + note);
}

// Only the price needs a check: its field allows 0, while the shares field cannot go below 0.0001.
// On refusal the dialog stays open with the inputs as they were. The warning callback may be
// empty, and the price is refused even then.
void StockTransactionDialog::accept_transaction()
{
    if (price_spin_->value() <= 0) {
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Stock Transaction"),
                             QStringLiteral("Price must be greater than zero."));
        }
        return;
    }
    accept();
}

// Computes the projection again from the current inputs instead of keeping the last preview, so it
// is correct whenever it is called. The fields belong to the dialog, so it must be read before the
// dialog is destroyed.
Json StockTransactionDialog::payload() const
{
    const QString action = action_buttons_->current_value();
    const auto projection =
        journal::project_stock_transaction(trade_, action, shares_spin_->value(), price_spin_->value());
    Json out = Json::object();
    out["action"] = action.toStdString();
    out["shares"] = shares_spin_->value();
    out["price"] = price_spin_->value();
    out["fees"] = fees_spin_->value();
    out["note"] = note_edit_->toPlainText().trimmed().toStdString();
    out["realized_pl"] = base::json_or_null(projection.realized);
    return out;
}

}  // namespace kestrava
