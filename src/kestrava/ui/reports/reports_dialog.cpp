/*
 * Shows the journal's trades as a dialog of metric cards and sortable tables, and writes CSV
 * exports of them. The widgets are built once by build_ui(); after that show_loaded() is the way
 * new data comes in: it swaps trades_ and report_ and calls populate(), which refills subtitle,
 * cards and tables from report_. The data comes either from load(), which reads the store
 * directly, or from load_after_background_read(), which waits for a journal read already running.
 * build_ui() has to run before populate() and set_loading(), since both use its widgets. Exports
 * take their trades from the store again, not from report_.
 */
#include "kestrava/ui/reports/reports_dialog.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

#include <QColor>
#include <QDialogButtonBox>
#include <QIcon>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "shared/widgets/elided_text.h"
#include "shared/widgets/external_links.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/steady_header_view.h"
#include "shared/widgets/window_screen_guard.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/journal_backup.h"
#include "kestrava/reports/report_data.h"
#include "kestrava/reports/report_summary_csv.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/trade_store.h"
#include "base/pool_task.h"
#include "kestrava/ui/reports/report_columns.h"
#include "kestrava/ui/reports/report_formatters.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/kit/ui_scale.h"

namespace kestrava {

namespace {

// Rows a report table keeps in view however small the window: below that the tab scrolls instead.
constexpr char MINIMUM_ROWS[] = "minimumRows";
// Rows measured, besides the header and the widest numbers, to size a table's columns.
constexpr int SIZING_SAMPLE_ROWS = 50;

// Counts go through the same double-based formatter as whole numbers in the reports, so both read
// alike. A double holds whole numbers exactly up to 2^53, so no real trade count is rounded.
QString count_text(std::int64_t count)
{
    return fmt_report_int(std::optional<double>(static_cast<double>(count)));
}

}  // namespace

ReportsDialog::ReportsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent)
    : QDialog(parent), store_(&store), ui_(ui_settings)
{
    // The palette and is_dark_ must be set before the first populate(), because tone_color() and
    // table_colors() read them while cards and tables are filled.
    const QString theme = ui_.theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_.theme;
    p_ = shared::theme_palette(theme);
    is_dark_ = shared::is_dark_theme(theme);
    setWindowTitle(QStringLiteral("Reports & Stats"));
    setMinimumSize(scaled(1100), scaled(760));
    resize(scaled(1280), scaled(860));
    // Chooses between two ways to load. While another read of this journal path runs, the dialog
    // opens empty and is filled by a callback; otherwise the data is ready before the constructor
    // returns.
    if (JournalLoader::instance().busy(store_->path())) {
        // A read of the journal still runs (the program's first): the window shows at once and
        // fills in when that read has ended.
        build_ui();
        // populate() dereferences report_, so this path relies on the member already holding an
        // empty report. It also has to come before load_after_background_read(): both write the
        // subtitle, and the loading text must be the one that stays.
        populate();
        load_after_background_read();
        return;
    }
    // The journal is read and the report worked out on another thread while this one makes the
    // widgets; nothing here touches the store until they are taken.
    std::future<Loaded> loaded = std::async(std::launch::async, [store = store_] { return load(*store); });
    // If build_ui() throws, the destructor of the std::async future still waits for the thread to
    // end, so the read does not outlive this constructor.
    build_ui();
    // get() blocks until the read is done and rethrows here whatever load() threw on its thread,
    // so a failed read makes the constructor fail.
    show_loaded(loaded.get());
}

