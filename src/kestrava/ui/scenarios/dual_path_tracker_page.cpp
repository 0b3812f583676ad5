/*
 * Builds the tracker page, with its action buttons, refresh banner, summary cards and a record
 * list above two lane panes, and keeps it in step with the scenarios it is given. show_scenarios
 * loads the rows and selects one; the change of current cell emits scenario_selected, and
 * render_scenario fills the summary, status and panes from a full record. The lane panes are
 * costlier to wait for than the list, so while lanes_held_ is set their HTML is parked in
 * pending_lanes_ until the list has painted or a timer runs out. waiting_ marks the time between
 * show_loading and the first list, and loading_ silences selection changes during a reload.
 */
#include "kestrava/ui/scenarios/dual_path_tracker_page.h"

#include "kestrava/ui/kit/plain_label.h"
#include "shared/widgets/steady_header_view.h"
#include "shared/widgets/steady_label.h"
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/scenarios/dual_path_display.h"
#include "kestrava/scenarios/dual_path_lane_html.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/ui/scenarios/dual_path_record_model.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/held_key_guard.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kestrava {

using namespace dual_path;

namespace {

const QString kNoRecord = QStringLiteral("<p>No record selected.</p>");

// Should no paint reach the page (a window never shown), its lane panes are filled all the same.
constexpr int LANES_WAIT_MS = 500;

// A narrow card wraps its footer between a sign and the dollar sign ("Options +" / "$1,069"):
// an invisible word joiner keeps each signed amount on one line.
QString joined_amounts(QString line)
{
    // The sign may be a plus, a hyphen or the true minus U+2212, and is put back by the first
    // capture. An amount with no sign in front stays as it is. The joiner becomes part of the
    // label's text, so a comparison with the plain line would fail.
    static const QRegularExpression sign_then_dollar(QStringLiteral("([+\\-\u2212])\\$"));
    return line.replace(sign_then_dollar, QStringLiteral("\\1\u2060$"));
}

QString no_records_text(const QString& scope_key)
{
    return scope_key == DUAL_PATH_MARKET_BASKET ? QStringLiteral("No market basket records yet.")
                                                : QStringLiteral("No What IF? records yet.");
}

QPushButton* action_button(const QString& text, const char* name, QWidget* parent, bool secondary = false)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    if (secondary) {
        button->setProperty("kind", QStringLiteral("secondary"));
    }
    return button;
}

}  // namespace

// The stretch of 1 on the last item gives the list and panes all the height that the buttons,
// banner and cards leave.
DualPathTrackerPage::DualPathTrackerPage(const UiSettings& ui, QWidget* parent) : QWidget(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);

    auto* action_row = new QHBoxLayout();
    add_btn_ = action_button(QStringLiteral("Add What IF?"), "addButton", this);
    refresh_btn_ = action_button(QStringLiteral("Refresh Live Tracking"), "refreshButton", this);
    delete_basket_btn_ = action_button(QStringLiteral("Delete Market Basket"), "deleteBasketButton", this, true);
    delete_btn_ = action_button(QStringLiteral("Delete Record"), "deleteButton", this, true);
    connect(add_btn_, &QPushButton::clicked, this, &DualPathTrackerPage::add_requested);
    connect(refresh_btn_, &QPushButton::clicked, this, &DualPathTrackerPage::refresh_requested);
    connect(delete_basket_btn_, &QPushButton::clicked, this, &DualPathTrackerPage::delete_basket_requested);
    connect(delete_btn_, &QPushButton::clicked, this, &DualPathTrackerPage::delete_requested);
    for (QPushButton* b : {add_btn_, refresh_btn_, delete_basket_btn_, delete_btn_}) {
        action_row->addWidget(b);
    }
    shared::ignore_held_return(delete_basket_btn_);
    shared::ignore_held_return(delete_btn_);
    action_row->addStretch(1);
    root->addLayout(action_row);

    refresh_banner_ = new RefreshStatusBanner(ui, this);
    root->addWidget(refresh_banner_);
    root->addLayout(build_cards());
    root->addWidget(build_list_and_panes(), 1);
}

