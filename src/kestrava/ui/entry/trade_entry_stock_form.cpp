/*
 * Builds the stock half of a trade entry from two rows of inputs and hands the values back through
 * plain getters that read the widgets directly. The entry price is the one field with state behind
 * it: two flags separate a price put in by offer_entry_price from one changed in any other way.
 * The constructor connects the spin box to that bookkeeping, and offer_entry_price consults it
 * before overwriting. The exit controls start out visible, so the owner calls show_exit to match
 * the trade's status.
 */
#include "kestrava/ui/entry/trade_entry_stock_form.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kestrava/ui/entry/trade_entry_rows.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/app_style.h"

namespace kestrava {

namespace {

// Range and decimals go in before the value because QDoubleSpinBox clamps and rounds on setValue.
// With the default two decimals, 1.2345 would be stored as 1.23; here it stays 1.2345. Negative
// input becomes 0 and anything above one million becomes one million.
QDoubleSpinBox* stock_spin(QWidget* parent, double value)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, 1000000.0);
    spin->setDecimals(4);
    spin->setValue(value);
    return spin;
}

}  // namespace

TradeEntryStockForm::TradeEntryStockForm(double scale, QWidget* parent)
    : QGroupBox(QStringLiteral("Stock Trade"), parent)
{
    auto px = [scale](int base) { return shared::scaled_px(base, scale); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(10), px(10), px(10), px(8));
    layout->setSpacing(px(6));
    auto* form = new QFormLayout();
    form->setVerticalSpacing(px(6));
    form->setHorizontalSpacing(px(10));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    side_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("Long"), QStringLiteral("long")),
                                           Choice(QStringLiteral("Short"), QStringLiteral("short"))},
                                          this);
    side_buttons_->setObjectName(QStringLiteral("stockSideButtons"));
    quantity_ = stock_spin(this, 100.0);
    quantity_->setObjectName(QStringLiteral("stockQuantity"));
    entry_price_ = stock_spin(this, 0.0);
    entry_price_->setObjectName(QStringLiteral("stockEntryPrice"));
    // A change that arrives outside offer_entry_price ends the offered state, so later offers
    // leave a nonzero price alone. The starting 0 was set before this connection and does not pass
    // through here.
    connect(entry_price_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!offering_) {
            entry_price_offered_ = false;
        }
    });
    exit_price_ = stock_spin(this, 0.0);
    exit_price_->setObjectName(QStringLiteral("stockExitPrice"));
    exit_label_ = new QLabel(QStringLiteral("Exit"), this);

    QHBoxLayout* size_layout = nullptr;
    QWidget* size_row = entry_row_widget(this, &size_layout, px(8));
    size_layout->addWidget(new QLabel(QStringLiteral("Position"), this));
    size_layout->addWidget(side_buttons_);
    size_layout->addSpacing(px(10));
    size_layout->addWidget(new QLabel(QStringLiteral("Shares"), this));
    size_layout->addWidget(quantity_, 1);
    size_layout->addStretch(1);

    QHBoxLayout* pricing_layout = nullptr;
    QWidget* pricing_row = entry_row_widget(this, &pricing_layout, px(8));
    pricing_layout->addWidget(new QLabel(QStringLiteral("Entry"), this));
    pricing_layout->addWidget(entry_price_, 1);
    pricing_layout->addSpacing(px(10));
    pricing_layout->addWidget(exit_label_);
    pricing_layout->addWidget(exit_price_, 1);
    pricing_layout->addStretch(1);

    form->addRow(QStringLiteral("Size"), size_row);
    form->addRow(QStringLiteral("Pricing"), pricing_row);
    layout->addLayout(form);
}

QString TradeEntryStockForm::side() const
{
    return side_buttons_->current_value();
}

double TradeEntryStockForm::quantity() const
{
    return quantity_->value();
}

double TradeEntryStockForm::entry_price() const
{
    return entry_price_->value();
}

double TradeEntryStockForm::exit_price() const
{
    return exit_price_->value();
}

// Hiding the exit price does not reset it: exit_price() still returns the last value, so a caller
// must check the trade's status before using it.
void TradeEntryStockForm::show_exit(bool shown)
{
    exit_label_->setVisible(shown);
    exit_price_->setVisible(shown);
    exit_price_->setEnabled(shown);
}

// Example: at 0, an offer of 12.5 is taken, and a second offer of 14 replaces it. If the user then
// types 13, the flag drops and an offer of 15 returns early. Setting the field back to 0 opens it
// to offers again.
void TradeEntryStockForm::offer_entry_price(double price)
{
    if (entry_price_->value() > 0 && !entry_price_offered_) {
        return;
    }
    // setValue emits valueChanged before it returns, so offering_ must be true around the call;
    // otherwise the handler would treat the offer as a user's change.
    offering_ = true;
    entry_price_->setValue(price);
    offering_ = false;
    entry_price_offered_ = true;
}

}  // namespace kestrava
