#include "kestrava/ui/entry/trade_entry_dialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "kestrava/app/app_identity.h"
#include "kestrava/entry/option_structure_guard.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "shared/app_style.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/market_data_status_widget.h"
#include "market/widgets/share_entry_market_widget.h"
#include "market/widgets/underlying_ma_chart.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"

namespace kestrava {

const QString TradeEntryDialog::DEFAULT_OPTION_HINT =
    QStringLiteral("Pick strategy once; legs update below. Use Find on a leg to fill strike, expiration, and premium.");

namespace {

const QString kDash = QString(QChar(0x2014));

QWidget* row_widget(QWidget* parent, QHBoxLayout** layout, int spacing)
{
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

QDateTimeEdit* date_time_edit(QWidget* parent)
{
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setCalendarPopup(true);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

QDoubleSpinBox* stock_spin(QWidget* parent, double value)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, 1000000.0);
    spin->setDecimals(4);
    spin->setValue(value);
    return spin;
}

}  // namespace

TradeEntryDialog::TradeEntryDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent,
                                   TradeEntryHooks hooks)
    : QDialog(parent), store_(store), ui_(ui_settings), scale_(common::ui_scale_of(ui_settings)),
      hooks_(std::move(hooks))
{
    const common::UiPrompts standard = common::UiPrompts::standard();
    common::UiPrompts& prompts = hooks_.prompts;
    if (!prompts.question) {
        prompts.question = standard.question;
    }
    if (!prompts.warning) {
        prompts.warning = standard.warning;
    }
    if (!prompts.critical) {
        prompts.critical = standard.critical;
    }
    setWindowTitle(QStringLiteral("New Trade Entry"));
    resize(1180, 820);
    setMinimumSize(minimum_size_for_scale(scale_));
    build_ui();
    // Where the minimum exceeds the screen the guard lowers it; the body scrolls and the button
    // box stays below it, so Save and Cancel remain reachable.
    common::clamp_top_level_widget_to_screen(this);
    on_asset_type_changed();
    on_status_changed();
}

QSize TradeEntryDialog::minimum_size_for_scale(double scale)
{
    return {common::scaled_px(900, scale), common::scaled_px(680, scale)};
}

int TradeEntryDialog::px(int base) const
{
    return common::scaled_px(base, scale_);
}

void TradeEntryDialog::build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(10), px(10), px(10), px(10));
    outer->setSpacing(px(6));
    outer->addWidget(build_context_header());

    // Widgets are made in the order of the form, which is also their tab order.
    QLayout* title_row = build_title_row();
    QWidget* hook = build_vantrelisk_hook();

    auto* wrap = new QWidget(this);
    auto* left = new QVBoxLayout(wrap);
    left->setContentsMargins(px(8), px(8), px(8), px(8));
    left->setSpacing(px(7));

    mode_hint_lbl = plain_label(QString(), "subtitleLabel", this, true);
    QGroupBox* top_box = build_trade_setup();

    mode_stack = new QStackedWidget(this);
    mode_stack->setObjectName(QStringLiteral("modeStack"));
    mode_stack->addWidget(build_stock_form());
    mode_stack->addWidget(build_option_form());

    QLayout* quick_details_row = build_details_row();
    QGroupBox* quote_box = build_quote_box();
    QGroupBox* context_box = build_trend_box();

    market_view = new common::ShareEntryMarketWidget(this, &ui_, true);
    market_view->setMinimumHeight(px(270));

    // Only the market header stays pinned: on a short screen the title and the sibling card scroll
    // away with the form rather than leaving it a sliver.
    left->addLayout(title_row);
    left->addWidget(hook);
    left->addWidget(mode_hint_lbl);
    left->addWidget(top_box);
    left->addWidget(mode_stack);
    left->addLayout(quick_details_row);
    left->addWidget(quote_box);
    left->addWidget(market_view);
    left->addWidget(context_box);
    left->addStretch(1);
    scroll = common::make_fit_scroll_area(wrap, this, "entryScroll");
    outer->addWidget(scroll, 1);

    buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_btn = buttons->button(QDialogButtonBox::Save);
    if (save_btn != nullptr) {
        save_btn->setText(QStringLiteral("Save Trade"));
        save_btn->setObjectName(QStringLiteral("saveTradeButton"));
    }
    outer->addWidget(buttons);
    connect_form_signals();
}

