#include "kestrava/ui/scenarios/dual_path_dialog.h"

#include "base/pool_task.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "shared/app_logging.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/scenarios/dual_path_window_size.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/first_paint_trigger.h"
#include "shared/widgets/steady_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/scenarios/dual_path_basket_runner.h"
#include "kestrava/ui/scenarios/dual_path_builder_page.h"
#include "kestrava/ui/scenarios/dual_path_quick_add.h"
#include "kestrava/ui/scenarios/dual_path_refresh_runner.h"
#include "kestrava/ui/scenarios/dual_path_tracker_page.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/backing_store_prefault.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/window_screen_guard.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrava {

using namespace dual_path;

// What the window opens on: one read of the store, the scope shown first (the basket one when
// only it has records) and that scope's list.
struct DualPathDialog::Opening {
    std::shared_ptr<const DualPathScenarioSet> scenarios;
    QString scope_key = DUAL_PATH_MY_TRADES;
    DualPathListContent list;
};

struct DualPathDialog::OpeningHandOff {
    std::mutex mutex;
    std::optional<Opening> opening;  // until taken
};

// `font` ends here, on the thread that measured with it. A window closed meanwhile gets no list.
DualPathDialog::Opening DualPathDialog::make_opening(DualPathStore& store, QFont font, const std::atomic<bool>& closed)
{
    Opening view;
    view.scenarios = store.load_scenario_set();
    if (view.scenarios->count(DUAL_PATH_MY_TRADES) == 0 && view.scenarios->count(DUAL_PATH_MARKET_BASKET) > 0) {
        view.scope_key = DUAL_PATH_MARKET_BASKET;
    }
    if (!closed.load()) {
        view.list = DualPathListContent::of(view.scenarios->in_scope(view.scope_key), view.scope_key, &font);
    }
    return view;
}

DualPathDialogServices DualPathDialogServices::live()
{
    DualPathDialogServices services;
    services.build = live_build_services();
    return services;
}

DualPathDialog::DualPathDialog(std::shared_ptr<DualPathStore> store, const UiSettings& ui, QWidget* parent,
                               DualPathDialogServices services, shared::UiPrompts prompts)
    : QDialog(parent), store_(std::move(store)), ui_(ui), services_(std::move(services)), prompts_(std::move(prompts)),
      opening_(std::make_shared<OpeningHandOff>())
{
    if (!store_) {
        store_ = std::make_shared<DualPathStore>();
    }
    // The window shows at once and lists the scope when its list is in: the one read of this
    // opening (the store's set, which the main window has usually read ahead) and the first list
    // made from it, its texts measured in the window's font under the style sheet (the list's
    // sizer measures again should the table's differ), are made on a pool thread beside the
    // widgets made here, and handed back. A list ready by the constructor's end is in the first
    // layout, else in the first paint that follows it.
    ensurePolished();
    open_in_background();
    // The window and its pixels come first, at the size they keep: the window server sets up its
    // side of them (a store of the window's size) while the widgets are made, instead of holding
    // the window's showing until it has, and the pages of the pixels, which the first paint would
    // otherwise fault in, are faulted in on a thread of their own meanwhile. The title, set on the
    // made window, sends the server what was asked so far.
    apply_window_size(ui_scale_of(ui_));
    create();
    pixels_faulted_ = shared::prefault_backing_store_in_background(this);
    setWindowTitle(QStringLiteral("What IF?"));
    build_ui();

    DualPathQuickAddCallbacks quick_add;
    quick_add.ended = [this] {
        if (builder_) {
            builder_->set_quick_add_running(false);
        }
    };
    quick_add.built = [this](DualPathScenarioRecord scenario) { on_quick_add_built(std::move(scenario)); };
    quick_add.failed = [this](const QString& message) {
        if (!closed_) {
            prompts_.warning(this, QStringLiteral("What IF?"), message);
        }
    };
    quick_add_ = new DualPathQuickAdd(services_.build, services_.build_time_limit, std::move(quick_add), this);
    refresh_ = new DualPathRefreshRunner(
        store_, services_.build.market, tracker_->refresh_banner(),
        [this](const DualPathRefreshOutcome& outcome) { on_refresh_finished(outcome); }, this);
    open_refresh_ = new FirstPaintTrigger(
        tracker_->list_viewport(), [this] { run_slot_guarded([this] { refresh_scope(); }); }, this);
    DualPathBasketCallbacks basket;
    basket.building = [this](bool active) { on_basket_building(active); };
    basket.finished = [this](const DualPathBasketOutcome& outcome) { on_basket_finished(outcome); };
    basket.failed = [this](const QString& message) {
        prompts_.warning(this, QStringLiteral("Market Basket Trades"), message);
    };
    basket_ = new DualPathBasketRunner(store_, services_.build, services_.basket_time_limit, this, std::move(basket));

    // A list made by now goes in before the first layout, which then lays the window out once,
    // with its texts. Until the list is in, the tracker shows that it is loading and offers
    // nothing to act on.
    if (!show_ready_opening()) {
        scope_buttons_->setEnabled(false);
        tracker_->show_loading();
    }
    // The window's layout is settled before it shows.
    layout()->activate();
}

