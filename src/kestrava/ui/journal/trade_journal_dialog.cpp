#include "kestrava/ui/journal/trade_journal_dialog.h"

#include "base/values.h"
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/journal/journal_snapshot.h"
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/ui/journal/journal_table_model.h"
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"
#include "kestrava/ui/kit/plain_label.h"
#include "shared/widgets/elided_text.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/market_data_status_widget.h"
#include "market/widgets/share_entry_market_widget.h"
#include "shared/app_logging.h"
#include "shared/theme.h"
#include "shared/widgets/fit_scroll_area.h"
#include "trade/thesis_tags.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <map>

namespace kestrava {

namespace {

const QString GONE_TEXT = QStringLiteral("This trade is no longer in the journal; reload to see the current list.");

const std::shared_ptr<spdlog::logger>& dialog_log()
{
    static const auto log = common::get_logger("kestrava.journal_dialog");
    return log;
}

QPushButton* secondary_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("kind", QStringLiteral("secondary"));
    return button;
}

QString html_lines(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

// A trade as saved, without the fields a refresh or a save stamp touches.
Json comparable(const TradeRecord& trade)
{
    Json d = trade.to_dict();
    d.erase("live_snapshot");
    d.erase("updated_at");
    return d;
}

QString item_label(const TradeRecord& trade)
{
    return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
}

}  // namespace

QString TradeJournalDialog::title_for_filter(const QString& status_filter)
{
    if (!status_filter.isEmpty()) {
        const QString s = normalize_status(status_filter);
        if (s == QLatin1String(ACTIVE_STATUS)) {
            return QStringLiteral("Active Trades");
        }
        if (s == QLatin1String(CLOSED_STATUS)) {
            return QStringLiteral("Closed Trades");
        }
    }
    return QStringLiteral("Trade Journal");
}

QSize TradeJournalDialog::minimum_size_for_scale(double scale)
{
    const double s = (scale == 0.0 || std::isnan(scale)) ? 1.0 : scale;
    return {scaled_px(1240, s), scaled_px(820, s)};
}

QSize TradeJournalDialog::first_size_for_scale(double scale)
{
    const double s = (scale == 0.0 || std::isnan(scale)) ? 1.0 : scale;
    return {scaled_px(1480, s), scaled_px(940, s)};
}

TradeJournalDialog::TradeJournalDialog(TradeStore& store, const UiSettings& ui_settings, const QString& status_filter,
                                       QWidget* parent, UiPrompts prompts, std::optional<JournalDialogHooks> hooks)
    : QDialog(parent),
      store_(store),
      ui_(ui_settings),
      prompts_(std::move(prompts)),
      hooks_(hooks ? std::move(*hooks) : JournalDialogHooks::standard(prompts_)),
      status_filter_(status_filter)
{
    const QString theme = ui_.theme.isEmpty() ? QStringLiteral("dark_night") : ui_.theme;
    is_dark_ = common::is_dark_theme(theme);
    setWindowTitle(title_for_filter(status_filter_));
    const double s = ui_scale_of(ui_);
    QSize minimum = minimum_size_for_scale(s);
    QSize first = first_size_for_scale(s);
    // A small screen gets what it has; the splitter and the browsers give way.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const QSize room = screen->availableGeometry().size();
        if (room.width() > 0 && room.height() > 0) {
            minimum = minimum.boundedTo(room);
            first = first.boundedTo(room);
        }
    }
    setMinimumSize(minimum);
    resize(first);
    build_ui();
    refresh_controller_ = new BackgroundRefreshController(refresh_banner_, this);
    reload_trades(true);
}

TradeJournalDialog::~TradeJournalDialog()
{
    if (refresh_controller_ != nullptr) {
        refresh_controller_->shutdown();
    }
}

