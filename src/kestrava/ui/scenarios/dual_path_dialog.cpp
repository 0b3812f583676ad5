#include "kestrava/ui/scenarios/dual_path_dialog.h"

#include "base/pool_task.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/scenarios/dual_path_basket.h"
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_display.h"
#include "kestrava/scenarios/dual_path_lane_html.h"
#include "kestrava/scenarios/dual_path_refresh_store.h"
#include "kestrava/scenarios/dual_path_summary_cards.h"
#include "kestrava/scenarios/dual_path_thesis.h"
#include "kestrava/scenarios/dual_path_tracking.h"
#include "kestrava/scenarios/dual_path_window_size.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrava {

using namespace dual_path;

namespace {

const QString kMyTrades = QStringLiteral("my_trades");
const QString kMarketBasket = QStringLiteral("market_basket");
const QString kNoRecord = QStringLiteral("<p>No record selected.</p>");

QLabel* plain_label(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A narrow card wraps its footer between a sign and the dollar sign ("Options +" / "$1,069"):
// an invisible word joiner keeps each signed amount on one line.
QString joined_amounts(QString line)
{
    static const QRegularExpression sign_then_dollar(QStringLiteral("([+\\-\u2212])\\$"));
    return line.replace(sign_then_dollar, QStringLiteral("\\1\u2060$"));
}

QString scope_word(const QString& scope_key)
{
    return scope_key == kMarketBasket ? QStringLiteral("market basket") : QStringLiteral("tracked");
}

QString records_word(int count)
{
    return count == 1 ? QStringLiteral(" What IF? record") : QStringLiteral(" What IF? records");
}

}  // namespace

DualPathDialogServices DualPathDialogServices::live()
{
    DualPathDialogServices services;
    services.build = live_build_services();
    return services;
}

DualPathDialog::DualPathDialog(std::shared_ptr<DualPathStore> store, const UiSettings& ui, QWidget* parent,
                               DualPathDialogServices services, common::UiPrompts prompts)
    : QDialog(parent), store_(std::move(store)), ui_(ui), services_(std::move(services)), prompts_(std::move(prompts))
{
    if (!store_) store_ = std::make_shared<DualPathStore>();
    setWindowTitle(QStringLiteral("What IF?"));
    build_ui();
    apply_window_size(ui_scale_of(ui_));
    refresh_controller_ = new BackgroundRefreshController(refresh_banner, this);
    QString first = kMyTrades;
    if (scope_count(kMyTrades) == 0 && scope_count(kMarketBasket) > 0) first = kMarketBasket;
    set_scope(first, true);
}

DualPathDialog::~DualPathDialog()
{
    stop_background_work();
}

// The window asks for more than a small screen has: the minimum is held to the screen's
// available area and the pages sit in a scroll area, so the scope row, every page button and
// Close stay reachable.
void DualPathDialog::apply_window_size(double scale)
{
    const DualPathWindowSize size = dual_path_window_size(scale);
    requested_size_ = size.initial;
    requested_minimum_ = size.minimum;
    QSize available(size.initial);
    if (QScreen* screen = common::target_widget_screen(this)) available = screen->availableGeometry().size();
    setMinimumSize(size.minimum.boundedTo(available));
    resize(size.initial.boundedTo(available));
}

void DualPathDialog::build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(8);

    auto* content = new QWidget(this);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(10, 10, 10, 0);
    root->setSpacing(8);

    auto* title = plain_label(QStringLiteral("What IF?"), content);
    title->setObjectName(QStringLiteral("titleLabel"));
    root->addWidget(title);
    // Fixed markup of our own; nothing from data enters it.
    auto* subtitle = new QLabel(
        QStringLiteral("Take the same thesis and test it two ways: <b>stock vs options</b>. Allocate the same capital. "
                       "Track both trades over the same time period. Then dig deeper than the final P/L:<br><br>"
                       "<b>How much risk did each trade take?</b><br><b>How did leverage affect the outcome?</b><br>"
                       "<b>What role did time play?</b><br><b>How different was the path\u2014not just the result?</b>"
                       "<br><br>Use <b>Market Basket</b> to run the same analysis across 20 popular tickers at once."),
        content);
    subtitle->setTextFormat(Qt::RichText);
    subtitle->setWordWrap(true);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    root->addWidget(subtitle);
    if (services_.show_sibling_card) root->addWidget(build_sibling_card());

    auto* scope_row = new QHBoxLayout();
    scope_row->addWidget(plain_label(QStringLiteral("Show"), content));
    ChoiceButtonOptions scope_options;
    scope_options.columns = 2;
    scope_buttons = new ChoiceButtonGroup({Choice(QStringLiteral("My Trades"), kMyTrades),
                                           Choice(QStringLiteral("Market Basket Trades"), kMarketBasket)},
                                          content, scope_options);
    connect(scope_buttons, &ChoiceButtonGroup::selection_changed, this, [this](const QString& value) {
        if (value != scope_key_) set_scope(value, true);
    });
    scope_row->addWidget(scope_buttons);
    scope_row->addStretch(1);
    root->addLayout(scope_row);