// Runs in three steps: the loader hands over its trades, a pool task builds the report from them,
// and the result is shown. loading_ stays true through the first two, which keeps reload() from
// starting a second round.
void ReportsDialog::load_after_background_read()
{
    set_loading(true);
    JournalLoader::instance().read(*store_, this, [this](const JournalLoad& load) {
        // The pool task captures its own copy of load.trades, because `load` is a reference that
        // belongs to the loader's callback. It leaves `this` out of its captures, so the work
        // touches no widget or member; those are touched in the callbacks below.
        base::run_in_pool(
            this, [trades = load.trades] { return loaded_from(trades); },
            [this](Loaded loaded) {
                // Ending the loading state enables the buttons again but leaves the loading text
                // in place; show_loaded() replaces it through populate(). The two calls therefore
                // belong together.
                set_loading(false);
                show_loaded(std::move(loaded));
            },
            [this](const QString& error) {
                get_logger("kestrava.reports_dialog")->error("Report not made: {}", error.toStdString());
                set_loading(false);
                // An empty report, not a null pointer, since populate() dereferences it. The
                // dialog then shows zero trades and its buttons work, so the user can press Reload
                // to try again.
                show_loaded(Loaded{{}, std::make_shared<const ReportData>()});
            });
    });
}

// Besides the flag, this locks the five buttons that read the journal. Close and the two link
// buttons stay usable during a load. Two of the five are made in build_options_tab(), so the tabs
// must exist before the first call.
void ReportsDialog::set_loading(bool loading)
{
    loading_ = loading;
    for (QPushButton* b :
         {reload_btn_, export_summary_btn_, export_trades_btn_, export_journal_btn_, export_options_btn_}) {
        b->setEnabled(!loading);
    }
    if (loading) {
        subtitle_lbl_->setText(QStringLiteral("Loading the journal\u2026"));
    }
}

// A scale of zero would shrink each scaled size to nothing, and a NaN cannot be converted to int
// with a defined result, so both count as 1.0.
double ReportsDialog::scale() const
{
    const double s = ui_.scale;
    return (s == 0.0 || std::isnan(s)) ? 1.0 : s;
}

// The fraction is cut off, not rounded: at a scale of 1.25, scaled(12) gives 15 and scaled(10)
// gives 12, from 12.5.
int ReportsDialog::scaled(int size) const
{
    return static_cast<int>(static_cast<double>(size) * scale());
}

// `name` becomes the object name and `kind` a dynamic property, which style sheets can select on.
// A null `kind` leaves the property unset, as for the Export Report CSV button. Both are read as
// Latin-1.
QPushButton* ReportsDialog::button(const QString& text, const char* name, const char* kind, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (kind != nullptr) {
        b->setProperty("kind", QString::fromLatin1(kind));
    }
    return b;
}

// Creates the widgets without any report data; the grids and tables stay empty until populate().
// The order matters in two places: tabs_ must exist before the build_*_tab() calls, which add
// their pages to it, and those calls must come before the last loop, which uses buttons made in
// the Options tab and in the link panel.
void ReportsDialog::build_ui()
{
    auto* root = new QVBoxLayout(this);
    const int margin = scaled(12);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(scaled(10));

    auto* header = new QHBoxLayout();
    auto* title_column = new QVBoxLayout();
    title_lbl_ = new QLabel(QStringLiteral("Reports & Stats"), this);
    title_lbl_->setObjectName(QStringLiteral("titleLabel"));
    subtitle_lbl_ = new QLabel(QString(), this);
    subtitle_lbl_->setObjectName(QStringLiteral("subtitleLabel"));
    subtitle_lbl_->setTextFormat(Qt::PlainText);
    title_column->addWidget(title_lbl_);
    title_column->addWidget(subtitle_lbl_);
    header->addLayout(title_column, 1);

    reload_btn_ = button(QStringLiteral("Reload"), "reloadButton", "secondary", this);
    export_summary_btn_ = button(QStringLiteral("Export Report CSV"), "exportSummaryButton", nullptr, this);
    export_trades_btn_ = button(QStringLiteral("Export Trades CSV"), "exportTradesButton", "secondary", this);
    for (QPushButton* b : {reload_btn_, export_summary_btn_, export_trades_btn_}) {
        header->addWidget(b, 0, Qt::AlignTop);
    }
    root->addLayout(header);
    root->addWidget(build_vantrelisk_hook());

    tabs_ = new QTabWidget(this);
    root->addWidget(tabs_, 1);
    build_dashboard_tab();
    build_performance_tab();
    build_journal_tab();
    build_options_tab();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close has the reject role in QDialogButtonBox, so a click on it arrives as rejected(), not
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // Qt does not support exceptions that leave a slot, so the handlers run their work through
    // run_slot_guarded(). reload() has no try block of its own, and load_trades() or the report
    // may throw.
    connect(reload_btn_, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { reload(); }); });
    connect(export_summary_btn_, &QPushButton::clicked, this,
            [this] { run_slot_guarded([this] { export_summary(); }); });
    connect(export_trades_btn_, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { export_trades(); }); });
    // Each export opens a file chooser, each sibling button the browser: a held key would open
    // one after another.
    for (QPushButton* b : {export_summary_btn_, export_trades_btn_, export_journal_btn_, export_options_btn_,
                           explore_btn_, website_btn_}) {
        shared::ignore_held_return(b);
    }
}