void DualPathDialog::open_in_background()
{
    base::run_in_pool(
        this,
        [store = store_, font = JournalColumnSizer::detached_font(font()), closed = closed_flag_,
         hand_off = opening_]() mutable {
            Opening opening = make_opening(*store, std::move(font), *closed);
            const std::lock_guard<std::mutex> lock(hand_off->mutex);
            hand_off->opening = std::move(opening);
        },
        [this] { run_slot_guarded([this] { show_ready_opening(); }); },
        [this](const QString& error) {
            run_slot_guarded([this, &error] {
                shared::get_logger("kestrava.dual_path_dialog")
                    ->error("What IF? scenarios could not be listed: {}", error.toStdString());
                show_opening(std::make_shared<const DualPathScenarioSet>(), DUAL_PATH_MY_TRADES, std::nullopt);
            });
        });
}

bool DualPathDialog::show_ready_opening()
{
    std::optional<Opening> opening;
    {
        const std::lock_guard<std::mutex> lock(opening_->mutex);
        opening.swap(opening_->opening);
    }
    if (!opening) {
        return false;
    }
    show_opening(std::move(opening->scenarios), opening->scope_key, std::move(opening->list));
    return true;
}

void DualPathDialog::show_opening(std::shared_ptr<const DualPathScenarioSet> scenarios, const QString& scope_key,
                                  std::optional<DualPathListContent> list)
{
    if (closed_) {
        return;
    }
    // Scopes, counts and look-ups use this read until the next write.
    loading_ = false;
    scenarios_ = std::move(scenarios);
    scope_buttons_->setEnabled(!basket_build_running());
    show_scope(scope_key, false, std::move(list));
    open_refresh_->arm();
}

DualPathDialog::~DualPathDialog()
{
    stop_background_work();
}

const QString& DualPathDialog::scope_key() const
{
    return scope_key_;
}

bool DualPathDialog::quick_add_running() const
{
    return quick_add_->running();
}

bool DualPathDialog::basket_build_running() const
{
    return basket_->running();
}

QLabel* DualPathDialog::summary_value(const QString& key) const
{
    return tracker_->summary_value(key);
}

QLabel* DualPathDialog::summary_line() const
{
    return tracker_->summary_line();
}

QLabel* DualPathDialog::status_line() const
{
    return tracker_->status_line();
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
    if (QScreen* screen = shared::target_widget_screen(this)) {
        available = screen->availableGeometry().size();
    }
    setMinimumSize(size.minimum.boundedTo(available));
    resize(size.initial.boundedTo(available));
}