    stack = new QStackedWidget(content);
    tracker_page = build_tracker_page();
    builder_page = build_builder_page();
    stack->addWidget(tracker_page);
    stack->addWidget(builder_page);
    root->addWidget(stack, 1);

    outer->addWidget(common::make_fit_scroll_area(content, this, "dualPathScroll"), 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setContentsMargins(10, 0, 10, 0);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

QWidget* DualPathDialog::build_sibling_card()
{
    auto* card = new QGroupBox(this);
    card->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* eyebrow = plain_label(QStringLiteral("ALSO IN ") + name.toUpper(), card);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* body = plain_label(QString::fromUtf8(VANTRELISK_HOOK_BODY), card);
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("subtitleLabel"));
    column->addWidget(eyebrow);
    column->addWidget(body);
    row->addLayout(column, 1);
    auto* explore = new QPushButton(QStringLiteral("Explore ") + name, card);
    explore->setProperty("kind", QStringLiteral("secondary"));
    connect(explore, &QPushButton::clicked, this, [this] {
        open_sibling_page(this, SiblingPage::Features, prompts_.warning);
    });
    hide_without_site_address(explore);
    row->addWidget(explore, 0, Qt::AlignVCenter);
    return card;
}

QWidget* DualPathDialog::build_tracker_page()
{
    auto* page = new QWidget(this);
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);

    auto* action_row = new QHBoxLayout();
    add_btn = new QPushButton(QStringLiteral("Add What IF?"), page);
    refresh_btn = new QPushButton(QStringLiteral("Refresh Live Tracking"), page);
    delete_basket_btn = new QPushButton(QStringLiteral("Delete Market Basket"), page);
    delete_basket_btn->setProperty("kind", QStringLiteral("secondary"));
    delete_btn = new QPushButton(QStringLiteral("Delete Record"), page);
    delete_btn->setProperty("kind", QStringLiteral("secondary"));
    connect(add_btn, &QPushButton::clicked, this, &DualPathDialog::show_builder);
    connect(refresh_btn, &QPushButton::clicked, this, &DualPathDialog::refresh_current);
    connect(delete_basket_btn, &QPushButton::clicked, this, &DualPathDialog::delete_market_basket);
    connect(delete_btn, &QPushButton::clicked, this, &DualPathDialog::delete_current);
    for (QPushButton* b : {add_btn, refresh_btn, delete_basket_btn, delete_btn}) action_row->addWidget(b);
    action_row->addStretch(1);
    root->addLayout(action_row);

    refresh_banner = new RefreshStatusBanner(ui_, page);
    root->addWidget(refresh_banner);