// Makes one tab whose page scrolls. Callers use the returned page as parent for their widgets and
// the layout to place them. tabs_ must already exist.
std::pair<QWidget*, QVBoxLayout*> ReportsDialog::scroll_tab(const QString& title)
{
    auto* area = new QScrollArea(tabs_);
    // The page fills the tab when there is room and stops shrinking at its minimum size, where the
    // scroll bars take over. The minimum heights that finish_table() gives the tables are what set
    // that limit.
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(10);
    area->setWidget(content);
    tabs_->addTab(area, title);
    return {content, layout};
}

// Builds a titled card around a new table. `table` is an output: it receives the view and model
// pointers, which populate_tables() uses later, so pass the member itself and not a copy.
QFrame* ReportsDialog::section(const QString& title, QWidget* page, Table& table, const char* name, int minimum_rows)
{
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* label = new QLabel(title, frame);
    label->setObjectName(QStringLiteral("sectionLabel"));
    layout->addWidget(label);
    // The parameter `table` hides the method of the same name, hence the explicit this->.
    table = this->table(name, minimum_rows, frame);
    layout->addWidget(table.view);
    return frame;
}

// The view owns its model and the parent widget owns the view, so the returned Table merely points
// at both and must not delete them. Columns are not set here; they arrive with the first
// show_report_rows().
ReportsDialog::Table ReportsDialog::table(const char* name, int minimum_rows, QWidget* parent)
{
    auto* view = new QTableView(parent);
    shared::SteadyHeaderView::install_horizontal(view);
    view->setObjectName(QString::fromLatin1(name));
    auto* model = new ReportTableModel(view);
    view->setModel(model);
    // Kept on the view as a property so that finish_table() can read it back and turn it into a
    // height, once the header and row heights are known.
    view->setProperty(MINIMUM_ROWS, minimum_rows);
    view->verticalHeader()->setVisible(false);
    // Every row has the same height: nothing is measured per row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(report_table_row_px(scale()));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setSortingEnabled(false);
    // Rows keep the report's order until the user sorts by a column (the header would otherwise
    // sort by its first column as soon as sorting is turned on).
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->horizontalHeader()->setStretchLastSection(true);
    shared::keep_columns_in_view(view);
    return {view, model};
}

void ReportsDialog::build_dashboard_tab()
{
    auto [page, layout] = scroll_tab(QStringLiteral("Dashboard"));
    // Left empty here; populate_summary_cards() fills it on each load. It must be added to the
    // page's layout, because metric_card() finds the parent of the new cards through the grid.
    metric_grid_ = new QGridLayout();
    metric_grid_->setObjectName(QStringLiteral("metricGrid"));
    metric_grid_->setSpacing(8);
    layout->addLayout(metric_grid_);
    layout->addWidget(section(QStringLiteral("Monthly Realized Performance"), page, monthly_table_, "monthlyTable", 5),
                      1);
    auto* ranked_row = new QHBoxLayout();
    ranked_row->addWidget(section(QStringLiteral("Top Winners"), page, winners_table_, "winnersTable", 5), 0);
    ranked_row->addWidget(section(QStringLiteral("Top Losers"), page, losers_table_, "losersTable", 5), 0);
    layout->addLayout(ranked_row, 1);
}