// The pinned card: market status and gauge, the company line and profile.
QWidget* TradeEntryDialog::build_context_header()
{
    auto* header_box = new QFrame(this);
    header_box->setObjectName(QStringLiteral("detailCard"));
    auto* header_layout = new QVBoxLayout(header_box);
    header_layout->setContentsMargins(px(8), px(7), px(8), px(7));
    header_layout->setSpacing(px(4));
    auto* market_row = new QHBoxLayout();
    market_row->setSpacing(px(8));
    market_status = new common::MarketDataStatusWidget(this, QStringLiteral("America/New_York"), 60, &ui_);
    market_gauge = new common::MarketConditionsGaugeCard(this, &ui_);
    market_row->addWidget(market_status, 1);
    market_row->addWidget(market_gauge, 3);
    auto* profile_row = new QHBoxLayout();
    profile_row->setSpacing(px(8));
    company_info = new common::CompanyInfoWidget(this);
    profile_company_lbl = plain_label(QStringLiteral("Company: ") + kDash, "sectionLabel", this, true);
    common::let_wrapped_label_shrink(profile_company_lbl);
    profile_row->addWidget(profile_company_lbl, 1);
    profile_row->addWidget(company_info, 2);
    header_layout->addLayout(market_row);
    header_layout->addLayout(profile_row);
    return header_box;
}