    auto* totals_row = new QGridLayout();
    totals_row->setHorizontalSpacing(8);
    totals_row->setVerticalSpacing(8);
    int column = 0;
    for (const SummaryCardSpec& spec : summary_card_specs()) {
        auto* card = new QFrame(page);
        card->setObjectName(QStringLiteral("detailCard"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(2);
        auto* title = plain_label(spec.title, card);
        title->setObjectName(QStringLiteral("subtitleLabel"));
        layout->addWidget(title);
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(1);
        int row = 0;
        for (const auto& [caption, lane] : {std::pair{QStringLiteral("Stock"), QStringLiteral("stock")},
                                            std::pair{QStringLiteral("Options"), QStringLiteral("option")}}) {
            auto* eyebrow = plain_label(caption, card);
            eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
            auto* value = plain_label(QStringLiteral("-"), card);
            value->setObjectName(QStringLiteral("subtitleLabel"));
            value->setStyleSheet(QStringLiteral("font-weight: 700;"));
            grid->addWidget(eyebrow, row, 0);
            grid->addWidget(value, row, 1);
            summary_values.insert(spec.key + QLatin1Char('/') + lane, value);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        for (int i = 0; i < spec.extra_lines; ++i) {
            auto* extra = plain_label(QString(), card);
            extra->setObjectName(QStringLiteral("subtitleLabel"));
            extra->setWordWrap(true);
            layout->addWidget(extra);
            summary_values.insert(spec.key + QStringLiteral("/extra") + QString::number(i), extra);
        }
        totals_row->addWidget(card, 0, column++);
    }
    root->addLayout(totals_row);

    auto* splitter = new QSplitter(Qt::Vertical, page);
    auto* top = new QWidget(splitter);
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);
    top_layout->setSpacing(8);
    top_layout->addWidget(plain_label(QStringLiteral("Tracked Records"), top));
    record_table = new QTableWidget(0, 9, top);
    record_table->setHorizontalHeaderLabels({QStringLiteral("Opened"), QStringLiteral("Symbol"),
                                             QStringLiteral("Direction"), QStringLiteral("Budget"),
                                             QStringLiteral("Options Lane"), QStringLiteral("Stock P/L"),
                                             QStringLiteral("Option P/L"), QStringLiteral("Leader"),
                                             QStringLiteral("Target")});
    record_table->verticalHeader()->setVisible(false);
    record_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    record_table->setSelectionMode(QAbstractItemView::SingleSelection);
    record_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    record_table->setAlternatingRowColors(true);
    record_table->setShowGrid(false);
    QHeaderView* header = record_table->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < 9; ++c)
        header->setSectionResizeMode(c, c == 4 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    common::keep_columns_in_view(record_table);
    connect(record_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { on_record_selection_changed(row); });
    top_layout->addWidget(record_table, 1);

    auto* bottom = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(bottom);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(8);
    summary_line = new common::ElidedLabel(QStringLiteral("No What IF? records yet."), bottom);
    summary_line->setObjectName(QStringLiteral("sectionLabel"));
    status_line = plain_label(QString(), bottom);
    status_line->setWordWrap(true);
    status_line->setObjectName(QStringLiteral("subtitleLabel"));
    right_layout->addWidget(summary_line);
    right_layout->addWidget(status_line);
    auto* detail_split = new QSplitter(Qt::Horizontal, bottom);
    stock_browser = new QTextBrowser(detail_split);
    option_browser = new QTextBrowser(detail_split);
    detail_split->setSizes({480, 480});
    right_layout->addWidget(detail_split, 1);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setSizes({360, 500});
    root->addWidget(splitter, 1);
    return page;
}

QWidget* DualPathDialog::build_builder_page()
{
    auto* page = new QWidget(this);
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);
    auto* top_row = new QHBoxLayout();
    back_to_tracker_btn = new QPushButton(QStringLiteral("Back To Tracking"), page);
    connect(back_to_tracker_btn, &QPushButton::clicked, this, &DualPathDialog::show_tracker);
    top_row->addWidget(back_to_tracker_btn);
    top_row->addStretch(1);
    root->addLayout(top_row);

    builder_stack = new QStackedWidget(page);
    my_builder_box = new QGroupBox(QStringLiteral("Quick Add What IF?"), builder_stack);
    market_basket_box = new QGroupBox(QStringLiteral("Build Market Basket Trades"), builder_stack);
    builder_stack->addWidget(my_builder_box);
    builder_stack->addWidget(market_basket_box);
    root->addWidget(builder_stack);
    root->addStretch(1);

    auto* grid = new QGridLayout(my_builder_box);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    QWidget* box = my_builder_box;
    grid->addWidget(plain_label(QStringLiteral("Ticker"), box), 0, 0);
    symbol_edit = new QLineEdit(box);
    symbol_edit->setPlaceholderText(QStringLiteral("AAPL"));
    symbol_edit->setMaxLength(12);
    grid->addWidget(symbol_edit, 0, 1);
    grid->addWidget(plain_label(QStringLiteral("Risk Budget"), box), 0, 2);
    budget_spin = new QDoubleSpinBox(box);
    budget_spin->setRange(100, 100000000);
    budget_spin->setDecimals(2);
    budget_spin->setPrefix(QStringLiteral("$"));
    budget_spin->setValue(5000);
    grid->addWidget(budget_spin, 0, 3);
    grid->addWidget(plain_label(QStringLiteral("Timeframe"), box), 1, 0);
    timeframe_combo = new QComboBox(box);
    timeframe_combo->addItem(QStringLiteral("End of week"), QStringLiteral("end_of_week"));
    timeframe_combo->addItem(QStringLiteral("End of next week"), QStringLiteral("end_of_next_week"));
    timeframe_combo->addItem(QStringLiteral("# of weeks"), QStringLiteral("weeks"));
    grid->addWidget(timeframe_combo, 1, 1);
    grid->addWidget(plain_label(QStringLiteral("Weeks"), box), 1, 2);
    weeks_spin = new QSpinBox(box);
    weeks_spin->setRange(1, 26);
    weeks_spin->setValue(2);
    grid->addWidget(weeks_spin, 1, 3);
    connect(timeframe_combo, &QComboBox::currentIndexChanged, this, [this](int) { sync_timeframe_controls(); });
    grid->addWidget(plain_label(QStringLiteral("Thesis Direction"), box), 2, 0);
    direction_buttons = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Bullish"), QStringLiteral("up")), Choice(QStringLiteral("Bearish"), QStringLiteral("down"))},
        box);
    direction_buttons->set_current_value(QStringLiteral("up"));
    grid->addWidget(direction_buttons, 2, 1, 1, 3);
    grid->addWidget(plain_label(QStringLiteral("Minimum Move"), box), 3, 0);
    move_spin = new QDoubleSpinBox(box);
    move_spin->setRange(0.1, 1000000);
    move_spin->setDecimals(2);
    move_spin->setValue(5);
    grid->addWidget(move_spin, 3, 1);
    move_unit_combo = new QComboBox(box);
    move_unit_combo->addItem(QStringLiteral("%"), QStringLiteral("pct"));
    move_unit_combo->addItem(QStringLiteral("$"), QStringLiteral("usd"));
    grid->addWidget(move_unit_combo, 3, 2);
    grid->addWidget(plain_label(QStringLiteral("How should the app express the options thesis?"), box), 4, 0, 1, 4);
    std::vector<Choice> convictions;
    for (const auto& [label, value] : conviction_profile_choices()) convictions.emplace_back(label, value);
    ChoiceButtonOptions conviction_options;
    conviction_options.columns = 2;
    conviction_options.min_height = 36;
    conviction_buttons = new ChoiceButtonGroup(convictions, box, conviction_options);
    conviction_buttons->set_current_value(QStringLiteral("balanced"));
    grid->addWidget(conviction_buttons, 5, 0, 1, 4);
    grid->addWidget(plain_label(QStringLiteral("Notes"), box), 6, 0);
    notes_edit = new QPlainTextEdit(box);
    notes_edit->setPlaceholderText(QStringLiteral("Optional catalyst or note."));
    notes_edit->setFixedHeight(72);
    grid->addWidget(notes_edit, 6, 1, 1, 3);
    auto* help = plain_label(QStringLiteral("One click will load current market data, size the stock lane, choose the "
                                            "option structure, build the legs, and start tracking both lanes."),
                             box);
    help->setWordWrap(true);
    help->setObjectName(QStringLiteral("subtitleLabel"));
    grid->addWidget(help, 7, 0, 1, 4);
    auto* build_row = new QHBoxLayout();
    build_track_btn = new QPushButton(QStringLiteral("Build And Track"), box);
    connect(build_track_btn, &QPushButton::clicked, this, &DualPathDialog::build_and_track);
    build_progress = new QProgressBar(box);
    build_progress->setRange(0, 0);  // busy: the build reports no steps
    build_progress->setTextVisible(false);
    build_progress->setMaximumWidth(220);
    build_progress->hide();
    cancel_build_btn = new QPushButton(QStringLiteral("Cancel"), box);
    cancel_build_btn->setProperty("kind", QStringLiteral("secondary"));
    cancel_build_btn->hide();
    connect(cancel_build_btn, &QPushButton::clicked, this, &DualPathDialog::cancel_quick_add);
    build_row->addWidget(build_track_btn);
    build_row->addWidget(build_progress);
    build_row->addWidget(cancel_build_btn);
    build_row->addStretch(1);
    grid->addLayout(build_row, 8, 0, 1, 4);
    sync_timeframe_controls();