void ReportsDialog::build_performance_tab()
{
    auto [page, layout] = scroll_tab(QStringLiteral("Performance"));
    layout->addWidget(section(QStringLiteral("Strategy Performance"), page, strategy_table_, "strategyTable", 4), 1);
    layout->addWidget(section(QStringLiteral("Symbol Performance"), page, symbol_table_, "symbolTable", 4), 1);
    layout->addWidget(section(QStringLiteral("Thesis Tags"), page, tag_table_, "tagTable", 4), 1);
}

void ReportsDialog::build_journal_tab()
{
    auto [page, layout] = scroll_tab(QStringLiteral("Journal Quality"));
    quality_grid_ = new QGridLayout();
    quality_grid_->setObjectName(QStringLiteral("qualityGrid"));
    quality_grid_->setSpacing(8);
    layout->addLayout(quality_grid_);
    layout->addWidget(section(QStringLiteral("Audit / Cleanup Leads"), page, audit_table_, "auditTable", 6), 1);
}

// The two export buttons made here are also used outside this tab: set_loading() disables them and
// build_ui() guards them against a held Return key.
void ReportsDialog::build_options_tab()
{
    auto [page, layout] = scroll_tab(QStringLiteral("Options"));
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    export_journal_btn_ = button(QStringLiteral("Export Journal CSV"), "exportJournalButton", "secondary", page);
    export_options_btn_ = button(QStringLiteral("Export Option Legs CSV"), "exportOptionsButton", "secondary", page);
    actions->addWidget(export_journal_btn_);
    actions->addWidget(export_options_btn_);
    layout->addLayout(actions);
    layout->addWidget(section(QStringLiteral("Option Trades"), page, options_table_, "optionsTable", 6), 1);
    connect(export_journal_btn_, &QPushButton::clicked, this,
            [this] { run_slot_guarded([this] { export_journal(); }); });
    connect(export_options_btn_, &QPushButton::clicked, this,
            [this] { run_slot_guarded([this] { export_options(); }); });
}

// A panel above the tabs with two buttons that open pages of the sibling app.
// hide_without_site_address() gets both buttons before they are laid out, and build_ui() adds the
// held-key guard later.
QFrame* ReportsDialog::build_vantrelisk_hook()
{
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);

    auto* text_column = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("Seeing a pattern worth pushing further into %1?").arg(name), frame);
    title->setObjectName(QStringLiteral("sectionLabel"));
    auto* body = new QLabel(QStringLiteral("Kestrava shows what happened. The full Vantrelisk app adds pre-trade "
                                           "analysis, paper trading, and broader workflow depth."),
                            frame);
    body->setObjectName(QStringLiteral("subtitleLabel"));
    body->setWordWrap(true);
    text_column->addWidget(title);
    text_column->addWidget(body);
    layout->addLayout(text_column, 1);

    auto* button_column = new QVBoxLayout();
    explore_btn_ = button(QStringLiteral("Explore ") + name, "exploreButton", nullptr, frame);
    website_btn_ = button(QStringLiteral("Visit Website"), "websiteButton", "secondary", frame);
    hide_without_site_address(explore_btn_);
    hide_without_site_address(website_btn_);
    button_column->addWidget(explore_btn_);
    button_column->addWidget(website_btn_);
    button_column->addStretch(1);
    layout->addLayout(button_column, 0);

    connect(explore_btn_, &QPushButton::clicked, this,
            [this] { run_slot_guarded([&] { open_sibling_page(this, SiblingPage::Features, prompts_.warning); }); });
    connect(website_btn_, &QPushButton::clicked, this,
            [this] { run_slot_guarded([&] { open_sibling_page(this, SiblingPage::Website, prompts_.warning); }); });
    return frame;
}