// Each value label is filed in summary_values_ under the card's key plus a suffix, which is how
// fill_cards finds it again. A card with key k and two extra lines gives k/stock, k/option,
// k/extra0 and k/extra1. The suffixes must stay the same in both methods. The returned layout has
// no parent until the caller adds it to its own layout.
QGridLayout* DualPathTrackerPage::build_cards()
{
    auto* totals_row = new QGridLayout();
    totals_row->setHorizontalSpacing(8);
    totals_row->setVerticalSpacing(8);
    int column = 0;
    for (const SummaryCardSpec& spec : summary_card_specs()) {
        auto* card = new QFrame(this);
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
            summary_values_.insert(spec.key + QLatin1Char('/') + lane, value);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        for (int i = 0; i < spec.extra_lines; ++i) {
            auto* extra = shared::wrapped_label(QString(), "subtitleLabel", card);
            layout->addWidget(extra);
            summary_values_.insert(spec.key + QStringLiteral("/extra") + QString::number(i), extra);
        }
        totals_row->addWidget(card, 0, column++);
    }
    return totals_row;
}

QSplitter* DualPathTrackerPage::build_list_and_panes()
{
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);
    top_layout->setSpacing(8);
    top_layout->addWidget(plain_label(QStringLiteral("Tracked Records"), top));
    record_model_ = new DualPathRecordModel(this);
    record_table_ = new QTableView(top);
    shared::SteadyHeaderView::install_horizontal(record_table_);
    record_table_->setObjectName(QStringLiteral("recordTable"));
    // setModel gives the view a new selection model, so the currentChanged connection below has to
    // come after it.
    record_table_->setModel(record_model_);
    record_table_->verticalHeader()->setVisible(false);
    record_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    record_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    record_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    record_table_->setAlternatingRowColors(true);
    record_table_->setShowGrid(false);
    // Widths from the header and a sample of rows, fixed row heights: sizing to contents would
    // measure every cell of a long list on each reload. The options lane fills the width left.
    column_sizer_ = new JournalColumnSizer(record_table_, record_model_, static_cast<int>(DUAL_PATH_STRETCH_COLUMN));
    shared::keep_columns_in_view(record_table_);
    // Every change of the current cell, another column of the same row included, shows its row.
    connect(record_table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { on_current_row_changed(current.row()); });
    // A table view's rows are painted on its viewport, so the filter goes there and not on the
    // table itself.
    record_table_->viewport()->installEventFilter(this);
    top_layout->addWidget(record_table_, 1);
    // Over the empty list, at its top, while the first one is made.
    loading_label_ = plain_label(QStringLiteral("Loading\u2026"), "recordsLoadingLabel", record_table_->viewport());
    loading_label_->hide();
    // A layout on the viewport places the label over the rows without taking room from them or
    // scrolling with them.
    auto* over_rows = new QVBoxLayout(record_table_->viewport());
    over_rows->setContentsMargins(0, 24, 0, 0);
    over_rows->addWidget(loading_label_, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* bottom = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(bottom);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(8);
    summary_line_ = new shared::ElidedLabel(QStringLiteral("No What IF? records yet."), bottom);
    summary_line_->setObjectName(QStringLiteral("sectionLabel"));
    status_line_ = shared::wrapped_label(QString(), "subtitleLabel", bottom);
    right_layout->addWidget(summary_line_);
    right_layout->addWidget(status_line_);
    auto* detail_split = new QSplitter(Qt::Horizontal, bottom);
    stock_browser_ = new QTextBrowser(detail_split);
    option_browser_ = new QTextBrowser(detail_split);
    detail_split->setSizes({480, 480});
    right_layout->addWidget(detail_split, 1);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setSizes({360, 500});
    return splitter;
}

// Rows already in the list stay there. The buttons remain disabled until show_scenarios decides on
// each of them, and waiting_ keeps a paint of the loading list from releasing the lane panes.
void DualPathTrackerPage::show_loading()
{
    waiting_ = true;
    loading_label_->show();
    summary_line_->setText(QStringLiteral("Loading\u2026"));
    for (QPushButton* b : {add_btn_, refresh_btn_, delete_basket_btn_, delete_btn_}) {
        b->setEnabled(false);
    }
}