QWidget* TradeJournalDialog::metric_card(QLabel* value_label, const QString& title)
{
    const double s = ui_scale_of(ui_);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("metricCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(scaled_px(12, s), scaled_px(8, s), scaled_px(12, s), scaled_px(8, s));
    layout->setSpacing(scaled_px(1, s));
    value_label->setObjectName(QStringLiteral("metricValueLabel"));
    layout->addWidget(value_label);
    layout->addWidget(plain_label(title, "metricLabel", frame));
    return frame;
}

void TradeJournalDialog::build_ui()
{
    const double s = ui_scale_of(ui_);
    // The table and the detail pane cannot shrink below their least widths: on a smaller screen
    // the whole page scrolls instead of the panes painting over each other.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    outer->addWidget(common::make_fit_scroll_area(page, this, "journalScroll"));
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(scaled_px(12, s), scaled_px(12, s), scaled_px(12, s), scaled_px(12, s));
    root->setSpacing(scaled_px(10, s));

    auto* header_box = new QFrame(this);
    header_box->setObjectName(QStringLiteral("detailCard"));
    auto* header_layout = new QVBoxLayout(header_box);
    header_layout->setContentsMargins(scaled_px(10, s), scaled_px(10, s), scaled_px(10, s), scaled_px(10, s));
    header_layout->setSpacing(scaled_px(6, s));
    market_status_ = new MarketDataStatusWidget(header_box, QStringLiteral("America/New_York"), 60, &ui_);
    company_info_ = new CompanyInfoWidget(header_box);
    market_gauge_ = new MarketConditionsGaugeCard(header_box, &ui_);
    header_layout->addWidget(market_status_);
    header_layout->addWidget(market_gauge_);
    header_layout->addWidget(company_info_);
    root->addWidget(header_box);

    auto* title_row = new QHBoxLayout();
    title_row->addWidget(plain_label(windowTitle(), "titleLabel", this));
    // The summary repeats the search text, which has no length limit.
    filter_summary_ = elided_label(QString(), "subtitleLabel", this);
    title_row->addWidget(filter_summary_, 1, Qt::AlignBottom);
    root->addLayout(title_row);

    // Shown while the journal file cannot be read: the table is then empty because of the file,
    // not because of the filters.
    read_problem_box_ = new QFrame(this);
    read_problem_box_->setObjectName(QStringLiteral("detailCard"));
    auto* problem_layout = new QVBoxLayout(read_problem_box_);
    problem_layout->setContentsMargins(scaled_px(10, s), scaled_px(8, s), scaled_px(10, s), scaled_px(8, s));
    problem_layout->setSpacing(scaled_px(2, s));
    problem_layout->addWidget(plain_label(QStringLiteral("The journal cannot be read, so no trades are listed."),
                                          "sectionLabel", read_problem_box_));
    read_problem_ = plain_label(QString(), "subtitleLabel", read_problem_box_, true);
    read_problem_->setObjectName(QStringLiteral("journalReadProblem"));
    read_problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    common::let_wrapped_label_shrink(read_problem_);
    problem_layout->addWidget(read_problem_);
    read_problem_box_->hide();
    root->addWidget(read_problem_box_);

    auto* metrics = new QHBoxLayout();
    metrics->setSpacing(scaled_px(8, s));
    // Sums of stored values have no length limit either (fees of 1e308 make a 300-digit P/L).
    total_value_ = elided_label(QStringLiteral("0"), "metricValueLabel", this);
    open_value_ = elided_label(QStringLiteral("0"), "metricValueLabel", this);
    closed_value_ = elided_label(QStringLiteral("0"), "metricValueLabel", this);
    pl_value_ = elided_label(journal::MISSING_TEXT, "metricValueLabel", this);
    metrics->addWidget(metric_card(total_value_, QStringLiteral("Rows")));
    metrics->addWidget(metric_card(open_value_, QStringLiteral("Active")));
    metrics->addWidget(metric_card(closed_value_, QStringLiteral("Closed")));
    metrics->addWidget(metric_card(pl_value_, QStringLiteral("Known P/L")));
    root->addLayout(metrics);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(scaled_px(8, s));
    search_edit_ = new QLineEdit(this);
    search_edit_->setPlaceholderText(QStringLiteral("Filter by ticker, strategy, or company"));
    controls->addWidget(search_edit_, 1);
    controls->addWidget(plain_label(QStringLiteral("Type:"), "", this));
    type_filter_ = new ChoiceButtonGroup({{QStringLiteral("All Types"), QStringLiteral("all")},
                                          {QStringLiteral("Stock"), QStringLiteral("stock")},
                                          {QStringLiteral("Option"), QStringLiteral("option")}},
                                         this);
    controls->addWidget(type_filter_);
    controls->addWidget(plain_label(QStringLiteral("Status:"), "", this));
    status_filter_buttons_ = new ChoiceButtonGroup({{QStringLiteral("All Statuses"), QStringLiteral("all")},
                                                    {QStringLiteral("Active"), QString::fromLatin1(ACTIVE_STATUS)},
                                                    {QStringLiteral("Watchlist"), QString::fromLatin1(WATCHLIST_STATUS)},
                                                    {QStringLiteral("Closed"), QString::fromLatin1(CLOSED_STATUS)}},
                                                   this);
    controls->addWidget(status_filter_buttons_);
    new_trade_btn_ = new QPushButton(QStringLiteral("New Trade"), this);
    refresh_btn_ = secondary_button(QStringLiteral("Reload"), this);
    refresh_btn_->setObjectName(QStringLiteral("journalReloadButton"));
    refresh_live_btn_ = new QPushButton(QStringLiteral("Refresh Current"), this);
    refresh_live_btn_->setObjectName(QStringLiteral("journalRefreshCurrentButton"));
    controls->addWidget(new_trade_btn_);
    controls->addWidget(refresh_btn_);
    controls->addWidget(refresh_live_btn_);
    if (!status_filter_.isEmpty()) {
        status_filter_buttons_->set_current_value(normalize_status(status_filter_));
        status_filter_buttons_->setEnabled(false);
    }
    root->addLayout(controls);

    refresh_banner_ = new RefreshStatusBanner(ui_, this);
    root->addWidget(refresh_banner_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    root->addWidget(splitter, 1);

    QString muted = QStringLiteral("#95a3b6");
    const common::ThemePalette palette = common::theme_palette(ui_.theme.isEmpty() ? QStringLiteral("dark_night") : ui_.theme);
    if (const QString m = palette.value(QStringLiteral("muted")); !m.isEmpty()) {
        muted = m;
    }
    model_ = new JournalTableModel(QColor(muted), is_dark_, this);
    proxy_ = new JournalFilterProxy(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(splitter);
    table_->setModel(proxy_);
    table_->setMinimumWidth(scaled_px(650, s));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(scaled_px(30, s));
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setSortingEnabled(false);
    // Installed before the column cap's guard, which therefore sees a font change first.
    column_sizer_ = new JournalColumnSizer(table_, model_, 4);
    common::keep_columns_in_view(table_);
    splitter->addWidget(table_);

    auto* detail = new QWidget(splitter);
    detail->setMinimumWidth(scaled_px(570, s));
    auto* detail_layout = new QVBoxLayout(detail);
    detail_layout->setContentsMargins(0, 0, 0, 0);
    detail_layout->setSpacing(scaled_px(8, s));
    auto* trade_card = new QFrame(detail);
    trade_card->setObjectName(QStringLiteral("detailCard"));
    auto* card_layout = new QVBoxLayout(trade_card);
    card_layout->setContentsMargins(scaled_px(12, s), scaled_px(10, s), scaled_px(12, s), scaled_px(10, s));
    card_layout->setSpacing(scaled_px(4, s));
    headline_ = elided_label(QStringLiteral("Select a trade to review."), "sectionLabel", trade_card);
    summary_ = plain_label(QString(), "subtitleLabel", trade_card, true);
    common::let_wrapped_label_shrink(summary_);
    progress_ = plain_label(QString(), "metricLabel", trade_card, true);
    common::let_wrapped_label_shrink(progress_);
    card_layout->addWidget(headline_);
    card_layout->addWidget(summary_);
    card_layout->addWidget(progress_);
    auto* action_row = new QHBoxLayout();
    action_row->setSpacing(scaled_px(6, s));
    add_entry_btn_ = secondary_button(QStringLiteral("Journal"), trade_card);
    stock_txn_btn_ = secondary_button(QStringLiteral("Buy/Sell Stock"), trade_card);
    add_leg_btn_ = secondary_button(QStringLiteral("Add Leg"), trade_card);
    close_leg_btn_ = secondary_button(QStringLiteral("Close Leg"), trade_card);
    for (QPushButton* b : {add_entry_btn_, stock_txn_btn_, add_leg_btn_, close_leg_btn_}) {
        b->setEnabled(false);
        action_row->addWidget(b);
    }
    action_row->addStretch(1);
    card_layout->addLayout(action_row);
    detail_layout->addWidget(trade_card);

    market_view_ = new ShareEntryMarketWidget(detail, &ui_, false);
    market_view_->setMinimumHeight(scaled_px(150, s));
    market_view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    detail_layout->addWidget(market_view_);
    auto* market_btn_row = new QHBoxLayout();
    market_btn_row->addStretch(1);
    market_view_btn_ = secondary_button(QStringLiteral("View"), detail);
    market_view_btn_->setEnabled(false);
    market_btn_row->addWidget(market_view_btn_);
    detail_layout->addLayout(market_btn_row);
    detail_layout->addWidget(plain_label(QStringLiteral("Entry Snapshot"), "sectionLabel", detail));
    snapshot_browser_ = new QTextBrowser(detail);
    snapshot_browser_->setMinimumHeight(scaled_px(126, s));
    detail_layout->addWidget(snapshot_browser_);
    detail_layout->addWidget(plain_label(QStringLiteral("Thesis & Notes"), "sectionLabel", detail));
    notes_browser_ = new QTextBrowser(detail);
    notes_browser_->setMinimumHeight(scaled_px(132, s));
    detail_layout->addWidget(notes_browser_);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({860, 620});

    auto guarded = [this](void (TradeJournalDialog::*slot)()) {
        return [this, slot] { run_slot_guarded([this, slot] { (this->*slot)(); }); };
    };
    connect(market_view_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::open_market_view));
    connect(search_edit_, &QLineEdit::textChanged, this, guarded(&TradeJournalDialog::apply_filters));
    connect(type_filter_, &ChoiceButtonGroup::selection_changed, this, guarded(&TradeJournalDialog::apply_filters));
    connect(status_filter_buttons_, &ChoiceButtonGroup::selection_changed, this,
            guarded(&TradeJournalDialog::apply_filters));
    connect(new_trade_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::open_new_trade));
    connect(refresh_btn_, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { reload_trades(true); }); });
    connect(refresh_live_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::refresh_current_trade_live));
    connect(add_entry_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::add_journal_entry));
    connect(stock_txn_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::apply_stock_transaction));
    connect(add_leg_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::add_option_leg));
    connect(close_leg_btn_, &QPushButton::clicked, this, guarded(&TradeJournalDialog::close_option_leg));
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded(&TradeJournalDialog::on_selection_changed));
    connect(table_, &QTableView::doubleClicked, this, guarded(&TradeJournalDialog::open_trade_summary));
}