// Runs on a worker thread in the constructor and on the calling thread in reload(), so it must not
// use widgets or members of a dialog; being static, it gets the store as an argument. Exceptions
// go through to the caller.
ReportsDialog::Loaded ReportsDialog::load(TradeStore& store)
{
    Loaded loaded;
    loaded.trades = store.load_trades();
    loaded.report = std::make_shared<const ReportData>(build_report_data(loaded.trades));
    return loaded;
}

// Does the same as load() for trades that were already read and are held by shared pointers. The
// records are copied, because Loaded keeps them by value and the shared ones are const. No pointer
// in `trades` may be null.
ReportsDialog::Loaded ReportsDialog::loaded_from(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades)
{
    Loaded loaded;
    loaded.trades.reserve(trades.size());
    for (const auto& trade : trades) {
        loaded.trades.push_back(*trade);
    }
    loaded.report = std::make_shared<const ReportData>(build_report_data(loaded.trades));
    return loaded;
}

// Takes trades and report from the same load, so the two members describe the same journal state.
// loaded.report must not be null, as populate() dereferences it at once.
void ReportsDialog::show_loaded(Loaded loaded)
{
    trades_ = std::move(loaded.trades);
    report_ = std::move(loaded.report);
    populate();
}

// With a load of this dialog already under way the call does nothing, since that load will fill
// the dialog anyway. If some other read of the journal is running, it waits for that one's result.
// Otherwise it reads on this thread and shows the new data before returning.
void ReportsDialog::reload()
{
    if (loading_ || JournalLoader::instance().busy(store_->path())) {
        if (!loading_) {
            load_after_background_read();
        }
        return;
    }
    show_loaded(load(*store_));
}

QString ReportsDialog::subtitle_text() const
{
    return subtitle_lbl_->text();
}

// Redraws the whole dialog from report_, which must not be null. It can be called any number of
// times: the card grids are emptied first and the table models are given new rows.
void ReportsDialog::populate()
{
    const ReportSummary& summary = report_->summary;
    subtitle_lbl_->setText(
        QStringLiteral("%1 trades loaded from %2").arg(summary.total_trades).arg(QFileInfo(store_->path()).fileName()));
    populate_summary_cards(summary);
    populate_quality_cards(report_->journal_quality);
    populate_tables();
}

// Cards are replaced, not updated, on each call. The array order is the order on screen, and its
// Tone tells how the value is coloured: by the sign or state of `number`, by a fixed tone, or not
// at all.
void ReportsDialog::populate_summary_cards(const ReportSummary& summary)
{
    clear_layout(metric_grid_);
    enum class Tone { Neutral, ByValue, Good, Bad };
    struct Card {
        const char* label;
        QString value;
        std::optional<double> number;  // for a tone by value
        const char* detail;
        Tone tone;
    };
    const Card cards[] = {
        {"Rows", count_text(summary.total_trades), {}, "All saved trades", Tone::Neutral},
        {"Active", count_text(summary.active_trades), {}, "Currently open", Tone::Neutral},
        {"Watchlist", count_text(summary.watchlist_trades), {}, "Tracked ideas", Tone::Neutral},
        {"Closed", count_text(summary.closed_trades), {}, "Completed trades", Tone::Neutral},
        {"Realized P/L", fmt_report_money(std::optional<double>(summary.realized_pl.value)), summary.realized_pl.value,
         "Closed trades", Tone::ByValue},
        {"Open P/L", fmt_report_money(std::optional<double>(summary.open_pl.value)), summary.open_pl.value,
         "Live/last known marks", Tone::ByValue},
        {"Known Total", fmt_report_money(std::optional<double>(summary.known_total_pl.value)),
         summary.known_total_pl.value, "Realized plus open", Tone::ByValue},
        {"Win Rate", fmt_report_pct(summary.win_rate), {}, "Closed trades with P/L", Tone::Neutral},
        {"Avg Win", fmt_report_money(summary.average_win), {}, "Winning trades", Tone::Good},
        {"Avg Loss", fmt_report_money(summary.average_loss), {}, "Losing trades", Tone::Bad},
        {"Expectancy", fmt_report_money(summary.expectancy), summary.expectancy, "Average closed P/L", Tone::ByValue},
        {"Avg Hold", fmt_report_days(summary.average_hold_days), {}, "Closed trade hold", Tone::Neutral},
    };
    int n = 0;
    for (const Card& card : cards) {
        QString tone;
        switch (card.tone) {
        case Tone::ByValue:
            // The tone comes from the raw number, not from the formatted text. Expectancy may have
            // no number, so report_tone() has to be given the optional as it is.
            tone = report_tone(card.number);
            break;
        case Tone::Good:
            tone = QStringLiteral("good");
            break;
        case Tone::Bad:
            tone = QStringLiteral("bad");
            break;
        case Tone::Neutral:
            break;
        }
        // Four cards to a row: the sixth card, Open P/L, has n = 5 and lands in row 1, column 1.
        // The twelve cards fill three rows.
        metric_grid_->addWidget(
            metric_card(metric_grid_, QString::fromUtf8(card.label), card.value, QString::fromUtf8(card.detail), tone),
            n / 4, n % 4);
        ++n;
    }
}