QLayout* TradeEntryDialog::build_title_row()
{
    auto* title_row = new QHBoxLayout();
    auto* title_col = new QVBoxLayout();
    auto* eyebrow = new QLabel(QStringLiteral("TRADE CAPTURE"), this);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* title = new QLabel(QStringLiteral("New Trade"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title_col->addWidget(eyebrow);
    title_col->addWidget(title);
    title_row->addLayout(title_col, 1);
    return title_row;
}

// "Trade Setup": ticker with Load and Search, type and status, the strategy grid, the dates and fees.
QGroupBox* TradeEntryDialog::build_trade_setup()
{
    auto* top_box = new QGroupBox(QStringLiteral("Trade Setup"), this);
    auto* top_form = new QFormLayout(top_box);
    top_form->setContentsMargins(px(10), px(10), px(10), px(8));
    top_form->setHorizontalSpacing(px(10));
    top_form->setVerticalSpacing(px(6));
    top_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    top_form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    top_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    symbol_edit = new QLineEdit(this);
    symbol_edit->setObjectName(QStringLiteral("symbolEdit"));
    symbol_edit->setPlaceholderText(QStringLiteral("AAPL"));
    symbol_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lookup_ticker_btn = new QPushButton(QStringLiteral("Search"), this);
    lookup_ticker_btn->setObjectName(QStringLiteral("tickerSearchButton"));
    lookup_ticker_btn->setToolTip(QStringLiteral("Search for a ticker by company name."));
    load_btn = new QPushButton(QStringLiteral("Load"), this);
    load_btn->setObjectName(QStringLiteral("loadButton"));
    load_btn->setToolTip(QStringLiteral("Load market data for the ticker currently entered."));
    QHBoxLayout* symbol_row = nullptr;
    QWidget* symbol_row_wrap = row_widget(this, &symbol_row, px(8));
    symbol_row->addWidget(symbol_edit, 1);
    symbol_row->addWidget(load_btn);
    symbol_row->addWidget(lookup_ticker_btn);
    auto* ticker_hint_lbl =
        plain_label(QStringLiteral("Tab out or Load to refresh market context. Search finds ticker by company name."),
                    "subtitleLabel", this, true);

    asset_type_buttons = new ChoiceButtonGroup({Choice(QStringLiteral("Stock"), QStringLiteral("stock")),
                                                Choice(QStringLiteral("Option"), QStringLiteral("option"))},
                                               this);
    asset_type_buttons->setObjectName(QStringLiteral("assetTypeButtons"));
    status_buttons = new ChoiceButtonGroup({Choice(QStringLiteral("Active"), QString::fromLatin1(ACTIVE_STATUS)),
                                            Choice(QStringLiteral("Watchlist"), QString::fromLatin1(WATCHLIST_STATUS)),
                                            Choice(QStringLiteral("Closed"), QString::fromLatin1(CLOSED_STATUS))},
                                           this);
    status_buttons->setObjectName(QStringLiteral("statusButtons"));
    std::vector<Choice> strategies;
    for (const QString& name : option_template_button_names()) {
        strategies.emplace_back(name);
    }
    ChoiceButtonOptions grid;
    grid.columns = 3;
    strategy_buttons = new ChoiceButtonGroup(strategies, this, grid);
    strategy_buttons->setObjectName(QStringLiteral("strategyButtons"));

    opened_dt = date_time_edit(this);
    opened_dt->setObjectName(QStringLiteral("openedDate"));
    closed_dt = date_time_edit(this);
    closed_dt->setObjectName(QStringLiteral("closedDate"));
    fees_spin = new QDoubleSpinBox(this);
    fees_spin->setObjectName(QStringLiteral("feesSpin"));
    fees_spin->setRange(0.0, 100000.0);
    fees_spin->setDecimals(2);
    fees_spin->setValue(0.0);
    fees_spin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strategy_label = new QLabel(QStringLiteral("Strategy"), this);
    closed_dt_label = new QLabel(QStringLiteral("Closed"), this);

    QHBoxLayout* type_status_layout = nullptr;
    QWidget* type_status_row = row_widget(this, &type_status_layout, px(8));
    type_status_layout->addWidget(new QLabel(QStringLiteral("Type"), this));
    type_status_layout->addWidget(asset_type_buttons);
    type_status_layout->addSpacing(px(10));
    type_status_layout->addWidget(new QLabel(QStringLiteral("Status"), this));
    type_status_layout->addWidget(status_buttons);
    type_status_layout->addStretch(1);

    QHBoxLayout* row3_layout = nullptr;
    QWidget* row3 = row_widget(this, &row3_layout, px(8));
    row3_layout->addWidget(new QLabel(QStringLiteral("Opened"), this));
    row3_layout->addWidget(opened_dt, 2);
    row3_layout->addSpacing(px(10));
    row3_layout->addWidget(closed_dt_label);
    row3_layout->addWidget(closed_dt, 2);
    row3_layout->addSpacing(px(10));
    row3_layout->addWidget(new QLabel(QStringLiteral("Fees"), this));
    row3_layout->addWidget(fees_spin, 1);
    row3_layout->addStretch(1);

    top_form->addRow(QStringLiteral("Ticker"), symbol_row_wrap);
    top_form->addRow(QString(), ticker_hint_lbl);
    top_form->addRow(QStringLiteral("Mode"), type_status_row);
    top_form->addRow(strategy_label, strategy_buttons);
    top_form->addRow(QStringLiteral("Timing"), row3);
    return top_box;
}

// The thesis and notes boxes side by side.
QLayout* TradeEntryDialog::build_details_row()
{
    auto* quick_details_row = new QHBoxLayout();
    quick_details_row->setSpacing(px(8));
    auto* thesis_box = new QGroupBox(QStringLiteral("Thesis"), this);
    auto* thesis_layout = new QVBoxLayout(thesis_box);
    thesis_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    thesis_layout->setSpacing(px(6));
    auto* thesis_row = new QHBoxLayout();
    thesis_btn = new QPushButton(QStringLiteral("Build / Edit"), this);
    thesis_btn->setObjectName(QStringLiteral("thesisButton"));
    clear_thesis_btn = new QPushButton(QStringLiteral("Clear"), this);
    clear_thesis_btn->setObjectName(QStringLiteral("clearThesisButton"));
    thesis_row->addWidget(thesis_btn);
    thesis_row->addWidget(clear_thesis_btn);
    thesis_row->addStretch(1);
    thesis_summary_lbl = plain_label(QStringLiteral("No thesis captured yet."), "thesisSummary", this, true);
    QFont summary_font = thesis_summary_lbl->font();
    summary_font.setItalic(true);
    thesis_summary_lbl->setFont(summary_font);
    common::let_wrapped_label_shrink(thesis_summary_lbl);
    thesis_layout->addLayout(thesis_row);
    thesis_layout->addWidget(thesis_summary_lbl);

    auto* notes_box = new QGroupBox(QStringLiteral("Notes"), this);
    auto* notes_layout = new QVBoxLayout(notes_box);
    notes_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    notes_edit = new QTextEdit(this);
    notes_edit->setObjectName(QStringLiteral("notesEdit"));
    notes_edit->setAcceptRichText(false);
    notes_edit->setPlaceholderText(QStringLiteral("Execution note, risk reminder, emotion, management plan..."));
    notes_edit->setMinimumHeight(px(76));
    notes_layout->addWidget(notes_edit);
    quick_details_row->addWidget(thesis_box, 1);
    quick_details_row->addWidget(notes_box, 1);
    return quick_details_row;
}

// "Market Snapshot": company, spot, previous close and the snapshot date of the last lookup.
QGroupBox* TradeEntryDialog::build_quote_box()
{
    auto* quote_box = new QGroupBox(QStringLiteral("Market Snapshot"), this);
    auto* quote_grid = new QGridLayout(quote_box);
    quote_grid->setContentsMargins(px(10), px(10), px(10), px(8));
    quote_grid->setHorizontalSpacing(px(10));
    quote_grid->setVerticalSpacing(px(5));
    // The ticker and the company name have no length limit: elided in one line, they cannot widen
    // the window.
    company_lbl = elided_label(QStringLiteral("Company: ") + kDash, "companyLabel", this);
    spot_lbl = plain_label(QStringLiteral("Spot: ") + kDash, "spotLabel", this);
    prev_close_lbl = plain_label(QStringLiteral("Previous Close: ") + kDash, "previousCloseLabel", this);
    as_of_lbl = elided_label(QStringLiteral("Snapshot As Of: ") + kDash, "asOfLabel", this);
    quote_grid->addWidget(company_lbl, 0, 0, 1, 2);
    quote_grid->addWidget(spot_lbl, 1, 0);
    quote_grid->addWidget(prev_close_lbl, 1, 1);
    quote_grid->addWidget(as_of_lbl, 2, 0, 1, 2);
    return quote_box;
}

// "90-Day Trend Context": the trend line over the moving-average chart.
QGroupBox* TradeEntryDialog::build_trend_box()
{
    auto* context_box = new QGroupBox(QStringLiteral("90-Day Trend Context"), this);
    auto* context_layout = new QVBoxLayout(context_box);
    context_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    context_layout->setSpacing(px(6));
    context_line = plain_label(QStringLiteral("Load a ticker to show spot, trend, MA20/50/200, and 90D movement."),
                               "trendContextLine", this, true);
    context_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    common::let_wrapped_label_shrink(context_line);
    ma_chart = new common::UnderlyingMovingAverageChart(context_box, &ui_);
    ma_chart->setMinimumHeight(px(205));
    context_layout->addWidget(context_line);
    context_layout->addWidget(ma_chart);
    return context_box;
}

void TradeEntryDialog::connect_form_signals()
{
    connect(symbol_edit, &QLineEdit::editingFinished, this, [this] { on_symbol_edit_finished(); });
    connect(lookup_ticker_btn, &QPushButton::clicked, this, [this] { open_ticker_lookup(); });
    connect(load_btn, &QPushButton::clicked, this, [this] { lookup_symbol(true, true); });
    connect(asset_type_buttons, &ChoiceButtonGroup::selection_changed, this, [this] { on_asset_type_changed(); });
    connect(status_buttons, &ChoiceButtonGroup::selection_changed, this, [this] { on_status_changed(); });
    connect(strategy_buttons, &ChoiceButtonGroup::selection_changed, this, [this] { on_inline_strategy_changed(); });
    connect(thesis_btn, &QPushButton::clicked, this, [this] { open_thesis_builder(); });
    connect(clear_thesis_btn, &QPushButton::clicked, this, [this] { clear_thesis(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { run_slot_guarded([this] { save_trade(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QWidget* TradeEntryDialog::build_stock_form()
{
    auto* box = new QGroupBox(QStringLiteral("Stock Trade"), this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(px(10), px(10), px(10), px(8));
    layout->setSpacing(px(6));
    auto* form = new QFormLayout();
    form->setVerticalSpacing(px(6));
    form->setHorizontalSpacing(px(10));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    stock_side_buttons = new ChoiceButtonGroup({Choice(QStringLiteral("Long"), QStringLiteral("long")),
                                                Choice(QStringLiteral("Short"), QStringLiteral("short"))},
                                               this);
    stock_side_buttons->setObjectName(QStringLiteral("stockSideButtons"));
    stock_qty = stock_spin(this, 100.0);
    stock_qty->setObjectName(QStringLiteral("stockQuantity"));
    stock_entry_price = stock_spin(this, 0.0);
    stock_entry_price->setObjectName(QStringLiteral("stockEntryPrice"));
    stock_exit_price = stock_spin(this, 0.0);
    stock_exit_price->setObjectName(QStringLiteral("stockExitPrice"));
    stock_exit_label = new QLabel(QStringLiteral("Exit"), this);

    QHBoxLayout* size_layout = nullptr;
    QWidget* size_row = row_widget(this, &size_layout, px(8));
    size_layout->addWidget(new QLabel(QStringLiteral("Position"), this));
    size_layout->addWidget(stock_side_buttons);
    size_layout->addSpacing(px(10));
    size_layout->addWidget(new QLabel(QStringLiteral("Shares"), this));
    size_layout->addWidget(stock_qty, 1);
    size_layout->addStretch(1);

    QHBoxLayout* pricing_layout = nullptr;
    QWidget* pricing_row = row_widget(this, &pricing_layout, px(8));
    pricing_layout->addWidget(new QLabel(QStringLiteral("Entry"), this));
    pricing_layout->addWidget(stock_entry_price, 1);
    pricing_layout->addSpacing(px(10));
    pricing_layout->addWidget(stock_exit_label);
    pricing_layout->addWidget(stock_exit_price, 1);
    pricing_layout->addStretch(1);

    form->addRow(QStringLiteral("Size"), size_row);
    form->addRow(QStringLiteral("Pricing"), pricing_row);
    layout->addLayout(form);
    return box;
}

QWidget* TradeEntryDialog::build_option_form()
{
    auto* page = new QWidget(this);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(px(7));

    auto* structure_box = new QGroupBox(QStringLiteral("Options Structure"), page);
    auto* structure_layout = new QVBoxLayout(structure_box);
    structure_layout->setContentsMargins(px(10), px(8), px(10), px(8));
    structure_layout->setSpacing(px(5));
    auto* structure_row = new QHBoxLayout();
    option_structure_hint = plain_label(DEFAULT_OPTION_HINT, "subtitleLabel", this, true);
    apply_template_btn = new QPushButton(QStringLiteral("Reset Legs From Strategy"), this);
    apply_template_btn->setObjectName(QStringLiteral("applyTemplateButton"));
    connect(apply_template_btn, &QPushButton::clicked, this, [this] { apply_option_template(); });
    structure_row->addWidget(option_structure_hint, 1);
    structure_row->addWidget(apply_template_btn);
    structure_layout->addLayout(structure_row);
    page_layout->addWidget(structure_box);

    auto* legs_box = new QGroupBox(QStringLiteral("Option Legs"), page);
    auto* legs_layout = new QVBoxLayout(legs_box);
    legs_layout->setContentsMargins(px(10), px(8), px(10), px(8));
    legs_layout->setSpacing(px(6));
    legs_list_layout = new QVBoxLayout();
    legs_list_layout->setSpacing(px(6));
    legs_layout->addLayout(legs_list_layout);
    auto* add_row = new QHBoxLayout();
    add_leg_btn = new QPushButton(QStringLiteral("Add Leg"), this);
    add_leg_btn->setObjectName(QStringLiteral("addLegButton"));
    connect(add_leg_btn, &QPushButton::clicked, this, [this] { add_option_leg(); });
    add_row->addWidget(add_leg_btn);
    add_row->addStretch(1);
    legs_layout->addLayout(add_row);
    auto* totals_row = new QWidget(this);
    auto* totals_layout = new QHBoxLayout(totals_row);
    totals_layout->setContentsMargins(0, 0, 0, 0);
    totals_layout->setSpacing(px(10));
    option_set_total_lbl = plain_label(QStringLiteral("Per Contract Set: ") + kDash, "sectionLabel", this);
    option_trade_total_lbl = plain_label(QStringLiteral("Trade Total: ") + kDash, "sectionLabel", this);
    totals_layout->addWidget(option_set_total_lbl);
    totals_layout->addWidget(option_trade_total_lbl);
    totals_layout->addStretch(1);
    legs_layout->addWidget(totals_row);
    option_totals_hint_lbl =
        plain_label(QStringLiteral("Entry totals update from the current leg prices and contract counts."),
                    "subtitleLabel", this, true);
    legs_layout->addWidget(option_totals_hint_lbl);
    page_layout->addWidget(legs_box);

    add_option_leg();
    return page;
}

QWidget* TradeEntryDialog::build_vantrelisk_hook()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(px(12), px(10), px(12), px(10));
    row->setSpacing(px(10));
    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(px(2));
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* eyebrow = new QLabel(QStringLiteral("ALSO IN ") + name.toUpper(), frame);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* body = new QLabel(QString::fromUtf8(VANTRELISK_HOOK_BODY), frame);
    body->setObjectName(QStringLiteral("subtitleLabel"));
    body->setWordWrap(true);
    text_col->addWidget(eyebrow);
    text_col->addWidget(body);
    row->addLayout(text_col, 1);
    auto* explore_btn = new QPushButton(QStringLiteral("Explore ") + name, frame);
    explore_btn->setObjectName(QStringLiteral("vantreliskExploreButton"));
    explore_btn->setProperty("kind", QStringLiteral("secondary"));
    row->addWidget(explore_btn, 0, Qt::AlignVCenter);
    connect(explore_btn, &QPushButton::clicked, this,
            [this] { open_sibling_page(this, SiblingPage::Features, hooks_.prompts.warning); });
    hide_without_site_address(explore_btn);
    return frame;
}

bool TradeEntryDialog::is_option_mode() const
{
    return asset_type_buttons->current_value() != QLatin1String("stock");
}

bool TradeEntryDialog::is_closed_status() const
{
    return status_buttons->current_value() == QLatin1String(CLOSED_STATUS);
}

void TradeEntryDialog::on_asset_type_changed()
{
    const bool option = is_option_mode();
    mode_stack->setCurrentIndex(option ? 1 : 0);
    // A stack is as tall as its tallest page; the hidden page is left out of the measure, or the
    // short stock form would sit above a blank the height of the option form.
    for (int i = 0; i < mode_stack->count(); ++i) {
        const bool shown = i == mode_stack->currentIndex();
        mode_stack->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                             shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    mode_stack->updateGeometry();
    strategy_label->setVisible(option);
    strategy_buttons->setVisible(option);
    mode_hint_lbl->setText(
        option ? QStringLiteral("Capture the option structure leg by leg, with contract lookup available on each leg.")
               : QStringLiteral("Capture shares, entry price, and stock-specific risk notes."));
    if (option && leg_rows_.empty()) {
        apply_option_template();
    }
    refresh_option_structure_advice();
}

void TradeEntryDialog::on_status_changed()
{
    const bool closed = is_closed_status();
    closed_dt_label->setVisible(closed);
    closed_dt->setVisible(closed);
    closed_dt->setEnabled(closed);
    stock_exit_label->setVisible(closed);
    stock_exit_price->setVisible(closed);
    stock_exit_price->setEnabled(closed);
    for (OptionLegEditor* card : leg_rows_) {
        card->set_exit_visible(closed);
    }
}

void TradeEntryDialog::on_inline_strategy_changed()
{
    if (asset_type_buttons->current_value() == QLatin1String("option")) {
        apply_option_template();
    }
}

TradeEntryForm TradeEntryDialog::form() const
{
    TradeEntryForm form;
    form.symbol = symbol_edit->text();
    form.asset_type = asset_type_buttons->current_value();
    form.status = status_buttons->current_value();
    form.strategy = strategy_buttons->current_value();
    form.opened = opened_dt->dateTime();
    form.closed = closed_dt->dateTime();
    form.fees = fees_spin->value();
    form.notes = notes_edit->toPlainText();
    form.stock_side = stock_side_buttons->current_value();
    form.stock_qty = stock_qty->value();
    form.stock_entry_price = stock_entry_price->value();
    form.stock_exit_price = stock_exit_price->value();
    form.legs = collect_option_legs();
    form.thesis_payload = thesis_payload_;
    return form;
}

std::vector<OptionLegRecord> TradeEntryDialog::collect_option_legs() const
{
    const bool closed = is_closed_status();
    std::vector<OptionLegRecord> legs;
    for (const OptionLegEditor* card : leg_rows_) {
        legs.push_back(card->to_record(closed));
    }
    return legs;
}

std::optional<QString> TradeEntryDialog::validate() const
{
    return validate_trade_entry(form());
}

}  // namespace kestrava