QLabel* TradeJournalDialog::metric_label(int index) const
{
    const QLabel* labels[] = {total_value_, open_value_, closed_value_, pl_value_};
    return const_cast<QLabel*>(labels[index]);
}

QPushButton* TradeJournalDialog::action_button(int index) const
{
    QPushButton* const buttons[] = {add_entry_btn_, stock_txn_btn_, add_leg_btn_, close_leg_btn_};
    return buttons[index];
}

std::vector<TradeRecord> TradeJournalDialog::filtered_trades() const
{
    // The model's row i is trades_[i].
    std::vector<TradeRecord> out;
    const int rows = proxy_->rowCount();
    out.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        out.push_back(trades_.at(static_cast<size_t>(proxy_->source_row(r))));
    }
    return out;
}

int TradeJournalDialog::visible_row_of(const QString& trade_id) const
{
    return trade_id.isEmpty() ? -1 : proxy_->proxy_row(model_->row_of_id(trade_id));
}

void TradeJournalDialog::apply_filters()
{
    const QString fixed = status_filter_.isEmpty() ? QString() : normalize_status(status_filter_);
    const QString kept_id = current_trade_ ? current_trade_->trade_id : QString();
    // A filter pass works on the loaded rows only: it keeps a visible selection as it is and
    // starts no market lookup, so typing never waits for the file or the network.
    filtering_ = true;
    proxy_->set_filters(fixed, status_filter_buttons_->current_value().trimmed().toLower(),
                        type_filter_->current_value().trimmed().toLower(), search_edit_->text().trimmed().toLower());
    update_metric_strip();
    const int keep_row = visible_row_of(kept_id);
    if (keep_row >= 0) {
        table_->selectRow(keep_row);
        table_->setCurrentIndex(proxy_->index(keep_row, 0));
    } else if (proxy_->rowCount() > 0) {
        table_->selectRow(0);
        table_->setCurrentIndex(proxy_->index(0, 0));
        on_selection_changed();
    } else {
        show_empty_state();
    }
    filtering_ = false;
}