void ReportsDialog::populate_quality_cards(const JournalQualitySummary& quality)
{
    clear_layout(quality_grid_);
    quality_grid_->addWidget(metric_card(quality_grid_, QStringLiteral("Thesis Coverage"),
                                         fmt_report_pct(quality.thesis_coverage_pct),
                                         count_text(quality.with_thesis) + QStringLiteral(" with thesis"), {}),
                             0, 0);
    quality_grid_->addWidget(metric_card(quality_grid_, QStringLiteral("Journal Coverage"),
                                         fmt_report_pct(quality.journal_coverage_pct),
                                         count_text(quality.with_journal) + QStringLiteral(" with entries"), {}),
                             0, 1);
    quality_grid_->addWidget(metric_card(quality_grid_, QStringLiteral("Review Coverage"),
                                         fmt_report_pct(quality.review_coverage_pct),
                                         count_text(quality.with_review) + QStringLiteral(" reviewed"), {}),
                             0, 2);
    quality_grid_->addWidget(metric_card(quality_grid_, QStringLiteral("Missing Review"),
                                         count_text(quality.missing_review),
                                         QStringLiteral("Trades needing review notes"), QStringLiteral("bad")),
                             0, 3);
}

// The parent is the widget that holds the grid, so the grid must already sit in a page's layout;
// otherwise the card would have no parent. An empty value shows as "-", and an empty tone leaves
// the colour to the style sheet. The caller adds the card to the grid.
QFrame* ReportsDialog::metric_card(QGridLayout* grid, const QString& label, const QString& value, const QString& detail,
                                   const QString& tone)
{
    auto* card = new QFrame(grid->parentWidget());
    card->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(3);
    auto* label_widget = new QLabel(label, card);
    label_widget->setObjectName(QStringLiteral("subtitleLabel"));
    auto* value_widget = new QLabel(value.isEmpty() ? QStringLiteral("-") : value, card);
    value_widget->setObjectName(QStringLiteral("metricLabel"));
    if (!tone.isEmpty()) {
        value_widget->setStyleSheet(QStringLiteral("color: %1;").arg(tone_color(tone)));
    }
    auto* detail_widget = new QLabel(detail, card);
    detail_widget->setObjectName(QStringLiteral("subtitleLabel"));
    detail_widget->setWordWrap(true);
    layout->addWidget(label_widget);
    layout->addWidget(value_widget);
    layout->addWidget(detail_widget);
    return card;
}

