/*
 * Builds the form for a trade's ticker, type, status, strategy, dates and fees, and gives the
 * values back on request. The widgets hold the state: each getter reads its widget at the moment
 * of the call, so there is no second copy to keep in step. User actions are passed on as signals
 * and the box does not react to them itself; hiding the strategy or the closed date is left to the
 * caller of show_strategy() and show_closed_date().
 */
#include "kestrava/ui/entry/trade_entry_setup_box.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>

#include <vector>

#include "kestrava/entry/option_structure_guard.h"
#include "kestrava/ui/entry/trade_entry_rows.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/app_style.h"
#include "shared/widgets/held_key_guard.h"
#include "trade/trade_models.h"

namespace kestrava {

namespace {

// Starts at the local time of the call, so a new form shows practically the same moment as both
// opened and closed date.
QDateTimeEdit* date_time_edit(QWidget* parent)
{
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setCalendarPopup(true);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

}  // namespace

TradeEntrySetupBox::TradeEntrySetupBox(double scale, QWidget* parent) : QGroupBox(QStringLiteral("Trade Setup"), parent)
{
    auto px = [scale](int base) { return shared::scaled_px(base, scale); };
    auto* top_form = new QFormLayout(this);
    top_form->setContentsMargins(px(10), px(10), px(10), px(8));
    top_form->setHorizontalSpacing(px(10));
    top_form->setVerticalSpacing(px(6));
    // Lets the fields with an expanding size policy, such as the row widgets from
    // entry_row_widget(), fill the width of the form.
    top_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    top_form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    top_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Made in the order of the form, which is also their tab order (Search before Load).
    symbol_edit_ = new QLineEdit(this);
    symbol_edit_->setObjectName(QStringLiteral("symbolEdit"));
    symbol_edit_->setPlaceholderText(QStringLiteral("AAPL"));
    symbol_edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lookup_ticker_btn_ = new QPushButton(QStringLiteral("Search"), this);
    lookup_ticker_btn_->setObjectName(QStringLiteral("tickerSearchButton"));
    lookup_ticker_btn_->setToolTip(QStringLiteral("Search for a ticker by company name."));
    load_btn_ = new QPushButton(QStringLiteral("Load"), this);
    load_btn_->setObjectName(QStringLiteral("loadButton"));
    load_btn_->setToolTip(QStringLiteral("Load market data for the ticker currently entered."));
    QHBoxLayout* symbol_row = nullptr;
    QWidget* symbol_row_wrap = entry_row_widget(this, &symbol_row, px(8));
    symbol_row->addWidget(symbol_edit_, 1);
    // On screen Load stands before Search, the reverse of the order in which they were made;
    // placing them in the layout does not change the tab order.
    symbol_row->addWidget(load_btn_);
    symbol_row->addWidget(lookup_ticker_btn_);
    auto* ticker_hint_lbl =
        plain_label(QStringLiteral("Tab out or Load to refresh market context. Search finds ticker by company name."),
                    "subtitleLabel", this, true);

    // Each choice pairs the text on the button with the value that current_value() gives back.
    // is_option_mode() compares with "stock", so changing that value here means changing it there
    // too.
    asset_type_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("Stock"), QStringLiteral("stock")),
                                                 Choice(QStringLiteral("Option"), QStringLiteral("option"))},
                                                this);
    asset_type_buttons_->setObjectName(QStringLiteral("assetTypeButtons"));
    // The values are the trade model's own status constants, so status() can be compared with them
    // directly, as is_closed_status() does.
    status_buttons_ =
        new ChoiceButtonGroup({Choice(QStringLiteral("Active"), QString::fromLatin1(trade::ACTIVE_STATUS)),
                               Choice(QStringLiteral("Watchlist"), QString::fromLatin1(trade::WATCHLIST_STATUS)),
                               Choice(QStringLiteral("Closed"), QString::fromLatin1(trade::CLOSED_STATUS))},
                              this);
    status_buttons_->setObjectName(QStringLiteral("statusButtons"));
    std::vector<Choice> strategies;
    // The names come from the same module as the leg templates, and a name serves as both text and
    // value, so strategy() can be handed to option_template_legs() as it is.
    for (const QString& name : option_template_button_names()) {
        strategies.emplace_back(name);
    }
    ChoiceButtonOptions grid;
    grid.columns = 3;
    strategy_buttons_ = new ChoiceButtonGroup(strategies, this, grid);
    strategy_buttons_->setObjectName(QStringLiteral("strategyButtons"));

    opened_dt_ = date_time_edit(this);
    opened_dt_->setObjectName(QStringLiteral("openedDate"));
    closed_dt_ = date_time_edit(this);
    closed_dt_->setObjectName(QStringLiteral("closedDate"));
    fees_spin_ = new QDoubleSpinBox(this);
    fees_spin_->setObjectName(QStringLiteral("feesSpin"));
    // The range has to be set because a QDoubleSpinBox otherwise stops at 99.99. Values are held
    // within it and to two decimals: setting -5 gives 0.00.
    fees_spin_->setRange(0.0, 100000.0);
    fees_spin_->setDecimals(2);
    fees_spin_->setValue(0.0);
    fees_spin_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Kept as members, unlike the other labels, because they are hidden together with their
    // fields.
    strategy_label_ = new QLabel(QStringLiteral("Strategy"), this);
    closed_dt_label_ = new QLabel(QStringLiteral("Closed"), this);

    QHBoxLayout* type_status_layout = nullptr;
    QWidget* type_status_row = entry_row_widget(this, &type_status_layout, px(8));
    type_status_layout->addWidget(new QLabel(QStringLiteral("Type"), this));
    type_status_layout->addWidget(asset_type_buttons_);
    type_status_layout->addSpacing(px(10));
    type_status_layout->addWidget(new QLabel(QStringLiteral("Status"), this));
    type_status_layout->addWidget(status_buttons_);
    type_status_layout->addStretch(1);

    QHBoxLayout* row3_layout = nullptr;
    QWidget* row3 = entry_row_widget(this, &row3_layout, px(8));
    row3_layout->addWidget(new QLabel(QStringLiteral("Opened"), this));
    // The stretch factors share out the width: both dates take 2 parts, the fees 1 and the blank
    // end 1. Of 600 pixels to share, that is about 200, 200, 100 and 100, as far as the minimum
    // sizes allow. Hiding the closed date leaves its part to the others.
    row3_layout->addWidget(opened_dt_, 2);
    row3_layout->addSpacing(px(10));
    row3_layout->addWidget(closed_dt_label_);
    row3_layout->addWidget(closed_dt_, 2);
    row3_layout->addSpacing(px(10));
    row3_layout->addWidget(new QLabel(QStringLiteral("Fees"), this));
    row3_layout->addWidget(fees_spin_, 1);
    row3_layout->addStretch(1);

    top_form->addRow(QStringLiteral("Ticker"), symbol_row_wrap);
    top_form->addRow(QString(), ticker_hint_lbl);
    top_form->addRow(QStringLiteral("Mode"), type_status_row);
    top_form->addRow(strategy_label_, strategy_buttons_);
    top_form->addRow(QStringLiteral("Timing"), row3);

    // Comes on Return as well as when the field loses focus, so a listener can be called without
    // the text having changed.
    connect(symbol_edit_, &QLineEdit::editingFinished, this, &TradeEntrySetupBox::symbol_edit_finished);
    connect(lookup_ticker_btn_, &QPushButton::clicked, this, &TradeEntrySetupBox::search_requested);
    connect(load_btn_, &QPushButton::clicked, this, &TradeEntrySetupBox::load_requested);
    // Search opens the ticker search, Load a warning when no ticker is typed yet: a held key would
    // open them one after another.
    shared::ignore_held_return(lookup_ticker_btn_);
    shared::ignore_held_return(load_btn_);
    connect(asset_type_buttons_, &ChoiceButtonGroup::selection_changed, this, &TradeEntrySetupBox::asset_type_changed);
    connect(status_buttons_, &ChoiceButtonGroup::selection_changed, this, &TradeEntrySetupBox::status_changed);
    connect(strategy_buttons_, &ChoiceButtonGroup::selection_changed, this, &TradeEntrySetupBox::strategy_changed);
}