void TradeJournalDialog::reload_trades(bool refresh_live)
{
    load_from_store();
    apply_filters();
    if (refresh_live) {
        refresh_visible_live_values();
    }
}

void TradeJournalDialog::load_from_store()
{
    // read_trades() tells an unreadable file from an empty journal; the file is only read.
    QString problem;
    try {
        trades_ = store_.read_trades();
    } catch (const TradeStoreError& error) {
        problem = QString::fromUtf8(error.what());
        dialog_log()->error("Journal window shows no trades: {}", error.what());
        trades_.clear();
    }
    show_read_problem(problem);
    model_->set_trades(trades_);
    column_sizer_->fit();
    current_trade_.reset();
}

void TradeJournalDialog::show_read_problem(const QString& problem)
{
    read_problem_->setText(problem);
    read_problem_box_->setVisible(!problem.isEmpty());
}

QString TradeJournalDialog::read_problem() const
{
    return read_problem_->text();
}

void TradeJournalDialog::update_metric_strip()
{
    int active = 0;
    int closed = 0;
    double sum = 0.0;
    bool any = false;
    const int rows = proxy_->rowCount();
    for (int r = 0; r < rows; ++r) {
        const JournalRow& row = model_->row_at(proxy_->source_row(r));
        active += row.status == QLatin1String(ACTIVE_STATUS) ? 1 : 0;
        closed += row.status == QLatin1String(CLOSED_STATUS) ? 1 : 0;
        if (row.pnl) {
            sum += *row.pnl;
            any = true;
        }
    }
    total_value_->setText(QString::number(rows));
    open_value_->setText(QString::number(active));
    closed_value_->setText(QString::number(closed));
    pl_value_->setText(any ? journal::signed_money(sum) : journal::MISSING_TEXT);

    QStringList parts;
    if (!status_filter_.isEmpty()) {
        parts << journal::status_label(status_filter_) + QStringLiteral(" only");
    }
    if (type_filter_->current_value() != QLatin1String("all")) {
        parts << type_filter_->current_text().trimmed();
    }
    if (status_filter_.isEmpty() && status_filter_buttons_->current_value() != QLatin1String("all")) {
        parts << status_filter_buttons_->current_text().trimmed();
    }
    if (const QString search = search_edit_->text().trimmed(); !search.isEmpty()) {
        parts << QStringLiteral("search: ") + search;
    }
    filter_summary_->setText(parts.isEmpty() ? QStringLiteral("All journal rows")
                                             : parts.join(QStringLiteral(" \u00b7 ")));
}