    auto* basket_grid = new QGridLayout(market_basket_box);
    basket_grid->setHorizontalSpacing(10);
    basket_grid->setVerticalSpacing(8);
    box = market_basket_box;
    basket_grid->addWidget(plain_label(QStringLiteral("Budget Per Ticker"), box), 0, 0);
    basket_budget_spin = new QDoubleSpinBox(box);
    basket_budget_spin->setRange(100, 100000000);
    basket_budget_spin->setDecimals(2);
    basket_budget_spin->setPrefix(QStringLiteral("$"));
    basket_budget_spin->setValue(2500);
    basket_grid->addWidget(basket_budget_spin, 0, 1);
    basket_grid->addWidget(plain_label(QStringLiteral("Static Basket"), box), 1, 0);
    auto* tickers = plain_label(market_basket_tickers().join(QStringLiteral(", ")), box);
    tickers->setWordWrap(true);
    tickers->setTextInteractionFlags(Qt::TextSelectableByMouse);
    basket_grid->addWidget(tickers, 1, 1, 1, 3);
    auto* basket_help = plain_label(
        QStringLiteral("The app will build one What IF? record for each ticker using the 90D trend as the thesis "
                       "input, a fixed 4-week target window, and a defined-risk options lane."),
        box);
    basket_help->setWordWrap(true);
    basket_help->setObjectName(QStringLiteral("subtitleLabel"));
    basket_grid->addWidget(basket_help, 2, 0, 1, 4);
    auto* basket_row = new QHBoxLayout();
    build_basket_btn = new QPushButton(QStringLiteral("Build Market Basket"), box);
    connect(build_basket_btn, &QPushButton::clicked, this, &DualPathDialog::build_market_basket);
    basket_row->addWidget(build_basket_btn);
    basket_row->addStretch(1);
    basket_grid->addLayout(basket_row, 3, 0, 1, 4);
    // The stack gives this box the height of the taller quick-add box: the spare height goes below
    // the button and the spare width to the tickers, not between the rows and columns.
    basket_grid->setRowStretch(4, 1);
    basket_grid->setColumnStretch(3, 1);
    return page;
}

void DualPathDialog::set_status(const QString& text)
{
    status_line->setText(text.trimmed());
}

std::vector<DualPathScenarioRecord> DualPathDialog::filtered_scenarios()
{
    std::vector<DualPathScenarioRecord> out;
    for (DualPathScenarioRecord& s : store_->load_scenarios()) {
        const QString key = s.collection_key.trimmed().isEmpty() ? kMyTrades : s.collection_key.trimmed();
        if (key == scope_key_) out.push_back(std::move(s));
    }
    return out;
}

int DualPathDialog::scope_count(const QString& scope_key)
{
    const QString saved = scope_key_;
    scope_key_ = scope_key;
    const int count = static_cast<int>(filtered_scenarios().size());
    scope_key_ = saved;
    return count;
}

void DualPathDialog::set_scope(const QString& scope_key, bool refresh_tracking)
{
    scope_key_ = scope_key == kMarketBasket ? kMarketBasket : kMyTrades;
    if (scope_buttons->current_value() != scope_key_) {
        const QSignalBlocker blocker(scope_buttons);
        scope_buttons->set_current_value(scope_key_);
    }
    sync_scope_ui();
    reload_list();
    if (refresh_tracking) start_tracked_refresh(QStringLiteral("scope"), filtered_scenarios(), scope_key_, QString());
    if (record_table->rowCount() > 0) {
        stack->setCurrentWidget(tracker_page);
    } else {
        show_builder();
    }
}