// takeAt() hands the item over to the caller, so it is deleted here; that does not delete the
// widget it stood for. The widget is hidden at once because deleteLater() waits for the event
// loop, and until then the old cards would show among the new ones.
void ReportsDialog::clear_layout(QGridLayout* layout)
{
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Tones other than "good" and "bad", the empty one included, get the palette's text colour. The
// literal colour there is a fallback for a palette without that entry.
QString ReportsDialog::tone_color(const QString& tone) const
{
    if (tone == QStringLiteral("good")) {
        return is_dark_ ? QStringLiteral("#46d08f") : QStringLiteral("#0a7d12");
    }
    if (tone == QStringLiteral("bad")) {
        return is_dark_ ? QStringLiteral("#ff6b7a") : QStringLiteral("#b00020");
    }
    return p_.value(QStringLiteral("text"), QStringLiteral("#e7edf5"));
}

ReportTableColors ReportsDialog::table_colors() const
{
    return {QColor(tone_color(QStringLiteral("good"))), QColor(tone_color(QStringLiteral("bad"))),
            QColor(p_.value(QStringLiteral("muted"), QStringLiteral("#95a3b6")))};
}

// Works in three passes: sorting off, new rows in, then finish_table() for each view. A table
// added to the dialog needs an entry in both lists and a show_report_rows() call between them.
void ReportsDialog::populate_tables()
{
    const ReportTableColors colors = table_colors();
    for (const Table* t : {&monthly_table_, &strategy_table_, &symbol_table_, &tag_table_, &winners_table_,
                           &losers_table_, &audit_table_, &options_table_}) {
        // Keeps the views from sorting while their models change. finish_table() turns sorting on
        // again for tables that have rows.
        t->view->setSortingEnabled(false);
    }
    show_report_rows<MonthColumn>(*monthly_table_.model, month_columns(), report_, &ReportData::monthly_rows, colors);
    show_report_rows<GroupColumn>(*strategy_table_.model, group_columns(), report_, &ReportData::strategy_rows, colors);
    show_report_rows<GroupColumn>(*symbol_table_.model, group_columns(), report_, &ReportData::symbol_rows, colors);
    show_report_rows<TagColumn>(*tag_table_.model, tag_columns(), report_, &ReportData::tag_rows, colors);
    show_report_rows<RankedColumn>(*winners_table_.model, ranked_columns(), report_, &ReportData::top_winners, colors);
    show_report_rows<RankedColumn>(*losers_table_.model, ranked_columns(), report_, &ReportData::top_losers, colors);
    show_report_rows<AuditColumn>(*audit_table_.model, audit_columns(), report_, &ReportData::audit_rows, colors);
    show_report_rows<OptionColumn>(*options_table_.model, option_columns(), report_, &ReportData::option_rows, colors);
    for (const Table* t : {&monthly_table_, &strategy_table_, &symbol_table_, &tag_table_, &winners_table_,
                           &losers_table_, &audit_table_, &options_table_}) {
        finish_table(*t);
    }
}

// Fits a view to the rows its model has just received, so it must run after show_report_rows().
// The steps build on one another: spans, sorting, polishing, column widths, then the minimum
// height.
void ReportsDialog::finish_table(const Table& table)
{
    QTableView* view = table.view;
    const ReportTableModel* model = table.model;
    const int columns = model->columnCount();
    // A span set for an earlier empty report would otherwise stay and cover the first row of real
    // data. An empty table gets its one line stretched over all columns; with a single column
    // there is nothing to merge.
    view->clearSpans();
    if (!model->has_rows() && columns > 1) {
        view->setSpan(0, 0, 1, columns);
    }
    // On before measuring: the header then leaves room for its sort arrow.
    view->setSortingEnabled(model->has_rows());
    // The header's height and the fonts come from the style sheet, which reaches the table once
    // it is polished.
    view->ensurePolished();
    QHeaderView* header = view->horizontalHeader();
    header->ensurePolished();
    // The last column is left out, since it takes the remaining width: with five columns, 0 to 3
    // are measured and 4 stretches. With one column or none the loop does not run. Interactive
    // mode lets the user drag the measured columns afterwards.
    for (int c = 0; c + 1 < columns; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        int width = header->sectionSizeHint(c);
        if (model->has_rows()) {
            for (int row : model->sizing_rows(c, SIZING_SAMPLE_ROWS)) {
                width = std::max(width, view->sizeHintForIndex(model->index(row, c)).width());
            }
        }
        // Stopped at the cap of keep_columns_in_view: the header ignores a larger size outright.
        header->resizeSection(c, std::min(width, header->maximumSectionSize()));
    }
    if (columns > 0) {
        header->setSectionResizeMode(columns - 1, QHeaderView::Stretch);
    }
    view->setMinimumHeight(shared::table_minimum_height_for_rows(view, view->property(MINIMUM_ROWS).toInt()));
}

// The four export methods differ in the exporter, the suggested file name and the label. The label
// is lowercased for the closing message, for example "Exported 12 option legs rows to:".
void ReportsDialog::export_summary()
{
    run_export(export_report_summary_csv, QStringLiteral("kestrava_report_summary.csv"),
               QStringLiteral("Report Summary"));
}

void ReportsDialog::export_trades()
{
    run_export(export_trades_csv, QStringLiteral("kestrava_trades.csv"), QStringLiteral("Trades"));
}

void ReportsDialog::export_journal()
{
    run_export(export_journal_csv, QStringLiteral("kestrava_journal_entries.csv"), QStringLiteral("Journal Entries"));
}

void ReportsDialog::export_options()
{
    run_export(export_option_legs_csv, QStringLiteral("kestrava_option_legs.csv"), QStringLiteral("Option Legs"));
}

// Asks for a path, reads the trades, writes the file and reports the outcome. The two try blocks
// treat failures differently: one before the chooser opens is logged, one while reading or writing
// is shown to the user.
void ReportsDialog::run_export(const CsvExporter& exporter, const QString& default_name, const QString& label)
{
    std::optional<QString> path;
    try {
        path = save_path(default_name);
    } catch (const std::exception& error) {
        // Neither the exports folder nor its fallback can be made: nothing to offer, log it.
        get_logger("kestrava.reports_dialog")->error("Unhandled exception: {}", error.what());
        return;
    }
    if (!path) {
        return;
    }
    try {
        // Read from the store now, so the file holds the journal's present content even if the
        // tabs still show an older load.
        const std::vector<trade::TradeRecord> trades = store_->load_trades();
        const int rows = exporter(trades, *path);
        show_message(MessageKind::Information, QStringLiteral("Export Complete"),
                     QStringLiteral("Exported %1 %2 rows to:\n%3")
                         .arg(rows)
                         .arg(label.toLower(), QDir::toNativeSeparators(*path)));
    } catch (const std::exception& error) {
        show_message(MessageKind::Warning, QStringLiteral("Export Failed"), QString::fromUtf8(error.what()));
    }
}

// Returns no value when the user cancels, which the chooser reports as an empty string. Exceptions
// from finding the export folder pass through to run_export(), which catches them.
std::optional<QString> ReportsDialog::save_path(const QString& default_name)
{
    const QString start = QDir(default_export_dir()).filePath(default_name);
    const QString caption = QStringLiteral("Save Kestrava Export");
    const QString filters = QStringLiteral("CSV files (*.csv);;All files (*)");
    const QString chosen = prompts_.save_file(this, caption, start, filters);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

// Uses the callables in prompts_ instead of QMessageBox directly, so they can be swapped without
// touching the export code. Kinds other than Information go to the warning prompt.
void ReportsDialog::show_message(MessageKind kind, const QString& title, const QString& text)
{
    const shared::UiPrompts::Notice& notice =
        kind == MessageKind::Information ? prompts_.information : prompts_.warning;
    notice(this, title, text);
}

}  // namespace kestrava