void TradeJournalDialog::show_empty_state()
{
    current_trade_.reset();
    headline_->setText(read_problem().isEmpty() ? QStringLiteral("No trades match the current filters.")
                                                : QStringLiteral("The journal cannot be read."));
    summary_->clear();
    progress_->clear();
    snapshot_browser_->clear();
    notes_browser_->clear();
    market_view_->clear();
    market_view_btn_->setEnabled(false);
    refresh_action_buttons(nullptr);
}

QString TradeJournalDialog::selected_trade_id() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) {
        return QString();
    }
    return proxy_->index(current.row(), 0).data(Qt::UserRole).toString().trimmed();
}

void TradeJournalDialog::on_selection_changed()
{
    // The loaded list is the store's content as of the last reload, which every save and
    // refresh performs; a selection therefore reads no file.
    const QString id = selected_trade_id();
    current_trade_.reset();
    if (const int row = id.isEmpty() ? -1 : model_->row_of_id(id); row >= 0) {
        current_trade_ = trades_.at(static_cast<size_t>(row));
    }
    if (!current_trade_) {
        market_view_btn_->setEnabled(false);
        refresh_action_buttons(nullptr);
        return;
    }
    const TradeRecord& trade = *current_trade_;
    market_status_->set_symbol(trade.symbol);
    company_info_->set_symbol(trade.symbol);
    market_view_->set_symbol(trade.symbol);
    market_view_btn_->setEnabled(true);
    refresh_action_buttons(&trade);
    render_trade_detail(trade);
    if (!filtering_ && trade.live_snapshot.empty() && !refresh_controller_->is_running()) {
        refresh_current_trade_live();
    }
}

void TradeJournalDialog::refresh_action_buttons(const TradeRecord* trade)
{
    add_entry_btn_->setEnabled(trade != nullptr);
    stock_txn_btn_->setEnabled(trade != nullptr && trade->is_stock());
    add_leg_btn_->setEnabled(trade != nullptr && trade->is_option());
    bool open_leg = false;
    if (trade != nullptr) {
        for (const OptionLegRecord& leg : trade->option_legs) {
            if (leg.is_open()) {
                open_leg = true;
                break;
            }
        }
    }
    close_leg_btn_->setEnabled(trade != nullptr && trade->is_option() && open_leg);
}

