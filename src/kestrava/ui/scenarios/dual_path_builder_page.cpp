/*
 * Lays out two forms in a stack, one for a single ticker and one for the market basket, and hands
 * their values to the window that uses the page. Button clicks leave as signals; the window then
 * reads quick_add_request() or basket_budget() and reports back through set_quick_add_running() or
 * set_basket_building(), which lock the controls concerned. The entered values live in the widgets
 * alone, with no second copy. Starting values are written both where the fields are made and in
 * clear(), so a change to one needs the same change to the other.
 */
#include "kestrava/ui/scenarios/dual_path_builder_page.h"

#include "kestrava/ui/kit/plain_label.h"
#include "shared/widgets/steady_label.h"
#include "kestrava/scenarios/dual_path_basket.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/scenarios/dual_path_thesis.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/held_key_guard.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

namespace kestrava {

using namespace dual_path;

namespace {

QDoubleSpinBox* money_spin(double value, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    // The range goes in before the value: a new QDoubleSpinBox stops at 99.99, so setting 5000
    // first would leave 99.99 in the field.
    spin->setRange(100, 100000000);
    spin->setDecimals(2);
    spin->setPrefix(QStringLiteral("$"));
    spin->setValue(value);
    return spin;
}

// Reads the key stored with the current item, not its label. A combo with no current item gives an
// empty string, and then the fallback is used.
QString data_or(const QComboBox* combo, const QString& fallback)
{
    const QString value = combo->currentData().toString();
    return value.isEmpty() ? fallback : value;
}

}  // namespace

DualPathBuilderPage::DualPathBuilderPage(QWidget* parent) : QWidget(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);
    auto* top_row = new QHBoxLayout();
    back_to_tracker_btn_ = new QPushButton(QStringLiteral("Back To Tracking"), this);
    back_to_tracker_btn_->setObjectName(QStringLiteral("backToTrackerButton"));
    connect(back_to_tracker_btn_, &QPushButton::clicked, this, &DualPathBuilderPage::back_requested);
    top_row->addWidget(back_to_tracker_btn_);
    top_row->addStretch(1);
    root->addLayout(top_row);

    builder_stack_ = new QStackedWidget(this);
    // Both boxes are made with the stack as parent, so adding them below does not move them to a
    // new parent and style them again. The quick-add box goes in first and is thus the one shown
    // until set_scope() chooses.
    my_builder_box_ = build_quick_add_box(builder_stack_);
    market_basket_box_ = build_basket_box(builder_stack_);
    builder_stack_->addWidget(my_builder_box_);
    builder_stack_->addWidget(market_basket_box_);
    root->addWidget(builder_stack_);
    root->addStretch(1);
}