// The text exactly as typed, with its spaces and case; symbol() gives the cleaned form.
QString TradeEntrySetupBox::symbol_text() const
{
    return symbol_edit_->text();
}

// Trimmed and upper-cased, so " aapl " gives "AAPL"; a field with only spaces gives an empty
// string, which callers have to expect.
QString TradeEntrySetupBox::symbol() const
{
    return symbol_edit_->text().trimmed().toUpper();
}

// Stores the text unchanged, since symbol() cleans it when read. QLineEdit does not send
// editingFinished for setText(), so a caller that wants market data for the new ticker has to ask
// for it itself.
void TradeEntrySetupBox::set_symbol(const QString& symbol)
{
    symbol_edit_->setText(symbol);
}

QString TradeEntrySetupBox::asset_type() const
{
    return asset_type_buttons_->current_value();
}

QString TradeEntrySetupBox::status() const
{
    return status_buttons_->current_value();
}

// Still gives the last choice while the buttons are hidden, so check is_option_mode() before
// relying on it.
QString TradeEntrySetupBox::strategy() const
{
    return strategy_buttons_->current_value();
}

QDateTime TradeEntrySetupBox::opened() const
{
    return opened_dt_->dateTime();
}

// Gives the field's time even for a trade that is not closed; only is_closed_status() tells
// whether it means anything.
QDateTime TradeEntrySetupBox::closed() const
{
    return closed_dt_->dateTime();
}

double TradeEntrySetupBox::fees() const
{
    return fees_spin_->value();
}

// Any value other than "stock" counts as option mode, including an empty one.
bool TradeEntrySetupBox::is_option_mode() const
{
    return asset_type() != QLatin1String("stock");
}

bool TradeEntrySetupBox::is_closed_status() const
{
    return status() == QLatin1String(trade::CLOSED_STATUS);
}

// Hides the label with the buttons, or the form row would keep a caption without a field. The
// selection itself is kept.
void TradeEntrySetupBox::show_strategy(bool shown)
{
    strategy_label_->setVisible(shown);
    strategy_buttons_->setVisible(shown);
}

// The time in the field is kept, so showing it again brings back the earlier value rather than the
// current moment.
void TradeEntrySetupBox::show_closed_date(bool shown)
{
    closed_dt_label_->setVisible(shown);
    closed_dt_->setVisible(shown);
    closed_dt_->setEnabled(shown);
}

}  // namespace kestrava