void DualPathDialog::build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(8);

    // Every widget is made under the parent it keeps: moving a made tree to another parent
    // restyles each widget in it again, and the style sheet makes that costly.
    auto* content = new QWidget();
    outer->addWidget(shared::make_fit_scroll_area(content, this, "dualPathScroll"), 1);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(10, 10, 10, 0);
    root->setSpacing(8);

    auto* title = plain_label(QStringLiteral("What IF?"), content);
    title->setObjectName(QStringLiteral("titleLabel"));
    root->addWidget(title);
    // Fixed markup of our own; nothing from data enters it.
    auto* subtitle = new shared::SteadyLabel(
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
    if (services_.show_sibling_card) {
        root->addWidget(build_sibling_card(content));
    }

    auto* scope_row = new QHBoxLayout();
    scope_row->addWidget(plain_label(QStringLiteral("Show"), content));
    ChoiceButtonOptions scope_options;
    scope_options.columns = 2;
    scope_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("My Trades"), DUAL_PATH_MY_TRADES),
                                            Choice(QStringLiteral("Market Basket Trades"), DUAL_PATH_MARKET_BASKET)},
                                           content, scope_options);
    scope_buttons_->setObjectName(QStringLiteral("scopeButtons"));
    connect(scope_buttons_, &ChoiceButtonGroup::selection_changed, this, [this](const QString& value) {
        if (value != scope_key_) {
            set_scope(value, true);
        }
    });
    scope_row->addWidget(scope_buttons_);
    scope_row->addStretch(1);
    root->addLayout(scope_row);

    stack_ = new QStackedWidget(content);
    stack_->setObjectName(QStringLiteral("dualPathStack"));
    tracker_ = new DualPathTrackerPage(ui_, stack_);
    tracker_->setObjectName(QStringLiteral("trackerPage"));
    stack_->addWidget(tracker_);
    root->addWidget(stack_, 1);

    connect(tracker_, &DualPathTrackerPage::add_requested, this, &DualPathDialog::show_builder);
    connect(tracker_, &DualPathTrackerPage::refresh_requested, this, &DualPathDialog::refresh_current);
    connect(tracker_, &DualPathTrackerPage::delete_basket_requested, this, &DualPathDialog::delete_market_basket);
    connect(tracker_, &DualPathTrackerPage::delete_requested, this, &DualPathDialog::delete_current);
    connect(tracker_, &DualPathTrackerPage::scenario_selected, this, &DualPathDialog::on_scenario_selected);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(10, 0, 10, 0);
    // A button of our own in the Close role: the standard one carries the style's icon, which is
    // drawn dark and vanishes on the dark themes, and looking it up in the icon theme costs the
    // window's opening about a tenth of its time.
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

DualPathBuilderPage& DualPathDialog::builder()
{
    if (builder_) {
        return *builder_;
    }
    // Made when first needed: a window that opens on its records shows the tracker, and the
    // forms' many fields cost about as much to make and style as the rest of the window.
    builder_ = new DualPathBuilderPage(stack_);
    builder_->setObjectName(QStringLiteral("builderPage"));
    stack_->addWidget(builder_);
    connect(builder_, &DualPathBuilderPage::back_requested, this, &DualPathDialog::show_tracker);
    connect(builder_, &DualPathBuilderPage::build_requested, this, &DualPathDialog::build_and_track);
    connect(builder_, &DualPathBuilderPage::cancel_build_requested, this, &DualPathDialog::cancel_quick_add);
    connect(builder_, &DualPathBuilderPage::basket_build_requested, this, &DualPathDialog::build_market_basket);
    sync_scope_ui();
    return *builder_;
}

QWidget* DualPathDialog::build_sibling_card(QWidget* parent)
{
    auto* card = new QGroupBox(parent);
    card->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* eyebrow = plain_label(QStringLiteral("ALSO IN ") + name.toUpper(), card);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* body = shared::wrapped_label(QString::fromUtf8(VANTRELISK_HOOK_BODY), "subtitleLabel", card);
    column->addWidget(eyebrow);
    column->addWidget(body);
    row->addLayout(column, 1);
    auto* explore = new QPushButton(QStringLiteral("Explore ") + name, card);
    explore->setProperty("kind", QStringLiteral("secondary"));
    connect(explore, &QPushButton::clicked, this,
            [this] { open_sibling_page(this, SiblingPage::Features, prompts_.warning); });
    shared::ignore_held_return(explore);  // each repeat would open the browser again
    hide_without_site_address(explore);
    row->addWidget(explore, 0, Qt::AlignVCenter);
    return card;
}

void DualPathDialog::set_status(const QString& text)
{
    tracker_->set_status(text);
}

void DualPathDialog::reread_store()
{
    scenarios_ = store_->load_scenario_set();
}