// This only changes the button's text and visibility; whether the basket can be deleted is set in
// show_scenarios, which knows the rows.
void DualPathTrackerPage::set_scope(const QString& scope_key)
{
    const bool basket = scope_key == DUAL_PATH_MARKET_BASKET;
    add_btn_->setText(basket ? QStringLiteral("Build Market Basket") : QStringLiteral("Add What IF?"));
    delete_basket_btn_->setVisible(basket);
}

QWidget* DualPathTrackerPage::list_viewport() const
{
    return record_table_->viewport();
}

int DualPathTrackerPage::row_count() const
{
    return record_model_->row_count();
}

// With no current cell the row is -1 and the id comes back empty, which show_scenarios takes as
// nothing to keep.
QString DualPathTrackerPage::current_scenario_id() const
{
    const int row = record_table_->currentIndex().row();
    return row < 0 || row >= record_model_->row_count() ? QString() : record_model_->row_at(row).scenario_id;
}

void DualPathTrackerPage::show_scenarios(DualPathListContent content, const QString& scope_key,
                                         const QString& select_id, bool add_enabled)
{
    // Read before set_rows, because the model reset clears the current cell. An empty select_id
    // means keep the scenario now selected, found again by id even if its row has moved.
    const QString current_id = select_id.isEmpty() ? current_scenario_id() : select_id;
    if (std::exchange(waiting_, false)) {
        loading_label_->hide();
        if (lanes_held_) {
            update();  // that paint, with the list, lets the lane panes go
        }
    }
    // on_current_row_changed ignores changes while this is set. It must be down again before
    // selectRow below, or scenario_selected would not go out and the panes would keep the previous
    // record.
    loading_ = true;
    record_model_->set_rows(std::move(content.rows));
    // Only the rows were moved out of content, so its advances and cards are still usable. The
    // sizer gets a null pointer when no advances came with the list.
    column_sizer_->fit(content.advances ? &*content.advances : nullptr);
    loading_ = false;
    fill_cards(content.cards);
    add_btn_->setEnabled(add_enabled);
    const bool has_rows = record_model_->row_count() > 0;
    refresh_btn_->setEnabled(has_rows);
    delete_btn_->setEnabled(has_rows);
    delete_basket_btn_->setEnabled(has_rows && scope_key == DUAL_PATH_MARKET_BASKET);
    // The reset left no current cell, so selecting even the same row number counts as a change and
    // the record is shown anew. An id that is no longer in the list gives -1 and falls through to
    // the first row.
    if (const int row = current_id.isEmpty() ? -1 : record_model_->row_of_id(current_id); row >= 0) {
        record_table_->selectRow(row);
        return;
    }
    if (has_rows) {
        record_table_->selectRow(0);
        return;
    }
    // With no row to select no scenario_selected is emitted, so the texts of the last record have
    // to be replaced here.
    summary_line_->setText(no_records_text(scope_key));
    set_lanes(kNoRecord, kNoRecord);
    set_status(QString());
}

// A card whose key has no labels is passed over, since value returns null for an unknown key.
void DualPathTrackerPage::fill_cards(const std::vector<SummaryCardTexts>& cards)
{
    for (const SummaryCardTexts& card : cards) {
        if (QLabel* l = summary_values_.value(card.key + QStringLiteral("/stock"))) {
            l->setText(card.stock);
        }
        if (QLabel* l = summary_values_.value(card.key + QStringLiteral("/option"))) {
            l->setText(card.option);
        }
        // The extra labels are numbered from 0 without gaps, so the first missing one ends the
        // loop. With two labels and one footer line, extra0 gets the line, extra1 is emptied and
        // extra2 is not found. Footer lines beyond the labels are not shown.
        for (int i = 0;; ++i) {
            QLabel* extra = summary_values_.value(card.key + QStringLiteral("/extra") + QString::number(i));
            if (!extra) {
                break;
            }
            extra->setText(i < card.footer_lines.size() ? joined_amounts(card.footer_lines[i]) : QString());
        }
    }
}

