#include "kestrava/ui/journal/trade_journal_dialog.h"

#include "base/pool_task.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/ui/journal/journal_detail_pane.h"
#include "kestrava/ui/journal/journal_filter_proxy.h"
#include "kestrava/ui/journal/journal_filters_widget.h"
#include "kestrava/ui/journal/journal_live_refresh.h"
#include "kestrava/ui/journal/journal_metrics_strip.h"
#include "kestrava/ui/journal/journal_pane_fit.h"
#include "kestrava/ui/journal/journal_read_problem_banner.h"
#include "kestrava/ui/journal/journal_table_model.h"
#include "kestrava/ui/journal/journal_trade_actions.h"
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"
#include "kestrava/ui/kit/first_paint_trigger.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/kit/stacking_row.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/market_data_status_widget.h"
#include "quote/answer_memo.h"
#include "quote/answer_memo_client.h"
#include "shared/app_logging.h"
#include "shared/theme.h"
#include "shared/widgets/backing_store_prefault.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/steady_header_view.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QColor>
#include <QEvent>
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
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kestrava {

using trade::TradeRecord;

// The table's rows with their index, and what its column sizer measures of them in the table's
// font.
struct OpeningRows {
    JournalTableRows table;
    JournalColumnAdvances advances;
};

// A read made on another thread: the trades, why they could not be read, and their rows: for a
// reload of the same trades in the same order, the changes to the rows of `generation` (the
// widths then measured over the rows as the changes leave them), or else rows of their own.
struct ReloadedJournal {
    std::vector<std::shared_ptr<const TradeRecord>> trades;
    QString problem;
    quint64 generation = 0;
    std::optional<JournalRowChanges> changes;
    OpeningRows rows;
};

namespace {

QString theme_of(const UiSettings& ui)
{
    return ui.theme.isEmpty() ? QStringLiteral("dark_night") : ui.theme;
}

QColor muted_colour(const UiSettings& ui)
{
    const QString muted = shared::theme_palette(theme_of(ui)).value(QStringLiteral("muted"));
    return QColor(muted.isEmpty() ? QStringLiteral("#95a3b6") : muted);
}

// `font` ends here, on the thread that measured with it. The sizer measures a few hundred rows of
// the table: those rows are made a second time beside the others and measured meanwhile, so the
// widths do not wait for the whole table.
OpeningRows opening_rows(const std::vector<std::shared_ptr<const TradeRecord>>& trades, QFont font)
{
    auto widths = std::async(std::launch::async, [&trades, font = std::move(font)]() mutable {
        const QFont own = std::move(font);
        std::unordered_map<int, JournalRow> sampled;
        return JournalColumnSizer::measure(
            own, static_cast<int>(trades.size()), JOURNAL_COLUMN_COUNT, [&](int row, int column) {
                auto made = sampled.find(row);
                if (made == sampled.end()) {
                    made = sampled.emplace(row, journal_row_for_trade(*trades[static_cast<size_t>(row)])).first;
                }
                return made->second.cell(static_cast<JournalColumn>(column));
            });
    });
    OpeningRows opening;
    opening.table = journal_table_rows(journal_rows_for_trades(trades));
    opening.advances = widths.get();
    return opening;
}

using LentTrades = std::vector<std::shared_ptr<const TradeRecord>>;

// Reads the journal into `trades` as the store lends it; the reason it could not be read, or "".
// The store tells an unreadable file from an empty journal. The file is only read.
QString read_lent_trades(TradeStore& store, LentTrades& trades)
{
    try {
        trades = store.read_shared_trades();
        return QString();
    } catch (const TradeStoreError& error) {
        shared::get_logger("kestrava.journal_dialog")->error("Journal window shows no trades: {}", error.what());
        trades.clear();
        return QString::fromUtf8(error.what());
    }
}

// Reads the journal again and works out what its rows change in `shown` (the rows of `before`),
// measured in `font`, which ends here.
ReloadedJournal reloaded_journal(TradeStore& store, std::shared_ptr<const LentTrades> before,
                                 std::shared_ptr<const JournalTableRows> shown, QFont font)
{
    ReloadedJournal loaded;
    loaded.problem = read_lent_trades(store, loaded.trades);
    if (loaded.problem.isEmpty()) {
        loaded.changes = journal_row_changes(*shown, *before, loaded.trades);
    }
    // The records shown until now may be the last of their kind: the window lets go of them once
    // it shows these, and this thread holds none of them meanwhile.
    before.reset();
    if (loaded.changes) {
        const JournalRowChanges& changes = *loaded.changes;
        loaded.rows.advances =
            JournalColumnSizer::measure(font, static_cast<int>(shown->rows.size()), JOURNAL_COLUMN_COUNT,
                                        [&](int row, int column) { return changes.text(*shown, row, column); });
    } else {
        shown.reset();
        loaded.rows = opening_rows(loaded.trades, std::move(font));
    }
    return loaded;
}

// Keeps the page and the table where they were across a reload, a filter pass or a new current
// row. Sideways, the table would go back to its first column: a user reading the P/L column keeps
// it in view after an action. Up and down, a row made current scrolls the table to it, and a
// focused button that a passing selection disables hands its focus on, which scrolls the page to
// the next button (the market view's "View", below the card): the page jumped and the next click
// landed on another trade's row.
class KeptViewPosition {
public:
    KeptViewPosition(QScrollArea* page, QTableView* table)
        : page_(page), table_(table), sideways_(table->horizontalScrollBar()->value()),
          table_down_(table->verticalScrollBar()->value()), page_down_(page->verticalScrollBar()->value())
    {}
    KeptViewPosition(const KeptViewPosition&) = delete;
    KeptViewPosition& operator=(const KeptViewPosition&) = delete;
    ~KeptViewPosition()
    {
        QScrollBar* sideways = table_->horizontalScrollBar();
        QScrollBar* table_down = table_->verticalScrollBar();
        if ((sideways_ > 0 && sideways->value() != sideways_) || table_down->value() != table_down_) {
            table_->doItemsLayout();  // the scroll ranges of the rows and columns as they are now
        }
        if (sideways_ > 0 && sideways->value() != sideways_) {
            sideways->setValue(sideways_);
        }
        if (table_down->value() != table_down_) {
            table_down->setValue(table_down_);
            // A current row that the old place leaves out of view is shown after all.
            if (const QModelIndex current = table_->currentIndex(); current.isValid()) {
                const QRect row = table_->visualRect(current);
                if (row.top() < 0 || row.bottom() > table_->viewport()->height()) {
                    table_->scrollTo(current);
                }
            }
        }
        QScrollBar* page_down = page_->verticalScrollBar();
        if (page_down->value() != page_down_) {
            page_down->setValue(page_down_);
        }
    }

private:
    QScrollArea* page_;
    QTableView* table_;
    int sideways_;
    int table_down_;
    int page_down_;
};

// Runs a command of the window with the slot boundary's error handling.
template <typename Fn>
auto guarded(Fn fn)
{
    return [fn] { run_slot_guarded(fn); };
}

// The same for a command given a result.
template <typename Fn>
auto guarded_result(Fn fn)
{
    return [fn](auto result) { run_slot_guarded([&] { fn(std::move(result)); }); };
}

}  // namespace

QString TradeJournalDialog::title_for_filter(const QString& status_filter)
{
    if (!status_filter.isEmpty()) {
        const QString s = trade::normalize_status(status_filter);
        if (s == QLatin1String(trade::ACTIVE_STATUS)) {
            return QStringLiteral("Active Trades");
        }
        if (s == QLatin1String(trade::CLOSED_STATUS)) {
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
    : QDialog(parent), store_(store), ui_(ui_settings), status_filter_(status_filter)
{
    is_dark_ = shared::is_dark_theme(theme_of(ui_));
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
    JournalDialogHooks all_hooks = hooks ? std::move(*hooks) : JournalDialogHooks::standard(prompts, s);
    auto refresh_trade = all_hooks.refresh_trade;
    actions_ = new JournalTradeActions(store_, ui_, std::move(prompts), std::move(all_hooks), this);
    // The window shows at once and fills in when the trades and their rows are in. While a read of
    // the journal runs (the program's first), the window waits for it rather than read the file
    // a second time; else it reads the journal itself on a pool thread, where the rows are made
    // and their sampled texts measured in the table's font, which is the window's own under the
    // style sheet (the sizer measures again should the table's differ), beside the widgets made
    // here. The open-time refresh follows once the table has first painted the rows.
    loading_ = true;
    refresh_after_load_ = true;
    const quint64 opening = ++reloads_;
    const bool loader_busy = JournalLoader::instance().busy(store_.path());
    if (!loader_busy) {
        ensurePolished();
        read_in_background(opening, nullptr);
    }
    build_ui();
    open_refresh_ = new FirstPaintTrigger(
        table_->viewport(), [this] { run_slot_guarded([this] { refresh_visible_live_values(); }); }, this);
    live_ = new JournalLiveRefresh(store_, std::move(refresh_trade), refresh_banner_, this);
    share_opening_answers();
    connect_parts();
    show_loading(true);
    if (loader_busy) {
        ask_journal_loader();
    }
    // Trades settled in the background are shown as stored now.
    connect(&JournalLoader::instance(), &JournalLoader::journal_settled, this, [this](const QString& path) {
        if (QFileInfo(path).absoluteFilePath() == QFileInfo(store_.path()).absoluteFilePath()) {
            run_slot_guarded([this] { reload_and_select(current_trade_ ? current_trade_->trade_id : QString()); });
        }
    });
    // The window's pixels, whose page faults its first paint would otherwise take, are faulted in
    // beside the rest of its opening (its showing, the rows made on the pool thread).
    layout()->activate();
    create();
    pixels_faulted_ = shared::prefault_backing_store_in_background(this);
}

TradeJournalDialog::~TradeJournalDialog()
{
    closed_->store(true);
    if (live_ != nullptr) {
        live_->shutdown();
    }
}

void TradeJournalDialog::build_ui()
{
    const double s = ui_scale_of(ui_);
    // A short screen scrolls the page up and down; sideways it always fits the window, every card
    // and button in view: the panes give way (JournalPaneFit), the controls stack (StackingRow)
    // and the table scrolls its own columns.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    page_scroll_ = shared::make_fit_scroll_area(page, this, "journalScroll");
    page_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(page_scroll_);
    // The page's widgets are made in it: moving a made widget under another parent restyles
    // its whole subtree under the style sheet.
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(scaled_px(12, s), scaled_px(12, s), scaled_px(12, s), scaled_px(12, s));
    root->setSpacing(scaled_px(10, s));
    root->addWidget(build_header(page));

    auto* title_row = new QHBoxLayout();
    title_row->addWidget(plain_label(windowTitle(), "titleLabel", page));
    // The summary repeats the search text, which has no length limit.
    filter_summary_ = elided_label(QString(), "subtitleLabel", page);
    title_row->addWidget(filter_summary_, 1, Qt::AlignBottom);
    root->addLayout(title_row);
    read_problem_ = new JournalReadProblemBanner(s, page);
    root->addWidget(read_problem_);
    metrics_ = new JournalMetricsStrip(s, page);
    root->addWidget(metrics_);
    root->addWidget(build_controls(page));
    refresh_banner_ = new RefreshStatusBanner(ui_, page);
    // The strip comes with each refresh, an action's included, and goes soon after; its room
    // stays, so that the table and the card below it do not move under the pointer.
    QSizePolicy banner_room = refresh_banner_->sizePolicy();
    banner_room.setRetainSizeWhenHidden(true);
    refresh_banner_->setSizePolicy(banner_room);
    root->addWidget(refresh_banner_);

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->setChildrenCollapsible(false);
    root->addWidget(splitter, 1);
    splitter->addWidget(build_table(splitter));
    detail_ = new JournalDetailPane(&ui_, s, splitter);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({860, 620});
    new JournalPaneFit(page_scroll_, splitter, table_, detail_, scaled_px(650, s), scaled_px(570, s));
}

QWidget* TradeJournalDialog::build_header(QWidget* parent)
{
    const double s = ui_scale_of(ui_);
    auto* header_box = new QFrame(parent);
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
    return header_box;
}

QWidget* TradeJournalDialog::build_controls(QWidget* parent)
{
    const int spacing = scaled_px(8, ui_scale_of(ui_));
    auto* controls = new StackingRow(spacing, parent);
    controls->setObjectName(QStringLiteral("journalControls"));
    filters_ = new JournalFiltersWidget(status_filter_, ui_scale_of(ui_), controls);
    auto* buttons = new QWidget(controls);
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(spacing);
    new_trade_btn_ = new QPushButton(QStringLiteral("New Trade"), buttons);
    refresh_btn_ = new QPushButton(QStringLiteral("Reload"), buttons);
    refresh_btn_->setProperty("kind", QStringLiteral("secondary"));
    refresh_btn_->setObjectName(QStringLiteral("journalReloadButton"));
    refresh_live_btn_ = new QPushButton(QStringLiteral("Refresh Current"), buttons);
    refresh_live_btn_->setObjectName(QStringLiteral("journalRefreshCurrentButton"));
    // Return stays with the table and the filters: a held one would open New Trade over and over.
    for (QPushButton* button : {new_trade_btn_, refresh_btn_, refresh_live_btn_}) {
        button->setAutoDefault(false);
        button_row->addWidget(button);
    }
    shared::ignore_held_return(new_trade_btn_);  // Space still clicks it, once per repeat on X
    controls->set_parts(filters_, buttons);
    return controls;
}

QTableView* TradeJournalDialog::build_table(QWidget* parent)
{
    const double s = ui_scale_of(ui_);
    model_ = new JournalTableModel(muted_colour(ui_), is_dark_, this);
    proxy_ = new JournalFilterProxy(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(parent);
    shared::SteadyHeaderView::install_horizontal(table_);
    table_->setModel(proxy_);
    table_->setMinimumWidth(scaled_px(650, s));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(scaled_px(30, s));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setSortingEnabled(false);
    // Over the empty table, at its top where the first rows come (a short screen shows only the
    // top of the table), until the rows are in.
    loading_label_ =
        plain_label(QStringLiteral("Loading the journal\u2026"), "journalLoadingLabel", table_->viewport());
    auto* over_rows = new QVBoxLayout(table_->viewport());
    over_rows->setContentsMargins(0, scaled_px(24, s), 0, 0);
    over_rows->addWidget(loading_label_, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Installed before the column cap's guard, which therefore sees a font change first.
    column_sizer_ = new JournalColumnSizer(table_, model_, column_index(JournalColumn::Strategy));
    shared::keep_columns_in_view(table_);
    return table_;
}

void TradeJournalDialog::connect_parts()
{
    using Action = JournalDetailPane::Action;
    connect(detail_, &JournalDetailPane::market_view_requested, this, guarded([this] { open_market_view(); }));
    connect(filters_, &JournalFiltersWidget::filters_changed, this, guarded([this] { apply_filters(); }));
    connect(new_trade_btn_, &QPushButton::clicked, this, guarded([this] { open_new_trade(); }));
    connect(refresh_btn_, &QPushButton::clicked, this, guarded([this] { reload_trades(true); }));
    connect(refresh_live_btn_, &QPushButton::clicked, this, guarded([this] { refresh_current_trade_live(); }));
    connect(detail_, &JournalDetailPane::action_requested, this, [this](Action action) {
        run_slot_guarded([this, action] {
            switch (action) {
            case Action::JournalEntry:
                add_journal_entry();
                break;
            case Action::StockTransaction:
                apply_stock_transaction();
                break;
            case Action::AddOptionLeg:
                add_option_leg();
                break;
            case Action::CloseOptionLeg:
                close_option_leg();
                break;
            }
        });
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this] { on_selection_changed(); }));
    connect(table_, &QTableView::doubleClicked, this, guarded([this] { open_trade_summary(); }));
    connect(actions_, &JournalTradeActions::trade_saved, this, &TradeJournalDialog::on_trade_saved);
    connect(actions_, &JournalTradeActions::journal_unreadable, read_problem_, &JournalReadProblemBanner::show_problem);
    connect(live_, &JournalLiveRefresh::finished, this, &TradeJournalDialog::on_refresh_finished);
    connect(live_, &JournalLiveRefresh::storing, this, &TradeJournalDialog::let_go_of_stored);
}

void TradeJournalDialog::share_opening_answers()
{
    // The refresh the window opens with, the selected trade's panels and the market gauge ask for
    // much the same (the selected ticker's chart, quote and calendar; the index funds' charts):
    // each request is sent once for them all, and a part asking for one in flight waits for it.
    // The panels and the gauge keep the memo while the window lives; the refresh only for its
    // first run, so that a later refresh asks anew.
    auto answers = std::make_shared<quote::AnswerMemo>();
    auto client = std::make_shared<quote::AnswerMemoClient>(answers);
    market_gauge_->set_quote_client(client);
    company_info_->set_quote_client(client);
    detail_->set_quote_client(client);
    live_->controller()->share_answers_with_next_run(std::move(answers));
}

BackgroundRefreshController* TradeJournalDialog::refresh_controller() const
{
    return live_->controller();
}

QString TradeJournalDialog::read_problem() const
{
    return read_problem_->problem();
}

QLineEdit* TradeJournalDialog::search_edit() const
{
    return filters_->search_edit();
}

ChoiceButtonGroup* TradeJournalDialog::type_filter() const
{
    return filters_->type_filter();
}

ChoiceButtonGroup* TradeJournalDialog::status_filter_buttons() const
{
    return filters_->status_filter();
}

QLabel* TradeJournalDialog::metric_label(int index) const
{
    return metrics_->value_label(static_cast<JournalMetricsStrip::Card>(index));
}

QLabel* TradeJournalDialog::headline() const
{
    return detail_->headline();
}

QLabel* TradeJournalDialog::summary() const
{
    return detail_->summary();
}

QLabel* TradeJournalDialog::progress() const
{
    return detail_->progress();
}

QTextBrowser* TradeJournalDialog::snapshot_browser() const
{
    return detail_->snapshot_browser();
}

QTextBrowser* TradeJournalDialog::notes_browser() const
{
    return detail_->notes_browser();
}

QPushButton* TradeJournalDialog::action_button(int index) const
{
    return detail_->action_button(static_cast<JournalDetailPane::Action>(index));
}

QPushButton* TradeJournalDialog::market_view_button() const
{
    return detail_->market_view_button();
}

QString TradeJournalDialog::notes_html(const TradeRecord& trade)
{
    return JournalDetailPane::notes_html(trade);
}

QString TradeJournalDialog::stored_progress_text(const TradeRecord& trade)
{
    return JournalDetailPane::stored_progress_text(trade);
}

std::vector<TradeRecord> TradeJournalDialog::filtered_trades() const
{
    std::vector<TradeRecord> out;
    const int rows = proxy_->rowCount();
    out.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        if (const auto& trade = trades_->at(static_cast<size_t>(proxy_->source_row(r)))) {
            out.push_back(*trade);
        }
    }
    return out;
}

int TradeJournalDialog::visible_row_of(const QString& trade_id) const
{
    return trade_id.isEmpty() ? -1 : proxy_->proxy_row(model_->row_of_id(trade_id));
}

void TradeJournalDialog::apply_filters()
{
    const KeptViewPosition kept(page_scroll_, table_);
    const QString fixed = status_filter_.isEmpty() ? QString() : trade::normalize_status(status_filter_);
    // The trade shown before the rows were replaced stays selected: passing by the first row would
    // show another trade and disable the action button just pressed.
    QString kept_id = std::exchange(reselect_id_, QString());
    if (current_trade_) {
        kept_id = current_trade_->trade_id;
    }
    // A filter pass works on the loaded rows only: it keeps a visible selection as it is and
    // starts no market lookup, so typing never waits for the file or the network.
    filtering_ = true;
    const JournalFilterValues values = filters_->values();
    proxy_->set_filters(fixed, values.status, values.type, values.search);
    if (proxy_->rows_version() != metrics_rows_version_) {
        metrics_->show_metrics(journal_metrics(*model_, *proxy_));
        metrics_rows_version_ = proxy_->rows_version();
    }
    filter_summary_->setText(filters_->summary());
    const int keep_row = visible_row_of(kept_id);
    if (keep_row >= 0) {
        // Rows changed in place leave the current row as it was, with no selection signal.
        const quint64 shown = selections_shown_;
        table_->selectRow(keep_row);
        table_->setCurrentIndex(proxy_->index(keep_row, 0));
        if (selections_shown_ == shown && !current_trade_) {
            on_selection_changed();
        }
    } else if (proxy_->rowCount() > 0) {
        // Making row 0 current normally shows it through the selection signal already; the
        // detail pane is drawn once per pass, not twice.
        const quint64 shown = selections_shown_;
        table_->selectRow(0);
        table_->setCurrentIndex(proxy_->index(0, 0));
        if (selections_shown_ == shown) {
            on_selection_changed();
        }
    } else {
        show_empty_state();
    }
    filtering_ = false;
}

void TradeJournalDialog::reload_trades(bool refresh_live)
{
    if (loading_ || JournalLoader::instance().busy(store_.path())) {
        wait_for_journal(refresh_live);
        return;
    }
    // The rows come new, so the first one is selected; the refresh follows once they are shown.
    refresh_after_reload_ = refresh_after_reload_ || refresh_live;
    reload_in_background(QString());
}

void TradeJournalDialog::reload_and_select(const QString& trade_id)
{
    if (loading_ || JournalLoader::instance().busy(store_.path())) {
        wait_for_journal(false);
        select_after_load_ = trade_id;
        return;
    }
    reload_in_background(trade_id);
}

void TradeJournalDialog::wait_for_journal(bool refresh_live)
{
    refresh_after_load_ = refresh_after_load_ || refresh_live;
    if (loading_) {
        // The loader's read asked for serves this request too; a read that has ended, its rows
        // being made, may be older than what is asked for now, so another follows it.
        read_again_after_load_ = read_again_after_load_ || !loader_waiting_;
        return;
    }
    loading_ = true;
    ++reloads_;  // a reload under way on a pool thread shows nothing older than this one
    show_loading(true);
    ask_journal_loader();
}

void TradeJournalDialog::ask_journal_loader()
{
    loader_waiting_ = true;
    JournalLoader::instance().read(store_, this, [this](const JournalLoad& load) {
        run_slot_guarded([this, &load] {
            loader_waiting_ = false;
            if (!load.problem.isEmpty()) {
                shared::get_logger("kestrava.journal_dialog")
                    ->error("Journal window shows no trades: {}", load.problem.toStdString());
            }
            read_in_background(reloads_, &load);
        });
    });
}

void TradeJournalDialog::read_in_background(quint64 reload, const JournalLoad* read)
{
    std::optional<JournalLoad> given;
    if (read != nullptr) {
        given = *read;
    }
    base::run_in_pool(
        this,
        [store = store_, given = std::move(given), font = JournalColumnSizer::detached_font(font()),
         closed = closed_]() mutable {
            ReloadedJournal loaded;
            if (given) {
                loaded.trades = std::move(given->trades);
                loaded.problem = std::move(given->problem);
            } else {
                loaded.problem = read_lent_trades(store, loaded.trades);
            }
            if (!closed->load()) {
                loaded.rows = opening_rows(loaded.trades, std::move(font));
            }
            return loaded;
        },
        guarded_result([this, reload](ReloadedJournal loaded) { show_read(reload, std::move(loaded)); }),
        [this, reload](const QString& error) {
            run_slot_guarded([this, reload, &error] {
                shared::get_logger("kestrava.journal_dialog")->error("Journal read failed: {}", error.toStdString());
                ReloadedJournal failed;
                failed.problem = QStringLiteral("The journal could not be shown: ") + error;
                show_read(reload, std::move(failed));
            });
        });
}

void TradeJournalDialog::show_read(quint64 reload, ReloadedJournal loaded)
{
    if (closed_->load() || !loading_ || reload != reloads_) {
        return;  // closed meanwhile, or a later read shows newer content
    }
    const KeptViewPosition kept(page_scroll_, table_);
    loading_ = false;
    show_loading(false);
    base::release_in_pool(std::exchange(trades_, std::make_shared<LentTrades>(std::move(loaded.trades))));
    show_loaded(loaded.problem, std::move(loaded.rows.table), &loaded.rows.advances);
    apply_filters();
    const QString select = std::exchange(select_after_load_, QString());
    if (!select.isEmpty()) {
        select_trade_id(select);
    }
    if (std::exchange(read_again_after_load_, false)) {
        // A trade saved meanwhile may be in the next read only: it is selected there.
        QString keep = select;
        if (keep.isEmpty()) {
            keep = current_trade_ ? current_trade_->trade_id : selected_trade_id();
        }
        reload_in_background(keep);
    }
    if (std::exchange(refresh_after_load_, false)) {
        open_refresh_->arm();
    }
    note_refresh_shown();
}

void TradeJournalDialog::show_loading(bool loading)
{
    refresh_btn_->setEnabled(!loading);
    refresh_live_btn_->setEnabled(!loading);
    loading_label_->setVisible(loading && model_->rowCount() == 0);
    if (loading && trades_->empty()) {
        // The refresh that follows the rows reports in the banner: it takes its room now, so that
        // the table does not move down when the refresh starts.
        if (refresh_after_load_) {
            refresh_banner_->set_running(QStringLiteral("the journal"), QStringLiteral("Loading the journal\u2026"));
        }
        metrics_->show_loading();
        metrics_rows_version_.reset();  // the rows that come are summed, however many
        show_empty_state();
    }
}

void TradeJournalDialog::reload_in_background(const QString& keep_id)
{
    if (loading_ || JournalLoader::instance().busy(store_.path())) {
        // The loader's read, asked for or under way, is the one to wait for.
        reload_and_select(keep_id);
        return;
    }
    const quint64 reload = ++reloads_;
    ++background_reloads_;
    // The read and the table's rows for a long journal take longer than a keystroke may wait:
    // they are made beside it, measured in the font the opening measures in, and the window shows
    // them in place of the rows shown until then, where they were and with the same trade selected
    // (or, without one, the first row): an action's reload shows no "Loading the journal…".
    auto shown = [this, reload, keep_id](ReloadedJournal loaded) {
        --background_reloads_;
        if (reload != reloads_) {
            return;  // a later reload shows newer content
        }
        const KeptViewPosition kept(page_scroll_, table_);
        if (loaded.changes && !model_->apply_changes(loaded.generation, std::move(*loaded.changes))) {
            reload_in_background(keep_id);  // other rows are shown by now: the changes to them are worked out
            return;
        }
        // The records shown until now go with their last holder, on a pool thread, and the heap
        // hands their memory back: a long journal's refresh replaces most of them.
        base::release_in_pool(std::exchange(trades_, std::make_shared<LentTrades>(std::move(loaded.trades))),
                              &return_free_memory);
        if (loaded.changes) {
            show_rows_changed(loaded.problem, &loaded.rows.advances);
        } else {
            show_loaded(loaded.problem, std::move(loaded.rows.table), &loaded.rows.advances);
        }
        apply_filters();
        if (!keep_id.isEmpty()) {
            select_trade_id(keep_id);
        }
        if (std::exchange(refresh_after_reload_, false)) {
            refresh_visible_live_values();
        }
        note_refresh_shown();
    };
    base::run_in_pool(
        this,
        [store = store_, before = std::shared_ptr<const LentTrades>(trades_), shown = model_->shown_rows(),
         generation = model_->rows_generation(), font = JournalColumnSizer::detached_font(font())]() mutable {
            ReloadedJournal loaded = reloaded_journal(store, std::move(before), std::move(shown), std::move(font));
            loaded.generation = generation;
            return loaded;
        },
        guarded_result(std::move(shown)),
        [this, reload](const QString& error) {
            run_slot_guarded([this, reload, &error] {
                --background_reloads_;
                shared::get_logger("kestrava.journal_dialog")->error("Journal reload failed: {}", error.toStdString());
                if (reload == reloads_) {
                    // Shown as a journal that cannot be read: the rows of an older read would say
                    // what the file may no longer hold.
                    const KeptViewPosition kept(page_scroll_, table_);
                    refresh_after_reload_ = false;
                    base::release_in_pool(std::exchange(trades_, std::make_shared<LentTrades>()));
                    show_loaded(QStringLiteral("The journal could not be shown: ") + error, JournalTableRows());
                    apply_filters();
                }
                note_refresh_shown();
            });
        });
}

void TradeJournalDialog::note_refresh_shown()
{
    if (refresh_unshown_ && !live_refresh_running()) {
        refresh_unshown_ = false;
        emit live_refresh_shown();
    }
}

bool TradeJournalDialog::live_refresh_running() const
{
    return open_refresh_->pending() || live_->is_running() || background_reloads_ > 0 ||
           (loading_ && refresh_after_load_);
}

void TradeJournalDialog::show_loaded(const QString& problem, JournalTableRows rows,
                                     const JournalColumnAdvances* measured)
{
    model_->set_rows(std::move(rows));
    show_rows_changed(problem, measured);
}

void TradeJournalDialog::show_rows_changed(const QString& problem, const JournalColumnAdvances* measured)
{
    read_problem_->show_problem(problem);
    column_sizer_->fit(measured);
    if (current_trade_) {
        reselect_id_ = current_trade_->trade_id;
    }
    current_trade_.reset();
    shown_record_.reset();
}

void TradeJournalDialog::show_empty_state()
{
    current_trade_.reset();
    shown_record_.reset();
    // The header names no company that no row shows.
    company_info_->set_symbol(QString());
    if (loading_) {
        detail_->show_empty(QStringLiteral("Loading the journal\u2026"));
        return;
    }
    detail_->show_empty(read_problem().isEmpty() ? QStringLiteral("No trades match the current filters.")
                                                 : QStringLiteral("The journal cannot be read."));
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
    ++selections_shown_;
    const QString id = selected_trade_id();
    const int row = id.isEmpty() ? -1 : model_->row_of_id(id);
    const std::shared_ptr<const TradeRecord> record = row >= 0 ? trades_->at(static_cast<size_t>(row)) : nullptr;
    if (!record) {
        const bool being_stored = row >= 0;  // a row whose record a refresh's write replaces
        if (being_stored && current_trade_ && current_trade_->trade_id == id) {
            return;  // the trade shown stays shown until the reload brings its stored record
        }
        current_trade_.reset();
        shown_record_.reset();
        if (being_stored) {
            detail_->show_empty(QStringLiteral("Loading the journal\u2026"));
        } else {
            detail_->show_no_selection();
        }
        return;
    }
    if (filtering_ && record == shown_record_ && current_trade_) {
        return;
    }
    current_trade_ = *record;
    shown_record_ = record;
    const TradeRecord& trade = *current_trade_;
    market_status_->set_symbol(trade.symbol);
    company_info_->set_symbol(trade.symbol);
    detail_->show_trade(trade);
    // The open-time refresh, running or about to start, covers the visible trades.
    if (!filtering_ && trade.live_snapshot.empty() && !open_refresh_->pending() && !live_->is_running()) {
        refresh_current_trade_live();
    }
}

void TradeJournalDialog::select_trade_id(const QString& trade_id)
{
    const KeptViewPosition kept(page_scroll_, table_);
    const int r = visible_row_of(trade_id.trimmed());
    if (r >= 0) {
        table_->selectRow(r);
        table_->setCurrentIndex(proxy_->index(r, 0));
        on_selection_changed();
    }
}

void TradeJournalDialog::on_trade_saved(const QString& trade_id)
{
    reload_and_select(trade_id);
}

void TradeJournalDialog::add_journal_entry()
{
    actions_->add_journal_entry(current_trade_ ? &*current_trade_ : nullptr);
}

void TradeJournalDialog::apply_stock_transaction()
{
    actions_->apply_stock_transaction(current_trade_ ? &*current_trade_ : nullptr);
}

void TradeJournalDialog::add_option_leg()
{
    actions_->add_option_leg(current_trade_ ? &*current_trade_ : nullptr);
}

void TradeJournalDialog::close_option_leg()
{
    actions_->close_option_leg(current_trade_ ? &*current_trade_ : nullptr);
}

void TradeJournalDialog::open_new_trade()
{
    actions_->open_new_trade();
}

void TradeJournalDialog::open_trade_summary()
{
    actions_->open_trade_summary(selected_trade_id());
}

void TradeJournalDialog::open_market_view()
{
    if (!current_trade_) {
        return;
    }
    TradeJournalMarketViewDialog dialog(*current_trade_, ui_, this);
    dialog.exec();
}

void TradeJournalDialog::refresh_visible_live_values()
{
    if (loading_) {
        refresh_after_load_ = true;  // over the rows once they are in
        return;
    }
    // A refresh of the visible rows asked for before the open-time one began stands for it.
    open_refresh_->cancel();
    // The visible trades as lent, listed on a pool thread from the list as it is now: the refresh
    // copies only those it re-marks, each on its worker.
    refresh_unshown_ = true;
    live_->refresh_visible([trades = std::shared_ptr<const LentTrades>(trades_), rows = proxy_->visible_rows()] {
        std::vector<std::shared_ptr<const TradeRecord>> visible;
        visible.reserve(rows.size());
        for (const int r : rows) {
            if (const auto& trade = trades->at(static_cast<size_t>(r))) {
                visible.push_back(trade);
            }
        }
        return visible;
    });
}

void TradeJournalDialog::refresh_current_trade_live()
{
    if (current_trade_) {
        refresh_unshown_ = true;
        live_->refresh_one(*current_trade_);
    }
}

void TradeJournalDialog::on_refresh_finished(bool refreshed_any, const QString& save_error, const QStringList& failures)
{
    if (refreshed_any) {
        // A row selected while its record was being stored is selected again with the new one.
        reload_in_background(current_trade_ ? current_trade_->trade_id : selected_trade_id());
    }
    if (!save_error.isEmpty()) {
        actions_->warn(QStringLiteral("Refresh Current"),
                       QStringLiteral("Refreshed values could not be saved: ") + save_error);
    }
    if (!failures.isEmpty() && current_trade_) {
        detail_->set_progress(QStringLiteral("Current data unavailable: ") + failures.first());
    }
    note_refresh_shown();
}

void TradeJournalDialog::let_go_of_stored(const std::vector<LiveSnapshotUpdate>& updates)
{
    // Until the reload after the write, the rows of these trades have no record here: the store
    // then holds the last references, and each old record goes as its new one is made instead
    // of a long journal's refresh holding every refreshed trade twice.
    if (trades_.use_count() != 1) {
        trades_ = std::make_shared<LentTrades>(*trades_);  // a pool thread still reads the list as it was
    } else {
        // The last other holder let go on its own thread; what it read comes before these writes.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    LentTrades& trades = *trades_;
    // The references go on a pool thread: letting go of tens of thousands of records, each in a
    // place of its own in memory, would hold the GUI thread up. The refresh lists its trades in
    // table order, which is the list's, so one pass over both finds them unless the list was read
    // again meanwhile (an action's reload): the rest are looked for after the last one found.
    LentTrades dropped;
    dropped.reserve(updates.size());
    size_t found = 0;
    size_t after = 0;
    for (size_t i = 0; i < trades.size() && found < updates.size(); ++i) {
        if (trades[i] && trades[i] == updates[found].taken_from) {
            dropped.push_back(std::move(trades[i]));
            ++found;
            after = i + 1;
        }
    }
    if (found < updates.size()) {
        std::unordered_set<const TradeRecord*> rest;
        for (size_t u = found; u < updates.size(); ++u) {
            rest.insert(updates[u].taken_from.get());
        }
        for (size_t i = after; i < trades.size(); ++i) {
            if (trades[i] && rest.count(trades[i].get()) != 0) {
                dropped.push_back(std::move(trades[i]));
            }
        }
    }
    base::release_in_pool(std::move(dropped));
}

void TradeJournalDialog::closeEvent(QCloseEvent* event)
{
    closed_->store(true);
    open_refresh_->cancel();
    live_->shutdown();
    QDialog::closeEvent(event);
}

}  // namespace kestrava