QString TradeJournalDialog::stored_progress_text(const TradeRecord& trade)
{
    using namespace journal;
    const CurrentAndPnl current = current_and_pnl(trade);
    const Json& as_of_value = common::json_member(trade.live_snapshot, "as_of");
    const QString as_of = as_of_value.is_null() ? QString() : common::json_to_text(as_of_value).trimmed();
    if (current.text == MISSING_TEXT && !current.pnl) {
        return QStringLiteral("No current snapshot yet. Use Refresh Current when market data is available.");
    }
    const QString suffix = as_of.isEmpty() ? QString() : QStringLiteral("  |  As of ") + as_of;
    if (trade.is_stock()) {
        return QStringLiteral("Stored current spot ") + current.text + QStringLiteral("  |  P/L ") +
               signed_money(current.pnl) + suffix;
    }
    return QStringLiteral("Stored current marks ") + option_marks_text(trade) + QStringLiteral("  |  P/L ") +
           signed_money(current.pnl) + suffix;
}

QString TradeJournalDialog::notes_html(const TradeRecord& trade)
{
    const QString dash = journal::MISSING_TEXT;
    QStringList tags;
    for (const QString& key : trade.thesis_tags) {
        tags << thesis_label(key);
    }
    const QString summary = !trade.thesis_summary.isEmpty() ? trade.thesis_summary : trade.thesis_notes;
    QStringList blocks;
    blocks << QStringLiteral("<b>Thesis Tags:</b> ") + (tags.isEmpty() ? dash : tags.join(QStringLiteral(", ")).toHtmlEscaped());
    blocks << QStringLiteral("<b>Thesis Summary:</b> ") + (summary.isEmpty() ? dash : html_lines(summary));
    blocks << QStringLiteral("<b>Thesis Note:</b> ") + (trade.thesis_notes.isEmpty() ? dash : html_lines(trade.thesis_notes));
    blocks << QStringLiteral("<b>Notes:</b><br>") + (trade.notes.isEmpty() ? dash : html_lines(trade.notes));
    if (!trade.journal_entries.empty()) {
        QStringList entries;
        const auto& all = trade.journal_entries;
        const size_t first = all.size() > 12 ? all.size() - 12 : 0;
        for (size_t i = all.size(); i-- > first;) {
            const JournalEntryRecord& e = all[i];
            QString when = e.created_at.left(16);
            when.replace(QLatin1Char('T'), QLatin1Char(' '));
            QString title = e.title;
            if (title.isEmpty()) {
                title = e.kind;
                title.replace(QLatin1Char('_'), QLatin1Char(' '));
                title = journal::journal_title_case(title);
            }
            const QString note = html_lines(e.note);
            entries << QStringLiteral("<b>") + when.toHtmlEscaped() + QStringLiteral(" - ") + title.toHtmlEscaped() +
                           QStringLiteral("</b><br>") + (note.isEmpty() ? dash : note);
        }
        blocks << QStringLiteral("<b>Activity</b><br>") + entries.join(QStringLiteral("<br><br>"));
    }
    return blocks.join(QStringLiteral("<br><br>"));
}

void TradeJournalDialog::render_trade_detail(const TradeRecord& trade)
{
    using namespace journal;
    const QString bullet = QStringLiteral(" \u2022 ");
    headline_->setText(trade.symbol + bullet + trade.strategy_label() + bullet + status_label(trade.status));
    QString opened = trade.opened_at;
    opened.replace(QLatin1Char('T'), QLatin1Char(' '));
    summary_->setText(QStringLiteral("Opened ") + opened.left(16) + QStringLiteral("  |  Entry spot ") +
                      fmt_price(as_float(common::json_member(trade.entry_snapshot, "spot_price"))) +
                      QStringLiteral("  |  Day move ") +
                      fmt_percent(common::json_member(trade.entry_snapshot, "move_today_pct")) + QStringLiteral("  |  ") +
                      (trade.company_name.isEmpty() ? QStringLiteral("Company unavailable") : trade.company_name));
    snapshot_browser_->setHtml(snapshot_html_for_trade(trade));
    notes_browser_->setHtml(notes_html(trade));
    progress_->setText(stored_progress_text(trade));
}

void TradeJournalDialog::select_trade_id(const QString& trade_id)
{
    const int r = visible_row_of(trade_id.trimmed());
    if (r >= 0) {
        table_->selectRow(r);
        table_->setCurrentIndex(proxy_->index(r, 0));
        on_selection_changed();
    }
}