void DualPathDialog::set_scope(const QString& scope_key, bool refresh_tracking)
{
    show_scope(scope_key, refresh_tracking, std::nullopt);
}

void DualPathDialog::show_scope(const QString& scope_key, bool refresh_tracking,
                                std::optional<DualPathListContent> list)
{
    scope_key_ = scope_key == DUAL_PATH_MARKET_BASKET ? DUAL_PATH_MARKET_BASKET : DUAL_PATH_MY_TRADES;
    if (scope_buttons_->current_value() != scope_key_) {
        const QSignalBlocker blocker(scope_buttons_);
        scope_buttons_->set_current_value(scope_key_);
    }
    sync_scope_ui();
    reload_list(QString(), std::move(list));
    if (refresh_tracking) {
        refresh_scope();
    }
    if (tracker_->row_count() > 0) {
        stack_->setCurrentWidget(tracker_);
    } else {
        show_builder();
    }
}

void DualPathDialog::refresh_scope()
{
    open_refresh_->cancel();  // a scope chosen before the opening's refresh began stands for it
    if (!closed_) {
        refresh_->start(DualPathRefreshRunner::Mode::Scope, scenarios_, scenarios_->addresses_in_scope(scope_key_),
                        scope_key_, QString());
    }
}

void DualPathDialog::sync_scope_ui()
{
    tracker_->set_scope(scope_key_);
    if (builder_) {
        builder_->set_scope(scope_key_);
        builder_->set_back_visible(tracker_->row_count() > 0);
    }
}

void DualPathDialog::show_builder()
{
    // A quick add in flight keeps its form: clearing it would hide what is being built.
    DualPathBuilderPage& page = builder();
    if (!quick_add_running()) {
        page.clear();
    }
    sync_scope_ui();
    stack_->setCurrentWidget(&page);
}

void DualPathDialog::show_tracker()
{
    if (tracker_->row_count() == 0) {
        show_builder();
        return;
    }
    stack_->setCurrentWidget(tracker_);
}

QString DualPathDialog::current_scenario_id() const
{
    return tracker_->current_scenario_id();
}

void DualPathDialog::reload_list(const QString& select_id, std::optional<DualPathListContent> list)
{
    if (!list) {
        list = DualPathListContent::of(scenarios_->in_scope(scope_key_), scope_key_);
    }
    tracker_->show_scenarios(std::move(*list), scope_key_, select_id, !basket_build_running());
}

void DualPathDialog::on_scenario_selected(const QString& scenario_id)
{
    if (const DualPathScenarioRecord* scenario = scenarios_->find(scenario_id)) {
        tracker_->render_scenario(*scenario);
    }
}

// ---- quick add ----

void DualPathDialog::build_and_track()
{
    if (builder().ticker().isEmpty()) {
        prompts_.information(this, QStringLiteral("What IF?"), QStringLiteral("Enter a ticker first."));
        return;
    }
    if (quick_add_running() || closed_) {
        return;
    }
    ScenarioBuildRequest request = builder().quick_add_request();
    request.today = services_.build_day;
    builder().set_quick_add_running(true);
    quick_add_->start(request);
}

void DualPathDialog::on_quick_add_built(DualPathScenarioRecord scenario)
{
    if (closed_) {
        return;
    }
    try {
        store_->upsert_scenario(scenario);
    } catch (const DualPathStoreError& e) {
        prompts_.warning(this, QStringLiteral("What IF?"), QString::fromUtf8(e.what()));
        return;
    }
    reread_store();
    reload_list(scenario.scenario_id);
    stack_->setCurrentWidget(tracker_);
    set_status(QStringLiteral("Built and started tracking What IF? for ") + scenario.symbol + QStringLiteral("."));
}

void DualPathDialog::cancel_quick_add()
{
    if (!quick_add_running()) {
        return;
    }
    quick_add_->cancel();
    builder().set_quick_add_running(false);
    set_status(QStringLiteral("What IF? build cancelled."));
}

// ---- tracked refresh ----