QGroupBox* DualPathBuilderPage::build_quick_add_box(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Quick Add What IF?"), parent);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(plain_label(QStringLiteral("Ticker"), box), 0, 0);
    symbol_edit_ = new QLineEdit(box);
    symbol_edit_->setObjectName(QStringLiteral("symbolEdit"));
    symbol_edit_->setPlaceholderText(QStringLiteral("AAPL"));
    symbol_edit_->setMaxLength(12);
    grid->addWidget(symbol_edit_, 0, 1);
    grid->addWidget(plain_label(QStringLiteral("Risk Budget"), box), 0, 2);
    budget_spin_ = money_spin(5000, box);
    grid->addWidget(budget_spin_, 0, 3);
    grid->addWidget(plain_label(QStringLiteral("Timeframe"), box), 1, 0);
    timeframe_combo_ = new QComboBox(box);
    // The second argument is the key that goes into the request. The first item becomes current as
    // it is added, so the form starts at "End of week".
    timeframe_combo_->addItem(QStringLiteral("End of week"), QStringLiteral("end_of_week"));
    timeframe_combo_->addItem(QStringLiteral("End of next week"), QStringLiteral("end_of_next_week"));
    timeframe_combo_->addItem(QStringLiteral("# of weeks"), QStringLiteral("weeks"));
    grid->addWidget(timeframe_combo_, 1, 1);
    grid->addWidget(plain_label(QStringLiteral("Weeks"), box), 1, 2);
    weeks_spin_ = new QSpinBox(box);
    weeks_spin_->setRange(1, 26);
    weeks_spin_->setValue(2);
    grid->addWidget(weeks_spin_, 1, 3);
    // Connected after the items are in and weeks_spin_ exists, so filling the combo cannot call
    // sync_timeframe_controls() on a null spin box. The call at the end of this function sets the
    // starting state instead.
    connect(timeframe_combo_, &QComboBox::currentIndexChanged, this, [this](int) { sync_timeframe_controls(); });
    grid->addWidget(plain_label(QStringLiteral("Thesis Direction"), box), 2, 0);
    direction_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("Bullish"), QStringLiteral("up")),
                                                Choice(QStringLiteral("Bearish"), QStringLiteral("down"))},
                                               box);
    direction_buttons_->set_current_value(QStringLiteral("up"));
    grid->addWidget(direction_buttons_, 2, 1, 1, 3);
    grid->addWidget(plain_label(QStringLiteral("Minimum Move"), box), 3, 0);
    move_spin_ = new QDoubleSpinBox(box);
    move_spin_->setRange(0.1, 1000000);
    move_spin_->setDecimals(2);
    move_spin_->setValue(5);
    grid->addWidget(move_spin_, 3, 1);
    move_unit_combo_ = new QComboBox(box);
    move_unit_combo_->addItem(QStringLiteral("%"), QStringLiteral("pct"));
    move_unit_combo_->addItem(QStringLiteral("$"), QStringLiteral("usd"));
    grid->addWidget(move_unit_combo_, 3, 2);
    grid->addWidget(plain_label(QStringLiteral("How should the app express the options thesis?"), box), 4, 0, 1, 4);
    std::vector<Choice> convictions;
    for (const auto& [label, value] : conviction_profile_choices()) {
        convictions.emplace_back(label, value);
    }
    ChoiceButtonOptions conviction_options;
    conviction_options.columns = 2;
    conviction_options.min_height = 36;
    conviction_buttons_ = new ChoiceButtonGroup(convictions, box, conviction_options);
    conviction_buttons_->set_current_value(QStringLiteral("balanced"));
    grid->addWidget(conviction_buttons_, 5, 0, 1, 4);
    grid->addWidget(plain_label(QStringLiteral("Notes"), box), 6, 0);
    notes_edit_ = new QPlainTextEdit(box);
    notes_edit_->setPlaceholderText(QStringLiteral("Optional catalyst or note."));
    notes_edit_->setFixedHeight(72);
    grid->addWidget(notes_edit_, 6, 1, 1, 3);
    auto* help =
        shared::wrapped_label(QStringLiteral("One click will load current market data, size the stock lane, choose "
                                             "the option structure, build the legs, and start tracking both lanes."),
                              "subtitleLabel", box);
    grid->addWidget(help, 7, 0, 1, 4);
    auto* build_row = new QHBoxLayout();
    build_track_btn_ = new QPushButton(QStringLiteral("Build And Track"), box);
    build_track_btn_->setObjectName(QStringLiteral("buildTrackButton"));
    // Holding Return would otherwise click again with each key repeat; with no ticker entered,
    // each click makes the window ask for one.
    shared::ignore_held_return(build_track_btn_);
    connect(build_track_btn_, &QPushButton::clicked, this, &DualPathBuilderPage::build_requested);
    build_progress_ = new QProgressBar(box);
    build_progress_->setRange(0, 0);  // busy: the build reports no steps
    build_progress_->setTextVisible(false);
    build_progress_->setMaximumWidth(220);
    // Hidden explicitly, so showing the page leaves the bar out until set_quick_add_running(true)
    // brings it in; Cancel below is treated the same way.
    build_progress_->hide();
    cancel_build_btn_ = new QPushButton(QStringLiteral("Cancel"), box);
    cancel_build_btn_->setObjectName(QStringLiteral("cancelBuildButton"));
    cancel_build_btn_->setProperty("kind", QStringLiteral("secondary"));
    cancel_build_btn_->hide();
    connect(cancel_build_btn_, &QPushButton::clicked, this, &DualPathBuilderPage::cancel_build_requested);
    build_row->addWidget(build_track_btn_);
    build_row->addWidget(build_progress_);
    build_row->addWidget(cancel_build_btn_);
    build_row->addStretch(1);
    grid->addLayout(build_row, 8, 0, 1, 4);
    sync_timeframe_controls();
    return box;
}

QGroupBox* DualPathBuilderPage::build_basket_box(QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Build Market Basket Trades"), parent);
    auto* basket_grid = new QGridLayout(box);
    basket_grid->setHorizontalSpacing(10);
    basket_grid->setVerticalSpacing(8);
    basket_grid->addWidget(plain_label(QStringLiteral("Budget Per Ticker"), box), 0, 0);
    basket_budget_spin_ = money_spin(2500, box);
    basket_grid->addWidget(basket_budget_spin_, 0, 1);
    basket_grid->addWidget(plain_label(QStringLiteral("Static Basket"), box), 1, 0);
    // The size of this same list is the total that DualPathBasketRunner::start() returns, so the
    // text here follows a change to the basket.
    auto* tickers = new shared::SteadyLabel(market_basket_tickers().join(QStringLiteral(", ")), box);
    tickers->setTextFormat(Qt::PlainText);
    tickers->setWordWrap(true);
    tickers->setTextInteractionFlags(Qt::TextSelectableByMouse);
    basket_grid->addWidget(tickers, 1, 1, 1, 3);
    auto* basket_help = shared::wrapped_label(
        QStringLiteral("The app will build one What IF? record for each ticker using the 90D trend as the thesis "
                       "input, a fixed 4-week target window, and a defined-risk options lane."),
        "subtitleLabel", box);
    basket_grid->addWidget(basket_help, 2, 0, 1, 4);
    auto* basket_row = new QHBoxLayout();
    build_basket_btn_ = new QPushButton(QStringLiteral("Build Market Basket"), box);
    build_basket_btn_->setObjectName(QStringLiteral("buildBasketButton"));
    shared::ignore_held_return(build_basket_btn_);
    connect(build_basket_btn_, &QPushButton::clicked, this, &DualPathBuilderPage::basket_build_requested);
    basket_row->addWidget(build_basket_btn_);
    basket_row->addStretch(1);
    basket_grid->addLayout(basket_row, 3, 0, 1, 4);
    // The stack gives this box the height of the taller quick-add box: the spare height goes below
    // the button and the spare width to the tickers, not between the rows and columns.
    basket_grid->setRowStretch(4, 1);
    basket_grid->setColumnStretch(3, 1);
    return box;
}