void DualPathTrackerPage::on_current_row_changed(int row)
{
    // Qt reports a cleared current cell as row -1, which names no scenario.
    if (loading_ || row < 0 || row >= record_model_->row_count()) {
        return;
    }
    emit scenario_selected(record_model_->row_at(row).scenario_id);
}

void DualPathTrackerPage::render_scenario(const DualPathScenarioRecord& scenario)
{
    summary_line_->setText(scenario_summary_line(scenario));
    set_status(scenario_status_line(scenario));
    set_lanes(stock_lane_html(scenario), option_lane_html(scenario));
}

// Only the panes are emptied; the summary and status lines keep their texts, so that a caller can
// set those on its own.
void DualPathTrackerPage::show_no_record()
{
    set_lanes(kNoRecord, kNoRecord);
}

// Writes the panes at once, or parks the HTML while they are held. Only the first parked pair
// starts the timer; later ones just replace it. With calls at 0 and 300 ms and no paint, the
// second pair is shown at about 500 ms.
void DualPathTrackerPage::set_lanes(QString stock_html, QString option_html)
{
    if (!lanes_held_) {
        pending_lanes_.reset();
        stock_browser_->setHtml(stock_html);
        option_browser_->setHtml(option_html);
        return;
    }
    if (!pending_lanes_) {
        // Passing this as the context drops the call if the page is destroyed first.
        QTimer::singleShot(LANES_WAIT_MS, this, [this] { set_pending_lanes(); });
    }
    pending_lanes_.emplace(std::move(stock_html), std::move(option_html));
}

// Reached from the timer and from paints, in whichever order they come. The first call empties
// pending_lanes_, and a later one then has nothing to set.
void DualPathTrackerPage::set_pending_lanes()
{
    // Must be cleared before set_lanes is called, which would otherwise park the same texts again.
    // Nothing in these methods sets it back, so later records go straight to the panes.
    lanes_held_ = false;
    if (pending_lanes_) {
        // The texts are moved into locals first because set_lanes resets pending_lanes_ before it
        // uses its arguments.
        auto [stock_html, option_html] = std::move(*pending_lanes_);
        set_lanes(std::move(stock_html), std::move(option_html));
    }
}

bool DualPathTrackerPage::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A page whose list is scrolled out of the window's view lets the lanes go with its own paint.
    if (event->type() == QEvent::Paint && lanes_held_ && record_table_->viewport()->visibleRegion().isEmpty()) {
        release_lanes_after_paint();
    }
    return handled;
}

bool DualPathTrackerPage::eventFilter(QObject* watched, QEvent* event)
{
    // The list paints after the page it stands on, in the same pass: the lanes wait for it.
    if (watched == record_table_->viewport() && event->type() == QEvent::Paint) {
        release_lanes_after_paint();
    }
    // The event is only observed: the base class returns false, so the list still gets its paint.
    return QWidget::eventFilter(watched, event);
}

void DualPathTrackerPage::release_lanes_after_paint()
{
    // A paint while waiting_ is set shows only the loading state and does not count. Several
    // paints may each queue a call before the first one runs.
    if (lanes_held_ && !waiting_) {
        // Once this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { set_pending_lanes(); });
    }
}

// The count is taken with the deleted row still in the model, so one row already means that the
// list will be empty. Otherwise the line stays blank until the next record is rendered.
void DualPathTrackerPage::clear_summary_after_delete(const QString& scope_key)
{
    if (record_model_->row_count() <= 1) {
        summary_line_->setText(no_records_text(scope_key));
    } else {
        summary_line_->clear();
    }
}

// Holds only until the next show_scenarios, which sets the button from its own add_enabled.
void DualPathTrackerPage::set_add_enabled(bool enabled)
{
    add_btn_->setEnabled(enabled);
}

void DualPathTrackerPage::set_status(const QString& text)
{
    status_line_->setText(text.trimmed());
}

}  // namespace kestrava