void DualPathDialog::on_refresh_finished(const DualPathRefreshOutcome& outcome)
{
    if (closed_) {
        return;
    }
    if (outcome.wrote) {
        reread_store();
    }
    if (scope_key_ == outcome.scope_key) {
        QString select = outcome.select_id;
        if (select.isEmpty()) {
            select = current_scenario_id();
        }
        if (select.isEmpty()) {
            select = outcome.first_saved_id;
        }
        // Nothing written and the same row to select: the list would come back as it stands.
        if (outcome.wrote || select != current_scenario_id()) {
            reload_list(select);
        }
    }
    if (!outcome.status.isEmpty()) {
        set_status(outcome.status);
    }
    if (!outcome.error.isEmpty()) {
        prompts_.warning(this, QStringLiteral("What IF?"), outcome.error);
    }
}

void DualPathDialog::refresh_current()
{
    const DualPathScenarioRecord* scenario = current_scenario();
    if (!scenario) {
        return;
    }
    refresh_->start(DualPathRefreshRunner::Mode::Current, scenarios_, {scenario}, scope_key_, current_scenario_id());
}

const DualPathScenarioRecord* DualPathDialog::current_scenario() const
{
    return scenarios_->find(current_scenario_id());
}

bool DualPathDialog::delete_and_reload(const QString& error_title, const std::function<void()>& remove)
{
    try {
        remove();
    } catch (const DualPathStoreError& e) {
        prompts_.warning(this, error_title, QString::fromUtf8(e.what()));
        return false;
    }
    tracker_->show_no_record();
    reread_store();
    reload_list();
    if (tracker_->row_count() == 0) {
        show_builder();
    }
    return true;
}

void DualPathDialog::delete_current()
{
    const QString id = current_scenario_id();
    if (id.isEmpty()) {
        return;
    }
    if (!prompts_.question(this, QStringLiteral("Delete What IF? Record"),
                           QStringLiteral("Delete the selected What IF? record?"))) {
        return;
    }
    delete_and_reload(QStringLiteral("What IF?"), [&] {
        store_->delete_scenario(id);
        // While the list still holds the deleted row: the line it leaves depends on how many it held.
        tracker_->clear_summary_after_delete(scope_key_);
    });
}

// ---- market basket ----

void DualPathDialog::build_market_basket()
{
    if (basket_build_running() || closed_) {
        return;
    }
    const int total = basket_->start(builder().basket_budget());
    set_status(QStringLiteral("Starting market basket build for ") + QString::number(total) +
               QStringLiteral(" tickers..."));
}

void DualPathDialog::on_basket_building(bool active)
{
    scope_buttons_->setEnabled(!active);
    tracker_->set_add_enabled(!active);
    builder().set_basket_building(active);
}

void DualPathDialog::on_basket_finished(const DualPathBasketOutcome& outcome)
{
    reread_store();
    reload_list(outcome.first_built_id);
    if (tracker_->row_count() > 0 && outcome.stored > 0) {
        stack_->setCurrentWidget(tracker_);
    }
    set_status(outcome.status);
    if (!outcome.warning.isEmpty()) {
        prompts_.warning(this, QStringLiteral("Market Basket Trades"), outcome.warning);
    }
}

void DualPathDialog::delete_market_basket()
{
    const DualPathScenarioRecord* scenario = current_scenario();
    if (!scenario) {
        return;
    }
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
                           QStringLiteral("Delete all Market Basket records for ") + label + QStringLiteral("?"))) {
        return;
    }
    int removed = 0;
    if (delete_and_reload(QStringLiteral("Delete Market Basket"),
                          [&] { removed = store_->delete_basket_window(window_id); })) {
        set_status(QStringLiteral("Deleted %1 Market Basket record%2.").arg(removed).arg(removed == 1 ? "" : "s"));
    }
}

// ---- closing ----

void DualPathDialog::stop_background_work()
{
    closed_ = true;
    closed_flag_->store(true);
    open_refresh_->cancel();
    refresh_->shutdown();
    quick_add_->stop();
    basket_->shutdown();
}

void DualPathDialog::done(int result)
{
    stop_background_work();
    QDialog::done(result);
}

void DualPathDialog::closeEvent(QCloseEvent* event)
{
    stop_background_work();
    QDialog::closeEvent(event);
}

}  // namespace kestrava