void DualPathDialog::sync_scope_ui()
{
    const bool basket = scope_key_ == kMarketBasket;
    add_btn->setText(basket ? QStringLiteral("Build Market Basket") : QStringLiteral("Add What IF?"));
    delete_basket_btn->setVisible(basket);
    builder_stack->setCurrentWidget(basket ? static_cast<QWidget*>(market_basket_box) : my_builder_box);
    back_to_tracker_btn->setVisible(record_table->rowCount() > 0);
}

void DualPathDialog::sync_timeframe_controls()
{
    const QString mode = timeframe_combo->currentData().toString();
    weeks_spin->setEnabled((mode.isEmpty() ? QStringLiteral("end_of_week") : mode) == QLatin1String("weeks"));
}

void DualPathDialog::clear_builder()
{
    symbol_edit->clear();
    budget_spin->setValue(5000);
    timeframe_combo->setCurrentIndex(0);
    weeks_spin->setValue(2);
    direction_buttons->set_current_value(QStringLiteral("up"));
    move_spin->setValue(5);
    move_unit_combo->setCurrentIndex(0);
    conviction_buttons->set_current_value(QStringLiteral("balanced"));
    notes_edit->clear();
    basket_budget_spin->setValue(2500);
}

void DualPathDialog::show_builder()
{
    // A quick add in flight keeps its form: clearing it would hide what is being built.
    if (!quick_add_running()) clear_builder();
    sync_scope_ui();
    back_to_tracker_btn->setVisible(record_table->rowCount() > 0);
    stack->setCurrentWidget(builder_page);
}

void DualPathDialog::show_tracker()
{
    if (record_table->rowCount() == 0) {
        show_builder();
        return;
    }
    stack->setCurrentWidget(tracker_page);
}