void DualPathBuilderPage::set_scope(const QString& scope_key)
{
    builder_stack_->setCurrentWidget(scope_key == DUAL_PATH_MARKET_BASKET ? market_basket_box_ : my_builder_box_);
}

// DualPathDialog passes false while its list has no rows, since there is then no tracked record to
// go back to.
void DualPathBuilderPage::set_back_visible(bool visible)
{
    back_to_tracker_btn_->setVisible(visible);
}

void DualPathBuilderPage::sync_timeframe_controls()
{
    // The count can be edited only in "weeks" mode; otherwise it is greyed out but keeps its
    // number.
    weeks_spin_->setEnabled(data_or(timeframe_combo_, QStringLiteral("end_of_week")) == QLatin1String("weeks"));
}

// Resets values only; the busy bar, the button text and the locks stay as they are.
void DualPathBuilderPage::clear()
{
    symbol_edit_->clear();
    budget_spin_->setValue(5000);
    // Going back to the first item also disables weeks_spin_ through the index signal. If that
    // item was already current no signal comes, but the spin box is then disabled already.
    timeframe_combo_->setCurrentIndex(0);
    weeks_spin_->setValue(2);
    direction_buttons_->set_current_value(QStringLiteral("up"));
    move_spin_->setValue(5);
    move_unit_combo_->setCurrentIndex(0);
    conviction_buttons_->set_current_value(QStringLiteral("balanced"));
    notes_edit_->clear();
    basket_budget_spin_->setValue(2500);
}

QString DualPathBuilderPage::ticker() const
{
    // Text such as " aapl " comes out as "AAPL"; spaces alone come out empty, which
    // build_and_track() tests before it starts anything.
    return symbol_edit_->text().trimmed().toUpper();
}

// Takes a snapshot of the fields, so later edits do not reach a request already made. The build
// day, today, is left for the caller to set.
ScenarioBuildRequest DualPathBuilderPage::quick_add_request() const
{
    ScenarioBuildRequest request;
    request.symbol = ticker();
    request.budget = budget_spin_->value();
    request.direction = direction_buttons_->current_value();
    request.move_value = move_spin_->value();
    request.move_unit = data_or(move_unit_combo_, QStringLiteral("pct"));
    request.timeframe_mode = data_or(timeframe_combo_, QStringLiteral("end_of_week"));
    // Copied in each mode, so an "end_of_week" request still carries a count, 2 if untouched; read
    // it together with timeframe_mode.
    request.timeframe_weeks = weeks_spin_->value();
    request.conviction_profile = conviction_buttons_->current_value();
    request.thesis_text = notes_edit_->toPlainText().trimmed();
    request.collection_key = DUAL_PATH_MY_TRADES;
    return request;
}

// Repeating a call with the same value changes nothing, which matters because both
// cancel_quick_add() and the quick add's ended callback pass false. The form's fields stay
// editable during a build.
void DualPathBuilderPage::set_quick_add_running(bool running)
{
    build_track_btn_->setEnabled(!running);
    build_track_btn_->setText(running ? QStringLiteral("Building...") : QStringLiteral("Build And Track"));
    build_progress_->setVisible(running);
    cancel_build_btn_->setVisible(running);
    cancel_build_btn_->setEnabled(running);
}

double DualPathBuilderPage::basket_budget() const
{
    return basket_budget_spin_->value();
}

void DualPathBuilderPage::set_basket_building(bool building)
{
    // The list type is spelled out because the pointers differ in type and the compiler could not
    // deduce a common one. The quick-add form is not touched: the window disables its scope
    // buttons for the length of the build.
    for (QWidget* w : std::initializer_list<QWidget*>{back_to_tracker_btn_, build_basket_btn_, basket_budget_spin_}) {
        w->setEnabled(!building);
    }
}

}  // namespace kestrava