void TradeJournalDialog::warn(const QString& title, const QString& text)
{
    if (prompts_.warning) {
        prompts_.warning(this, title, text);
    }
}

std::optional<TradeRecord> TradeJournalDialog::stored_trade(const QString& trade_id, const QString& title)
{
    std::optional<TradeRecord> stored = store_.get_trade(trade_id);
    if (stored) {
        return stored;
    }
    // A journal that cannot be read holds no trade for its readers; that is not a deleted trade.
    try {
        store_.read_trades();
    } catch (const TradeStoreError& error) {
        dialog_log()->error("Journal action refused: {}", error.what());
        show_read_problem(QString::fromUtf8(error.what()));
        warn(title, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    warn(title, GONE_TEXT);
    return std::nullopt;
}

std::optional<TradeRecord> TradeJournalDialog::stored_copy_of_current(const QString& title)
{
    if (!current_trade_) {
        return std::nullopt;
    }
    return stored_trade(current_trade_->trade_id, title);
}

bool TradeJournalDialog::persist_trade_update(TradeRecord& trade, const QString& title)
{
    try {
        store_.upsert_trade(trade);
    } catch (const std::exception& error) {
        warn(title, QStringLiteral("The trade could not be saved: ") + QString::fromUtf8(error.what()));
        return false;
    }
    reload_trades(false);
    select_trade_id(trade.trade_id);
    return true;
}

void TradeJournalDialog::add_journal_entry()
{
    const QString title = QStringLiteral("Journal Entry");
    const auto opened_on = stored_copy_of_current(title);
    if (!opened_on || !hooks_.journal_note) {
        return;
    }
    const auto entry = hooks_.journal_note(*opened_on, this);
    if (!entry) {
        return;
    }
    // The latest copy: a refresh may have stored new values while the dialog was open.
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    latest->journal_entries.push_back(*entry);
    persist_trade_update(*latest, title);
}

void TradeJournalDialog::apply_stock_transaction()
{
    const QString title = QStringLiteral("Stock Transaction");
    if (!current_trade_ || !current_trade_->is_stock()) {
        return;
    }
    const auto opened_on = stored_copy_of_current(title);
    if (!opened_on || !hooks_.stock_transaction) {
        return;
    }
    const auto payload = hooks_.stock_transaction(*opened_on, this);
    if (!payload) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    journal::apply_stock_transaction(*latest, *payload);
    persist_trade_update(*latest, title);
}

void TradeJournalDialog::add_option_leg()
{
    const QString title = QStringLiteral("Add Option Leg");
    if (!current_trade_ || !current_trade_->is_option()) {
        return;
    }
    const auto opened_on = stored_copy_of_current(title);
    if (!opened_on || !hooks_.add_option_leg) {
        return;
    }
    const auto answer = hooks_.add_option_leg(*opened_on, this);
    if (!answer) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    journal::add_option_leg(*latest, answer->first, answer->second);
    persist_trade_update(*latest, title);
}

void TradeJournalDialog::close_option_leg()
{
    const QString title = QStringLiteral("Close Option Leg");
    if (!current_trade_ || !current_trade_->is_option()) {
        return;
    }
    const auto opened_on = stored_copy_of_current(title);
    if (!opened_on || !hooks_.close_option_leg) {
        return;
    }
    const auto answer = hooks_.close_option_leg(*opened_on, this);
    if (!answer) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    // The dialog's index names a leg of the copy it showed; legs are only ever appended.
    if (latest->option_legs.size() < opened_on->option_legs.size() ||
        !journal::close_option_leg(*latest, answer->leg_index, answer->exit_price, answer->note)) {
        return;
    }
    persist_trade_update(*latest, title);
}

void TradeJournalDialog::open_new_trade()
{
    if (!hooks_.new_trade) {
        return;
    }
    const auto id = hooks_.new_trade(store_, ui_, this);
    if (!id) {
        return;
    }
    reload_trades(false);
    if (!id->isEmpty()) {
        select_trade_id(*id);
    }
}

void TradeJournalDialog::open_market_view()
{
    if (!current_trade_) {
        return;
    }
    TradeJournalMarketViewDialog dialog(*current_trade_, ui_, this);
    dialog.exec();
}

void TradeJournalDialog::open_trade_summary()
{
    const QString id = selected_trade_id();
    if (id.isEmpty() || !hooks_.trade_summary) {
        return;
    }
    const auto trade = stored_trade(id, QStringLiteral("Trade Summary"));
    if (!trade) {
        return;
    }
    if (hooks_.trade_summary(store_, *trade, ui_, this)) {
        reload_trades(false);
        select_trade_id(id);
    }
}

void TradeJournalDialog::start_refresh(std::vector<TradeRecord> clones, const QString& run_label,
                                       const QString& success_label)
{
    auto refresh = hooks_.refresh_trade;
    QPointer<TradeJournalDialog> self(this);
    refresh_controller_->start<TradeRecord>(
        std::move(clones),
        [refresh](TradeRecord& trade, const ShouldContinueFn&) -> std::optional<TradeRecord> {
            if (refresh) {
                refresh(trade);
            }
            return std::nullopt;
        },
        [self](std::vector<TradeRecord> refreshed, QStringList failures, bool cancelled) {
            if (self) {
                run_slot_guarded([&] { self->apply_live_refresh_results(std::move(refreshed), failures, cancelled); });
            }
        },
        run_label, success_label, [](const TradeRecord& trade) { return item_label(trade); });
}

void TradeJournalDialog::refresh_visible_live_values()
{
    std::vector<TradeRecord> clones;
    for (const TradeRecord& trade : filtered_trades()) {
        // A copy shares its snapshots with the window's record until the refresh changes them.
        if (normalize_status(trade.status) != QLatin1String(CLOSED_STATUS)) {
            clones.push_back(trade);
        }
    }
    const size_t n = clones.size();
    const QString plural = n == 1 ? QString() : QStringLiteral("s");
    start_refresh(std::move(clones), QStringLiteral("%1 trade row").arg(n) + plural,
                  QStringLiteral("trade row") + plural);
}

void TradeJournalDialog::refresh_current_trade_live()
{
    if (!current_trade_) {
        return;
    }
    start_refresh({*current_trade_}, QStringLiteral("selected trade"),
                  QStringLiteral("trade"));
}

void TradeJournalDialog::apply_live_refresh_results(std::vector<TradeRecord> refreshed, const QStringList& failures,
                                                    bool cancelled)
{
    if (cancelled) {
        return;
    }
    const QString current_id = current_trade_ ? current_trade_->trade_id : QString();
    if (!failures.isEmpty() && refreshed.empty()) {
        if (current_trade_) {
            progress_->setText(QStringLiteral("Current data unavailable: ") + failures.first());
        }
        return;
    }
    // Each copy was taken when the run started. Only its live snapshot is carried over, and only
    // onto a trade that is still stored unchanged: a trade deleted meanwhile stays deleted, and
    // a note, transaction or edit saved meanwhile is kept (its trade is re-marked next time).
    QString save_error;
    if (!refreshed.empty()) {
        std::vector<TradeRecord> stored;
        try {
            stored = store_.read_trades();
        } catch (const TradeStoreError& error) {
            // Nothing is merged into a journal that cannot be read; the reload below says why.
            dialog_log()->error("Refreshed values not stored: {}", error.what());
        }
        std::map<QString, TradeRecord*> by_id;
        for (TradeRecord& t : stored) {
            by_id.emplace(t.trade_id, &t);
        }
        bool changed = false;
        const QString now = utc_now_iso();
        for (const TradeRecord& copy : refreshed) {
            const auto found = by_id.find(copy.trade_id);
            if (found == by_id.end() || comparable(*found->second) != comparable(copy)) {
                continue;
            }
            found->second->live_snapshot = copy.live_snapshot;
            found->second->updated_at = now;
            changed = true;
        }
        // One write for the whole run.
        if (changed) {
            try {
                store_.save_trades(stored);
            } catch (const std::exception& error) {
                save_error = QString::fromUtf8(error.what());
            }
        }
        load_from_store();
        apply_filters();
        if (!current_id.isEmpty()) {
            select_trade_id(current_id);
        }
    }
    if (!save_error.isEmpty()) {
        warn(QStringLiteral("Refresh Current"), QStringLiteral("Refreshed values could not be saved: ") + save_error);
    }
    if (!failures.isEmpty() && current_trade_) {
        progress_->setText(QStringLiteral("Current data unavailable: ") + failures.first());
    }
}

void TradeJournalDialog::closeEvent(QCloseEvent* event)
{
    refresh_controller_->shutdown();
    QDialog::closeEvent(event);
}

}  // namespace kestrava