QString DualPathDialog::current_scenario_id() const
{
    const int row = record_table->currentRow();
    if (row < 0) return {};
    const QTableWidgetItem* item = record_table->item(row, 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void DualPathDialog::write_record_row(int row, const DualPathScenarioRecord& s)
{
    const QString label = s.option_lane.label.isEmpty() ? QStringLiteral("Option Lane") : s.option_lane.label;
    const QStringList values = {s.created_at.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                s.symbol,
                                s.direction == QLatin1String("up") ? QStringLiteral("Bullish") : QStringLiteral("Bearish"),
                                fmt_money(s.budget),
                                label,
                                signed_money(s.stock_lane.current_pnl),
                                signed_money(s.option_lane.current_pnl),
                                leader_short_text(s),
                                s.target_date};
    for (int c = 0; c < values.size(); ++c) {
        QTableWidgetItem* item = record_table->item(row, c);
        if (!item) {
            item = new QTableWidgetItem();
            record_table->setItem(row, c, item);
        }
        item->setText(values[c]);
        if (c == 0) item->setData(Qt::UserRole, s.scenario_id);
        if (c != 1 && c != 4) item->setTextAlignment(Qt::AlignCenter);
    }
}

void DualPathDialog::reload_list(const QString& select_id)
{
    const QString current_id = select_id.isEmpty() ? current_scenario_id() : select_id;
    loading_ = true;
    record_table->setRowCount(0);
    const std::vector<DualPathScenarioRecord> scenarios = filtered_scenarios();
    for (const DualPathScenarioRecord& s : scenarios) {
        const int row = record_table->rowCount();
        record_table->insertRow(row);
        write_record_row(row, s);
    }
    loading_ = false;
    refresh_tracker_totals(scenarios);
    add_btn->setEnabled(!basket_build_running());
    const bool has_rows = record_table->rowCount() > 0;
    refresh_btn->setEnabled(has_rows);
    delete_btn->setEnabled(has_rows);
    delete_basket_btn->setEnabled(has_rows && scope_key_ == kMarketBasket);
    if (!current_id.isEmpty()) {
        for (int row = 0; row < record_table->rowCount(); ++row) {
            const QTableWidgetItem* item = record_table->item(row, 0);
            if (item && item->data(Qt::UserRole).toString() == current_id) {
                record_table->selectRow(row);
                return;
            }
        }
    }
    if (has_rows) {
        record_table->selectRow(0);
        return;
    }
    current_scenario_.reset();
    summary_line->setText(scope_key_ == kMarketBasket ? QStringLiteral("No market basket records yet.")
                                                      : QStringLiteral("No What IF? records yet."));
    stock_browser->setHtml(kNoRecord);
    option_browser->setHtml(kNoRecord);
    set_status(QString());
}

void DualPathDialog::refresh_tracker_totals(const std::vector<DualPathScenarioRecord>& scenarios)
{
    for (const SummaryCardTexts& card : summary_card_texts(scenarios, scope_key_)) {
        if (QLabel* l = summary_values.value(card.key + QStringLiteral("/stock"))) l->setText(card.stock);
        if (QLabel* l = summary_values.value(card.key + QStringLiteral("/option"))) l->setText(card.option);
        for (int i = 0;; ++i) {
            QLabel* extra = summary_values.value(card.key + QStringLiteral("/extra") + QString::number(i));
            if (!extra) break;
            extra->setText(i < card.footer_lines.size() ? joined_amounts(card.footer_lines[i]) : QString());
        }
    }
}

void DualPathDialog::on_record_selection_changed(int current_row)
{
    if (loading_ || current_row < 0) return;
    const QTableWidgetItem* item = record_table->item(current_row, 0);
    if (!item) return;
    std::optional<DualPathScenarioRecord> scenario = store_->get_scenario(item->data(Qt::UserRole).toString());
    if (!scenario) return;
    current_scenario_ = std::move(scenario);
    render_scenario(*current_scenario_);
}

void DualPathDialog::render_scenario(const DualPathScenarioRecord& scenario)
{
    summary_line->setText(scenario_summary_line(scenario));
    set_status(scenario_status_line(scenario));
    stock_browser->setHtml(stock_lane_html(scenario));
    option_browser->setHtml(option_lane_html(scenario));
}

void DualPathDialog::show_no_record()
{
    current_scenario_.reset();
    stock_browser->setHtml(kNoRecord);
    option_browser->setHtml(kNoRecord);
}

// ---- quick add ----

void DualPathDialog::build_and_track()
{
    const QString ticker = symbol_edit->text().trimmed().toUpper();
    if (ticker.isEmpty()) {
        prompts_.information(this, QStringLiteral("What IF?"), QStringLiteral("Enter a ticker first."));
        return;
    }
    if (quick_add_running() || closed_) return;
    ScenarioBuildRequest request;
    request.symbol = ticker;
    request.budget = budget_spin->value();
    request.direction = direction_buttons->current_value();
    request.move_value = move_spin->value();
    const QString unit = move_unit_combo->currentData().toString();
    request.move_unit = unit.isEmpty() ? QStringLiteral("pct") : unit;
    const QString mode = timeframe_combo->currentData().toString();
    request.timeframe_mode = mode.isEmpty() ? QStringLiteral("end_of_week") : mode;
    request.timeframe_weeks = weeks_spin->value();
    request.conviction_profile = conviction_buttons->current_value();
    request.thesis_text = notes_edit->toPlainText().trimmed();
    request.collection_key = kMyTrades;
    request.today = services_.build_day;

    build_track_btn->setEnabled(false);
    build_track_btn->setText(QStringLiteral("Building..."));
    build_progress->show();
    cancel_build_btn->show();
    cancel_build_btn->setEnabled(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    build_cancel_ = cancel;
    const std::chrono::milliseconds limit = services_.build_time_limit;
    common::run_in_pool(
        this,
        [request, services = services_.build, cancel, limit] {
            const BuildControl control(cancel.get(), limit);
            return build_dual_path_scenario(request, services, control);
        },
        [this, cancel](DualPathScenarioRecord scenario) {
            if (cancel != build_cancel_) return;  // a build cancelled meanwhile
            finish_quick_add();
            if (closed_ || cancel->load()) return;
            try {
                store_->upsert_scenario(scenario);
            } catch (const DualPathStoreError& e) {
                prompts_.warning(this, QStringLiteral("What IF?"), QString::fromUtf8(e.what()));
                return;
            }
            reload_list(scenario.scenario_id);
            stack->setCurrentWidget(tracker_page);
            set_status(QStringLiteral("Built and started tracking What IF? for ") + scenario.symbol +
                       QStringLiteral("."));
        },
        [this, cancel](const QString& message) {
            if (cancel != build_cancel_) return;
            finish_quick_add();
            if (closed_ || cancel->load()) return;
            prompts_.warning(this, QStringLiteral("What IF?"), message);
        });
}

void DualPathDialog::cancel_quick_add()
{
    if (!build_cancel_) return;
    build_cancel_->store(true);
    finish_quick_add();
    set_status(QStringLiteral("What IF? build cancelled."));
}

void DualPathDialog::finish_quick_add()
{
    build_cancel_.reset();
    build_track_btn->setEnabled(true);
    build_track_btn->setText(QStringLiteral("Build And Track"));
    build_progress->hide();
    cancel_build_btn->hide();
}

// ---- tracked refresh ----

void DualPathDialog::start_tracked_refresh(const QString& mode, const std::vector<DualPathScenarioRecord>& scenarios,
                                           const QString& scope_key, const QString& focus_id)
{
    if (closed_) return;
    std::vector<DualPathScenarioRecord> copies;
    copies.reserve(scenarios.size());
    for (const DualPathScenarioRecord& s : scenarios) copies.push_back(s.clone());
    const int n = static_cast<int>(copies.size());
    const QString word = scope_word(scope_key);
    const QString run_label = mode == QLatin1String("current")
                                  ? QStringLiteral("selected What IF? record")
                                  : QString::number(n) + QLatin1Char(' ') + word + records_word(n);
    const QString success_label = word + records_word(n);
    QPointer<DualPathDialog> self(this);
    ScenarioMarket market = services_.build.market;
    refresh_controller_->start<DualPathScenarioRecord>(
        std::move(copies),
        [market](DualPathScenarioRecord& scenario, const ShouldContinueFn&) -> std::optional<DualPathScenarioRecord> {
            refresh_dual_path_scenario_live(scenario, market);
            return std::nullopt;
        },
        [self, mode, scope_key, focus_id](std::vector<DualPathScenarioRecord> refreshed, QStringList failures,
                                          bool cancelled) {
            if (self) self->apply_tracked_refresh_results(mode, scope_key, std::move(refreshed), failures, focus_id,
                                                          cancelled);
        },
        run_label, success_label,
        [](const DualPathScenarioRecord& s) { return s.symbol.isEmpty() ? QStringLiteral("Unknown") : s.symbol; });
}

void DualPathDialog::apply_tracked_refresh_results(const QString& mode, const QString& scope_key,
                                                   std::vector<DualPathScenarioRecord> refreshed,
                                                   const QStringList& failures, const QString& focus_id,
                                                   bool cancelled)
{
    if (cancelled || closed_) return;
    // Only scenarios still stored are written back; one deleted during the run stays deleted.
    const TrackedRefreshSave saved = save_tracked_refresh(*store_, refreshed);
    if (scope_key_ == scope_key) {
        QString select = focus_id;
        if (select.isEmpty()) select = current_scenario_id();
        if (select.isEmpty() && !saved.saved_ids.empty()) select = saved.saved_ids.front();
        reload_list(select);
    }
    if (!saved.error.isEmpty()) {
        set_status(QStringLiteral("Could not save the refreshed What IF? records: ") + saved.error);
        prompts_.warning(this, QStringLiteral("What IF?"), saved.error);
        return;
    }
    const int kept = static_cast<int>(saved.saved_ids.size());
    if (kept > 0 && failures.isEmpty()) {
        const int count = mode == QLatin1String("scope") ? kept : 1;
        set_status(QStringLiteral("Refreshed ") + QString::number(count) + QLatin1Char(' ') + scope_word(scope_key) +
                   records_word(count) + QLatin1Char('.'));
    } else if (!failures.isEmpty()) {
        set_status(failures.front());
    }
}

void DualPathDialog::refresh_current()
{
    const QString id = current_scenario_id();
    if (id.isEmpty()) return;
    std::optional<DualPathScenarioRecord> scenario = store_->get_scenario(id);
    if (!scenario) return;
    start_tracked_refresh(QStringLiteral("current"), {*scenario}, scope_key_, id);
}

void DualPathDialog::delete_current()
{
    const QString id = current_scenario_id();
    if (id.isEmpty()) return;
    if (!prompts_.question(this, QStringLiteral("Delete What IF? Record"),
                           QStringLiteral("Delete the selected What IF? record?")))
        return;
    try {
        store_->delete_scenario(id);
    } catch (const DualPathStoreError& e) {
        prompts_.warning(this, QStringLiteral("What IF?"), QString::fromUtf8(e.what()));
        return;
    }
    show_no_record();
    if (record_table->rowCount() <= 1) {
        summary_line->setText(scope_key_ == kMarketBasket ? QStringLiteral("No market basket records yet.")
                                                          : QStringLiteral("No What IF? records yet."));
    } else {
        summary_line->clear();
    }
    reload_list();
    if (record_table->rowCount() == 0) show_builder();
}

// ---- market basket ----

void DualPathDialog::set_market_basket_building(bool active)
{
    for (QWidget* w : std::initializer_list<QWidget*>{scope_buttons, back_to_tracker_btn, add_btn, build_basket_btn,
                                                      basket_budget_spin})
        w->setEnabled(!active);
}

QProgressDialog* DualPathDialog::ensure_basket_progress(int total)
{
    if (!basket_progress_) {
        auto* progress = new QProgressDialog(QStringLiteral("Building market basket trades..."), QString(), 0, total, this);
        progress->setWindowTitle(QStringLiteral("Building Market Basket"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Cancelling stops the build; what it built so far is not stored.
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), progress);
        progress->setCancelButton(cancel);
        connect(progress, &QProgressDialog::canceled, this, [this] {
            if (basket_handle_) basket_handle_->cancel();
        });
        basket_progress_ = progress;
    }
    basket_progress_->setRange(0, total);
    basket_progress_->setValue(0);
    basket_progress_->setLabelText(QStringLiteral("Preparing market basket build..."));
    basket_progress_->show();
    basket_progress_->raise();
    return basket_progress_;
}

void DualPathDialog::close_basket_progress()
{
    if (!basket_progress_) return;
    basket_progress_->setValue(basket_progress_->maximum());
    basket_progress_->close();
    basket_progress_->deleteLater();
    basket_progress_ = nullptr;
}

void DualPathDialog::build_market_basket()
{
    if (basket_handle_ || closed_) return;
    set_market_basket_building(true);
    const int total = static_cast<int>(market_basket_tickers().size());
    set_status(QStringLiteral("Starting market basket build for ") + QString::number(total) + QStringLiteral(" tickers..."));
    ensure_basket_progress(total);
    BasketBuildCallbacks callbacks;
    callbacks.progress = [this](int index, int n, const QString& symbol, const QString& phase) {
        on_basket_progress(index, n, symbol, phase);
    };
    callbacks.done = [this](const BasketResult& result) { on_basket_finished(result); };
    callbacks.failed = [this](const QString& message) { on_basket_failed(message); };
    basket_handle_ = start_market_basket_build(this, basket_budget_spin->value(), services_.basket_time_limit,
                                               services_.build, std::move(callbacks));
}

void DualPathDialog::on_basket_progress(int index, int total, const QString& symbol, const QString& phase)
{
    if (closed_ || !basket_handle_) return;
    QProgressDialog* progress = ensure_basket_progress(total);
    const QString position = QStringLiteral(" (%1/%2)").arg(index).arg(total);
    if (phase == QLatin1String("start")) {
        progress->setLabelText(QStringLiteral("Building ") + symbol + position + QStringLiteral("..."));
    } else if (phase == QLatin1String("error")) {
        progress->setValue(index);
        progress->setLabelText(QStringLiteral("Skipped ") + symbol + position + QStringLiteral(". Continuing..."));
    } else {
        progress->setValue(index);
        progress->setLabelText(QStringLiteral("Built ") + symbol + position + QStringLiteral("."));
    }
}

void DualPathDialog::on_basket_finished(const BasketResult& result)
{
    // A window closed meanwhile writes nothing: the file stays as the build found it.
    if (closed_ || !basket_handle_) return;
    close_basket_progress();
    basket_handle_.reset();
    set_market_basket_building(false);
    QStringList problems;
    for (const QString& p : result.errors)
        if (!p.trimmed().isEmpty()) problems << p;
    int stored = 0;
    QString store_error;
    for (DualPathScenarioRecord scenario : result.built) {
        try {
            store_->upsert_scenario(scenario);
            ++stored;
        } catch (const DualPathStoreError& e) {
            store_error = QString::fromUtf8(e.what());
            break;
        }
    }
    reload_list(result.built.empty() ? QString() : result.built.front().scenario_id);
    if (record_table->rowCount() > 0 && stored > 0) stack->setCurrentWidget(tracker_page);
    QString status = QStringLiteral("Built %1 market basket trade(s).").arg(result.built.size());
    if (!problems.isEmpty()) {
        status += QStringLiteral(" Skipped %1 ticker(s): ").arg(problems.size()) +
                  problems.mid(0, 4).join(QStringLiteral("; "));
        if (problems.size() > 4) status += QStringLiteral(" ...");
    }
    if (!store_error.isEmpty()) {
        set_status(QStringLiteral("Stored %1 of %2 market basket trades: ").arg(stored).arg(result.built.size()) +
                   store_error);
        prompts_.warning(this, QStringLiteral("Market Basket Trades"), store_error);
        return;
    }
    set_status(status);
    if (result.built.empty()) {
        prompts_.warning(this, QStringLiteral("Market Basket Trades"),
                         QStringLiteral("The app could not build any market basket trades.\n\n") +
                             problems.mid(0, 8).join(QLatin1Char('\n')));
    }
}

void DualPathDialog::on_basket_failed(const QString& message)
{
    if (closed_ || !basket_handle_) return;
    close_basket_progress();
    basket_handle_.reset();
    set_market_basket_building(false);
    prompts_.warning(this, QStringLiteral("Market Basket Trades"),
                     message.isEmpty() ? QStringLiteral("Could not build market basket trades.") : message);
}

void DualPathDialog::delete_market_basket()
{
    const QString id = current_scenario_id();
    if (id.isEmpty()) return;
    std::optional<DualPathScenarioRecord> scenario = store_->get_scenario(id);
    if (!scenario) return;
    const QString window_id = scenario->basket_window_id.trimmed();
    if (window_id.isEmpty()) {
        prompts_.information(this, QStringLiteral("Delete Market Basket"),
                             QStringLiteral("This record is not linked to a market basket window."));
        return;
    }
    const QString label = scenario->basket_window_label.trimmed().isEmpty()
                              ? QStringLiteral("the current market basket")
                              : scenario->basket_window_label.trimmed();
    if (!prompts_.question(this, QStringLiteral("Delete Market Basket"),
                           QStringLiteral("Delete all Market Basket records for ") + label + QStringLiteral("?")))
        return;
    int removed = 0;
    try {
        removed = store_->delete_basket_window(window_id);
    } catch (const DualPathStoreError& e) {
        prompts_.warning(this, QStringLiteral("Delete Market Basket"), QString::fromUtf8(e.what()));
        return;
    }
    show_no_record();
    reload_list();
    set_status(QStringLiteral("Deleted %1 Market Basket record%2.").arg(removed).arg(removed == 1 ? "" : "s"));
    if (record_table->rowCount() == 0) show_builder();
}

// ---- closing ----

void DualPathDialog::stop_background_work()
{
    closed_ = true;
    if (refresh_controller_) refresh_controller_->shutdown();
    if (build_cancel_) build_cancel_->store(true);
    if (basket_handle_) basket_handle_->cancel();
}

void DualPathDialog::done(int result)
{
    stop_background_work();
    close_basket_progress();
    QDialog::done(result);
}

void DualPathDialog::closeEvent(QCloseEvent* event)
{
    stop_background_work();
    close_basket_progress();
    QDialog::closeEvent(event);
}

}  // namespace kestrava
