/*
 * Drives the What IF? dialog over a scenario file in a temporary directory and checks its widgets,
 * its prompts and the bytes of that file. A test seeds the store, builds the dialog, waits for its
 * list to load and then acts on it. Apart from one walk that uses live services, the market is a
 * set of lambdas, and the slow ones stop at a shared gate; a test can thus act while a refresh or
 * build is under way and then let it finish. Prompts are answered yes and noted in a list, and the
 * teardown opens the gate and drains the thread pool.
 */
#include "kestrava/ui/scenarios/dual_path_dialog.h"

#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/scenarios/dual_path_lane_html.h"
#include "shared/widgets/steady_label.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "support/event_pump.h"
#include "support/held_global_pool.h"
#include "support/window_loaded.h"
#include "support/held_return.h"
#include "support/outside_lock.h"
#include "support/style_change_count.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using namespace kestrava;
using namespace kestrava::dual_path;
using test_support::pump_until;

namespace {

// Holds every market request until the test opens it (or a safety timeout passes).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by the mutex. Nothing sets it back to false, so a gate once opened lets later
    // requests straight through.
    bool open = false;
    // Counts the requests that have reached the gate, whether they were held or passed. It is
    // atomic so that a test can poll it without the mutex.
    std::atomic<int> entered{0};

    void wait()
    {
        // Counted before blocking: a test that sees 1 here knows that a request is under way
        // although it has not been answered.
        ++entered;
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wake-up and a gate opened before the wait began.
        // After 10 seconds the request goes on as if released, so a test has that long to act
        // while the gate is closed.
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void release()
    {
        {
            // The flag changes under the mutex, or a waiter that had just found it false could
            // miss the notification and sleep until its timeout. The inner block ends first, so
            // woken threads find the mutex free.
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

// Builds a market that answers with fixed figures. The lambdas hold the gate by shared pointer, so
// a request still running on a worker keeps it alive even after the dialog is gone.
DualPathDialogServices gated_services(const std::shared_ptr<Gate>& gate)
{
    DualPathDialogServices services;
    // Off by default; the tests that look at the sibling card's widgets switch it back on.
    services.show_sibling_card = false;
    ScenarioMarket& m = services.build.market;
    m.lookup_symbol_context = [gate](const QString& symbol) {
        gate->wait();
        SymbolLookupResult r;
        r.symbol = symbol;
        r.company_name = symbol + QStringLiteral(" Inc.");
        r.spot_price = 110.0;
        return r;
    };
    // The spot of 110 against the entry price of 100 set by scenario() is what gives the refresh
    // tests their gain: 50 shares * 10 = 500.
    m.refresh_live_snapshot = [gate](const QString&) {
        gate->wait();
        return Json{{"as_of", "2099-01-04"}, {"spot_price", 110.0}, {"previous_close", 108.0}};
    };
    // Option marks do not pass the gate and are 3.5 whatever the leg, so they add nothing to the
    // gate's count.
    m.option_leg_mark_snapshot = [](const QString&, const Json&, const Json&, const Json&, bool) {
        return Json{{"mark", 3.5}, {"source", "quote"}, {"detail", "Live option quote"}};
    };
    m.underlying_close_on_date = [](const QString&, const QDate&) { return std::optional<double>(); };
    m.underlying_last = [](const QString&) { return std::optional<double>(110.0); };
    // The control is checked after the wait, so that a change made to it while the request was
    // held is seen here. If the check returns, the chain fails to load; no test with this market
    // gets a real one.
    services.build.load_chain = [gate](const QString&, int, const BuildControl& control) -> LoadedChain {
        gate->wait();
        control.check();
        throw std::runtime_error("no chain in this test");
    };
    services.build.prune_rows = [](const std::vector<Json>& rows) { return rows; };
    // No picker recommendation comes back, whatever the thesis or the chain.
    services.build.rank_picker = [](const PickerThesis&, int, const Json&) {
        return std::vector<PickerRecommendation>{};
    };
    return services;
}

// Answers yes to questions and notes the prompts in order. A question leaves just its title, while
// a message leaves "title: text"; the expected lists in the tests depend on that difference. The
// list is held by plain pointer and must outlive the dialog that gets these prompts.
shared::UiPrompts answering_yes(QStringList* seen)
{
    shared::UiPrompts p;
    p.question = [seen](QWidget*, const QString& title, const QString&) {
        *seen << title;
        return true;
    };
    p.warning_question = p.question;
    p.information = [seen](QWidget*, const QString& title, const QString& text) { *seen << title + ": " + text; };
    p.warning = p.information;
    return p;
}

// A stock lane that adds up: a budget of 5000 at 100 a share is 50 shares. The target date is far
// ahead so that the scenario does not expire under the tests. No current_pnl is set on either
// lane, so a figure found there later was put there by the test or by a refresh.
DualPathScenarioRecord scenario(const char* symbol, const char* collection = "my_trades")
{
    DualPathScenarioRecord s;
    s.symbol = symbol;
    s.collection_key = collection;
    s.target_date = "2099-01-16";
    s.budget = 5000;
    s.entry_spot_price = 100.0;
    s.spot_price = 100.0;
    s.stock_lane.budget = 5000;
    s.stock_lane.entry_price = 100.0;
    s.stock_lane.current_price = 100.0;
    s.stock_lane.share_quantity = 50.0;
    s.option_lane.label = "Bull Call Spread";
    return s;
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one when two readings are
    // compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Finds a record by the id kept under Qt::UserRole in the first column, so tests need not assume
// how the list is sorted. Gives -1 when no row carries the id.
int row_of(QTableView* table, const QString& id)
{
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        if (table->model()->index(r, 0).data(Qt::UserRole).toString() == id) {
            return r;
        }
    }
    return -1;
}

int row_count(QTableView* table)
{
    return table->model()->rowCount();
}

// The dialog's parts, found by object name.
template <typename T = QWidget>
T* part(const QWidget& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    // ASSERT_NE cannot be used in a function that returns a value. A missing part is therefore
    // recorded as a failure under its object name, and the null pointer still goes back to the
    // caller.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStackedWidget* stack_of(const QWidget& d)
{
    return part<QStackedWidget>(d, "dualPathStack");
}
QWidget* tracker_page(const QWidget& d)
{
    return part(d, "trackerPage");
}
QWidget* builder_page(const QWidget& d)
{
    // The page is made when it is first shown, so asking for it in a dialog that opened on the
    // tracker records a failure until show_builder() has run.
    return part(d, "builderPage");
}
QTableView* record_table(const QWidget& d)
{
    return part<QTableView>(d, "recordTable");
}
QPushButton* button(const QWidget& d, const char* name)
{
    return part<QPushButton>(d, name);
}
RefreshStatusBanner* refresh_banner(const QWidget& d)
{
    // Looked up by type, without the expectation that part() makes.
    return d.findChild<RefreshStatusBanner*>();
}

class DualPathDialogTest : public ::testing::Test {
protected:
    // Declared before the store, whose path is taken from it. Members are destroyed in reverse
    // order, so the fixture lets go of its store before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<DualPathStore> store = std::make_shared<DualPathStore>(dir.filePath("dual_path_trax.json"));
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    QStringList prompts_seen;

    void TearDown() override
    {
        // The order matters: with the gate still closed the wait below would last until the held
        // requests time out. Opening a gate that is already open does no harm.
        gate->release();
        // The limit of 15 seconds is longer than the 10 a request may spend at the gate.
        QThreadPool::globalInstance()->waitForDone(15000);
        // Delivers what the workers queued for this thread, so that it does not run in the next
        // test.
        QCoreApplication::processEvents();
    }
};

}  // namespace

// With no record in either scope the dialog falls back to My Trades and to the builder, and there
// is no tracker worth going back to.
TEST_F(DualPathDialogTest, EmptyStoreOpensOnTheBuilderWithoutBackButton)
{
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    EXPECT_EQ(dialog.scope_key(), "my_trades");
    EXPECT_EQ(stack_of(dialog)->currentWidget(), builder_page(dialog));
    // The dialog has not been shown, so isVisible() would be false for every widget in it.
    // isHidden() tells whether this button itself was hidden.
    EXPECT_TRUE(button(dialog, "backToTrackerButton")->isHidden());
    EXPECT_EQ(dialog.summary_value("thesis/extra0")->text(), "75%: Stock - | Options -");
    EXPECT_EQ(dialog.summary_value("risk/extra0")->text(), "My Trades scope");

    // A ticker of blanks counts as none: the call ends at the message, no build starts and the
    // button stays enabled.
    part<QLineEdit>(dialog, "symbolEdit")->setText("   ");
    dialog.build_and_track();
    EXPECT_EQ(prompts_seen, QStringList{"What IF?: Enter a ticker first."});
    EXPECT_TRUE(button(dialog, "buildTrackButton")->isEnabled());
}

// With records in the basket scope alone, the dialog opens there rather than on an empty My Trades
// list.
TEST_F(DualPathDialogTest, BasketOnlyStoreOpensOnItsScopeWithCards)
{
    DualPathScenarioRecord s = scenario("KO", "market_basket");
    s.stock_lane.budget = 12345.6;
    s.stock_lane.current_pnl = 0.0;
    s.option_lane.current_pnl = -310.4;
    store->upsert_scenario(s);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    EXPECT_EQ(dialog.scope_key(), "market_basket");
    EXPECT_EQ(stack_of(dialog)->currentWidget(), tracker_page(dialog));
    EXPECT_EQ(record_table(dialog)->currentIndex().row(), 0);
    // Cards round to whole dollars and put the sign before the currency: 12345.6 reads $12,346, a
    // zero result reads +$0 and -310.4 reads -$310.
    EXPECT_EQ(dialog.summary_value("risk/stock")->text(), "$12,346");
    EXPECT_EQ(dialog.summary_value("current_pl/stock")->text(), "+$0");
    EXPECT_EQ(dialog.summary_value("current_pl/option")->text(), "-$310");
    EXPECT_EQ(dialog.summary_value("risk/extra0")->text(), "Market Basket scope");
    EXPECT_EQ(button(dialog, "addButton")->text(), "Build Market Basket");
    EXPECT_FALSE(button(dialog, "deleteBasketButton")->isHidden());
    // The list shows the record's own budget of 5000 with cents, while the card above takes the
    // 12345.6 of the stock lane.
    EXPECT_EQ(record_table(dialog)->model()->index(0, 3).data().toString(), "$5,000.00");
}

// The window shows at once while its list is made elsewhere: the tracker says that it loads and
// offers nothing to act on; the list, its cards and the refresh of its scope follow.
TEST_F(DualPathDialogTest, OpensAtOnceAndListsItsScopeWhenTheListIsIn)
{
    for (const char* symbol : {"KO", "PEP"}) {
        DualPathScenarioRecord s = scenario(symbol);
        store->upsert_scenario(s);
    }
    // While the global pool is held the list cannot be made, so the loading state stands still
    // long enough to be checked.
    test_support::HeldGlobalPool pool;
    ASSERT_TRUE(pool.held());
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    // Reads the states in a fixed order: add, refresh, delete, then the scope buttons as a group.
    const auto enabled = [&dialog] {
        QStringList on;
        for (const char* name : {"addButton", "refreshButton", "deleteButton"}) {
            on << (button(dialog, name)->isEnabled() ? "on" : "off");
        }
        on << (part(dialog, "scopeButtons")->isEnabled() ? "on" : "off");
        return on.join(' ');
    };
    EXPECT_TRUE(dialog.loading());
    EXPECT_EQ(stack_of(dialog)->currentWidget(), tracker_page(dialog));
    EXPECT_EQ(row_count(record_table(dialog)), 0);
    auto* placeholder = part<QLabel>(dialog, "recordsLoadingLabel");
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_EQ(dialog.summary_line()->text(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(enabled(), "off off off off");
    // The refresh needs to know the scope's records, so no market request may have gone out yet.
    EXPECT_EQ(gate->entered.load(), 0);

    pool.release();
    ASSERT_TRUE(test_support::loaded(dialog));
    EXPECT_EQ(row_count(record_table(dialog)), 2);
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_EQ(record_table(dialog)->currentIndex().row(), 0);
    EXPECT_EQ(enabled(), "on on on on");
    EXPECT_EQ(stack_of(dialog)->currentWidget(), tracker_page(dialog));
    // The gate is still closed. Its count rises on arrival, so the start of the refresh shows
    // without letting it finish.
    EXPECT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));  // the scope's refresh
}

// The opening's refresh of the scope starts once the list has first painted its rows, so that its
// workers and its banner come after what the trader opened the window for.
TEST_F(DualPathDialogTest, TheOpeningsRefreshFollowsTheListsFirstPaint)
{
    for (const char* symbol : {"KO", "PEP"}) {
        DualPathScenarioRecord s = scenario(symbol);
        store->upsert_scenario(s);
    }
    struct FirstRowsPaint : QObject {
        QTableView* table = nullptr;
        Gate* gate = nullptr;
        // The number of requests at the first paint that had rows to show; -1 until that paint
        // comes.
        int requests_then = -1;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Paints of the empty list while it loads do not count, and the first reading is kept
            // because later paints find it no longer negative.
            if (event->type() == QEvent::Paint && watched == table->viewport() && requests_then < 0 &&
                table->model()->rowCount() > 0) {
                requests_then = gate->entered.load();
            }
            // The event is passed on, so the list still paints itself.
            return false;
        }
    };
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    FirstRowsPaint paint;
    paint.table = record_table(dialog);
    paint.gate = gate.get();
    // Installed before show(), so that the first paint cannot slip past.
    paint.table->viewport()->installEventFilter(&paint);
    dialog.show();
    ASSERT_TRUE(pump_until([&] { return paint.requests_then >= 0; }));
    EXPECT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));  // the scope's refresh
    // Compared after a request has been seen, so the zero means that the refresh came later than
    // the paint and not that it never came.
    EXPECT_EQ(paint.requests_then, 0);
}

// A window closed before its list is in lists nothing and starts no refresh.
TEST_F(DualPathDialogTest, AWindowClosedBeforeItsListIsInTakesNothing)
{
    DualPathScenarioRecord ko = scenario("KO");
    store->upsert_scenario(ko);
    test_support::HeldGlobalPool pool;
    ASSERT_TRUE(pool.held());
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    // Closed while the pool is still held, so the list's work ends with the window already gone
    // from the screen.
    dialog.reject();
    pool.release();
    ASSERT_TRUE(pump_until([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    // The workers are idle by now, but a result they queued for this thread would need the event
    // loop to arrive. This gives it the chance.
    test_support::pump_for(50);
    // The dialog still counts as loading, because the list was not taken.
    EXPECT_TRUE(dialog.loading());
    EXPECT_EQ(row_count(record_table(dialog)), 0);
    EXPECT_EQ(gate->entered.load(), 0);
}

// The buttons that build or delete records take no repeat of a held Return, on them or on the
// page they stand on.
TEST_F(DualPathDialogTest, RepeatsOfAHeldReturnNeitherBuildNorDelete)
{
    // A basket record opens the dialog on the basket scope, where both delete buttons are enabled.
    DualPathScenarioRecord basket = scenario("KO", "market_basket");
    store->upsert_scenario(basket);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    dialog.show();
    for (const char* name : {"deleteButton", "deleteBasketButton"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button(dialog, name)->isEnabled());
        // The key is held against the button and against the list beside it, and neither may lead
        // to a click. An enabled button is asserted first, since a disabled one would give zero
        // for the wrong reason.
        EXPECT_EQ(test_support::clicks_from_held_return(button(dialog, name), record_table(dialog)), 0);
    }
    // With prompts answered yes, a click that got through would have removed this record.
    EXPECT_EQ(record_table(dialog)->model()->rowCount(), 1);
    button(dialog, "addButton")->click();
    ASSERT_EQ(stack_of(dialog)->currentWidget(), builder_page(dialog));
    for (const char* name : {"buildTrackButton", "buildBasketButton"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button(dialog, name)->isEnabled());
        // The symbol field stands for the page here, as the place where a Return is likely to be
        // held down.
        EXPECT_EQ(test_support::clicks_from_held_return(button(dialog, name), part<QLineEdit>(dialog, "symbolEdit")),
                  0);
    }
}

// A narrow card may wrap its footer, but never between a sign and its amount.
TEST_F(DualPathDialogTest, CardFootersKeepEachSignedAmountOnOneLine)
{
    // A 10 percent rise on 5000 of stock is 500, and 75 percent of that is the 375 in the footer.
    // The option lane has no figure and shows a dash.
    DualPathScenarioRecord s = scenario("KO");
    s.direction = "up";
    s.move_value = 10.0;
    s.move_unit = "pct";
    store->upsert_scenario(s);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    const QString shown = dialog.summary_value("thesis/extra0")->text();
    // U+2060 is the word joiner: it has no width and forbids a line break, so the sign cannot end
    // one line with the amount on the next.
    EXPECT_TRUE(shown.contains(QStringLiteral("+\u2060$375"))) << shown.toStdString();
    // With the joiners taken out the footer must read as plain text.
    EXPECT_EQ(QString(shown).remove(QChar(0x2060)), "75%: Stock +$375 | Options -");
}

// The summary and status lines take record text as text, never as markup.
TEST_F(DualPathDialogTest, SummaryAndStatusLinesArePlainText)
{
    DualPathScenarioRecord s = scenario("<b>X</b>");
    s.company_name = "<i>Acme</i> & Co";
    store->upsert_scenario(s);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // text() gives back the raw string whatever the format is, so these two format checks are what
    // rule out markup. The texts below show that tags and ampersand arrive unchanged.
    EXPECT_EQ(dialog.summary_line()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.status_line()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.status_line()->text().startsWith("<i>Acme</i> & Co | Budget $5,000.00"));
    EXPECT_TRUE(dialog.summary_line()->text().startsWith("<b>X</b> | Bullish", Qt::CaseInsensitive));
}

TEST_F(DualPathDialogTest, WindowAsksForItsScaledSizeButFitsTheScreen)
{
    // The sizes are 1380 by 930 times the scale with the fraction cut off. 930 * 1.25 = 1162.5
    // gives 1162, and 1380 * 1.4 lands just below 1932 in binary floating point, which gives 1931.
    const std::pair<double, QSize> cases[] = {{1.25, {1725, 1162}}, {1.4, {1931, 1302}}, {1.0, {1380, 930}}};
    for (const auto& [scale, size] : cases) {
        UiSettings ui;
        ui.scale = scale;
        DualPathDialog dialog(store, ui, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        // The size asked for is checked apart from the real one, which may be smaller on the
        // screen the test runs on.
        EXPECT_EQ(dialog.requested_size(), size) << scale;
        const QSize available = dialog.screen()->availableGeometry().size();
        EXPECT_LE(dialog.minimumWidth(), available.width());
        EXPECT_LE(dialog.minimumHeight(), available.height());
        EXPECT_LE(dialog.width(), available.width());
        EXPECT_LE(dialog.height(), available.height());
        // Everything but Close scrolls; Close sits below the scroll area.
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->widget()->isAncestorOf(stack_of(dialog)));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(scroll->isAncestorOf(box));
    }
    UiSettings ui;
    ui.scale = 1.25;
    DualPathDialog dialog(store, ui, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // 1600 by 1075 is 1280 by 860 at a scale of 1.25. As with the size above, this is the wish
    // before it is fitted to the screen.
    EXPECT_EQ(dialog.requested_minimum_size(), QSize(1600, 1075));
}

// Under the application style the pages scroll up and down only: no sideways scroll bar on either
// page of either scope, with the refresh banner showing, from a 1024 px wide screen at UI size 1.0
// and on a 1366 px wide one at 1.4.
TEST_F(DualPathDialogTest, PagesNeverScrollSideways)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    DualPathScenarioRecord basket = scenario("KO", "market_basket");
    store->upsert_scenario(mine);
    store->upsert_scenario(basket);
    // Six sizes at scale 1.0 and four at 1.4, on two pages of two scopes, make 24 + 16 = 40
    // layouts.
    const std::pair<double, std::vector<QSize>> cases[] = {
        {1.0, {{1000, 564}, {1280, 721}, {1366, 768}, {1380, 930}, {1400, 930}, {1920, 1040}}},
        {1.4, {{1338, 721}, {1366, 768}, {1380, 930}, {1920, 1040}}}};
    for (const auto& [scale, sizes] : cases) {
        UiSettings ui;
        ui.scale = scale;
        kestrava::apply_app_style(qApp, ui);
        DualPathDialog dialog(store, ui, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        // With its own minimum in force the dialog would refuse the smaller sizes, and the check
        // would measure a wider window than it names.
        dialog.setMinimumSize(0, 0);
        dialog.show();
        // The banner takes part in the layout, so it is filled with a title and a detail line
        // before measuring.
        refresh_banner(dialog)->set_success(QStringLiteral("Refreshed 20 market basket What IF? records."),
                                            QStringLiteral("Stored values are now current."));
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        for (const char* scope : {"my_trades", "market_basket"}) {
            dialog.set_scope(scope);
            for (const bool builder : {false, true}) {
                builder ? dialog.show_builder() : dialog.show_tracker();
                for (const QSize& size : sizes) {
                    dialog.resize(size);
                    QCoreApplication::processEvents();
                    // A maximum of 0 means that the content is no wider than the viewport, so
                    // there is nothing to scroll to.
                    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                        << "scale " << scale << " " << scope << (builder ? " builder " : " tracker ") << size.width()
                        << "x" << size.height();
                }
            }
        }
    }
    // The style belongs to the whole application, so the default settings are applied again for
    // the tests that follow.
    kestrava::apply_app_style(qApp, UiSettings{});
}

TEST_F(DualPathDialogTest, ScenarioDeletedDuringRefreshStaysDeleted)
{
    DualPathScenarioRecord kept = scenario("AAPL");
    DualPathScenarioRecord doomed = scenario("MSFT");
    store->upsert_scenario(kept);
    store->upsert_scenario(doomed);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // The refresh has begun with both records in its scope and waits at the gate. The deletion
    // below therefore falls between its start and its storing of results.
    ASSERT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));

    record_table(dialog)->selectRow(row_of(record_table(dialog), doomed.scenario_id));
    ASSERT_EQ(dialog.current_scenario_id(), doomed.scenario_id);
    dialog.delete_current();
    EXPECT_EQ(prompts_seen, QStringList{"Delete What IF? Record"});
    // Gone from the store at once, without waiting for the refresh.
    ASSERT_FALSE(store->get_scenario(doomed.scenario_id));

    gate->release();
    ASSERT_TRUE(pump_until([&] { return dialog.status_line()->text().startsWith("Refreshed"); }, 10000))
        << dialog.status_line()->text().toStdString();
    // Two records were in the scope when the refresh began, but the one deleted meanwhile is
    // neither stored nor counted.
    EXPECT_EQ(dialog.status_line()->text(), "Refreshed 1 tracked What IF? record.");
    EXPECT_FALSE(store->get_scenario(doomed.scenario_id).has_value());
    const auto after = store->get_scenario(kept.scenario_id);
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->stock_lane.current_pnl);
    // 50 shares * (110 - 100) = 500, so the record that was kept did get its new figures.
    EXPECT_DOUBLE_EQ(*after->stock_lane.current_pnl, 500.0);
    EXPECT_EQ(row_count(record_table(dialog)), 1);
}

// Deleting a market basket removes every record of the selected record's window and no other,
// says how many went, and leaves a record of no window alone; the last record gone, the builder
// shows.
TEST_F(DualPathDialogTest, DeletingAMarketBasketRemovesTheSelectedRecordsWindow)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    // A basket record without a window id, which ties it to no other record.
    DualPathScenarioRecord loose = scenario("PEP", "market_basket");
    DualPathScenarioRecord week1_ko = scenario("KO", "market_basket");
    DualPathScenarioRecord week1_mcd = scenario("MCD", "market_basket");
    DualPathScenarioRecord week2 = scenario("XOM", "market_basket");
    for (DualPathScenarioRecord* s : {&week1_ko, &week1_mcd}) {
        s->basket_window_id = "w1";
        s->basket_window_label = "Week 1";
    }
    week2.basket_window_id = "w2";
    for (DualPathScenarioRecord* s : {&mine, &loose, &week1_ko, &week1_mcd, &week2}) {
        store->upsert_scenario(*s);
    }
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    dialog.set_scope("market_basket");
    ASSERT_EQ(row_count(record_table(dialog)), 4);
    // Selects by id and deletes the basket of that record. A failed ASSERT in a lambda leaves just
    // the lambda, so a wrong selection skips the deletion while the test goes on.
    const auto delete_basket_of = [&](const DualPathScenarioRecord& s) {
        prompts_seen.clear();
        record_table(dialog)->selectRow(row_of(record_table(dialog), s.scenario_id));
        ASSERT_EQ(dialog.current_scenario_id(), s.scenario_id);
        dialog.delete_market_basket();
    };

    delete_basket_of(loose);
    // A message and no question: without a window the deletion stops before it asks.
    EXPECT_EQ(prompts_seen, QStringList{"Delete Market Basket: This record is not linked to a market basket window."});
    EXPECT_EQ(row_count(record_table(dialog)), 4);

    // Week 1 is deleted through one of its two records; the other goes with it although it was not
    // selected.
    delete_basket_of(week1_mcd);
    EXPECT_EQ(prompts_seen, QStringList{"Delete Market Basket"});
    EXPECT_EQ(dialog.status_line()->text(), "Deleted 2 Market Basket records.");
    EXPECT_FALSE(store->get_scenario(week1_ko.scenario_id));
    EXPECT_FALSE(store->get_scenario(week1_mcd.scenario_id));
    // The loose record and the one of the second week are left, so the tracker stays up.
    ASSERT_EQ(row_count(record_table(dialog)), 2);
    EXPECT_EQ(stack_of(dialog)->currentWidget(), tracker_page(dialog));

    // The loose record goes by the single delete, which leaves the second week as the last of the
    // scope.
    record_table(dialog)->selectRow(row_of(record_table(dialog), loose.scenario_id));
    dialog.delete_current();
    delete_basket_of(week2);
    EXPECT_EQ(dialog.status_line()->text(), "Deleted 1 Market Basket record.");
    EXPECT_EQ(row_count(record_table(dialog)), 0);
    // The builder shows because this scope is empty; the record in My Trades is still there and
    // does not count.
    EXPECT_EQ(stack_of(dialog)->currentWidget(), builder_page(dialog));
    EXPECT_TRUE(store->get_scenario(mine.scenario_id));
}

// A delete while another copy of the program keeps the scenario file: the reason is shown, the
// record stays in the file and in the list; once the other copy lets go, the delete goes through.
TEST_F(DualPathDialogTest, ADeleteTheFileCannotTakeYetSaysWhyAndKeepsTheRecord)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    store->upsert_scenario(mine);
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    ASSERT_EQ(row_count(record_table(dialog)), 1);
    record_table(dialog)->selectRow(0);
    const QByteArray before = file_bytes(store->path());
    {
        // Declared before the lock, so the short wait is still in force when the lock is let go.
        // The block ends before the second attempt.
        const test_support::ShortLockWait short_wait;
        const test_support::OutsideLock held(store->path());
        ASSERT_TRUE(held.locked());
        prompts_seen.clear();
        dialog.delete_current();
    }
    // The question comes first and is answered yes; the reason for the failure follows as a second
    // prompt.
    ASSERT_EQ(prompts_seen.size(), 2) << prompts_seen.join("\n").toStdString();
    EXPECT_TRUE(prompts_seen[1].startsWith("What IF?: The What IF? scenarios file "));
    EXPECT_TRUE(prompts_seen[1].contains("is being saved by another copy of Kestrava"))
        << prompts_seen[1].toStdString();
    EXPECT_TRUE(file_bytes(store->path()) == before);
    EXPECT_EQ(row_count(record_table(dialog)), 1);

    // The same record can be deleted without selecting it again, since the failed attempt left the
    // selection in place.
    dialog.delete_current();
    EXPECT_FALSE(store->get_scenario(mine.scenario_id));
    EXPECT_EQ(row_count(record_table(dialog)), 0);
}

// The refresh rewrites the whole scenario file: never on the GUI thread, which a long file would
// hold for as long as the write takes.
TEST_F(DualPathDialogTest, TheRefreshStoresItsResultsOffTheGuiThread)
{
    DualPathScenarioRecord s = scenario("AAPL");
    store->upsert_scenario(s);
    // The counters are atomic because the hook runs on whichever thread takes the lock.
    std::atomic<int> on_gui{0};
    std::atomic<int> off_gui{0};
    QThread* const gui = QCoreApplication::instance()->thread();
    // The hook is set for the process and refers to this test's locals. It goes in after the
    // record was stored, so that write is not counted.
    JournalWriteLock::set_taken_hook([&](const QString& path) {
        // Locks on other files do not count. Both paths are made absolute so that two spellings of
        // one file still match.
        if (QFileInfo(path).absoluteFilePath() == QFileInfo(store->path()).absoluteFilePath()) {
            ++(QThread::currentThread() == gui ? on_gui : off_gui);
        }
    });
    {
        DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        gate->release();
        EXPECT_TRUE(pump_until([&] { return dialog.status_line()->text().startsWith("Refreshed"); }, 10000))
            << dialog.status_line()->text().toStdString();
    }
    // Taken out after the dialog is gone and before the counters it refers to go out of scope.
    JournalWriteLock::set_taken_hook({});
    EXPECT_EQ(on_gui.load(), 0);
    // One taking of the lock: the refresh stores its results in a single write.
    EXPECT_EQ(off_gui.load(), 1);
    const auto after = store->get_scenario(s.scenario_id);
    ASSERT_TRUE(after && after->stock_lane.current_pnl);
    EXPECT_DOUBLE_EQ(*after->stock_lane.current_pnl, 500.0);
}

TEST_F(DualPathDialogTest, ClosingDuringARefreshStoresNothing)
{
    DualPathScenarioRecord s = scenario("AAPL");
    store->upsert_scenario(s);
    const QByteArray before = file_bytes(store->path());
    {
        DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        // Closing has to fall inside the refresh, so the test waits until a request is held.
        ASSERT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));
        dialog.reject();
        EXPECT_TRUE(refresh_banner(dialog)->isHidden());
        // Opened after the close. The workers then finish with real results, which the closed
        // window must not store.
        gate->release();
        QThreadPool::globalInstance()->waitForDone(15000);
        // Once the workers are done, their results may still sit in this thread's queue; they are
        // delivered before the file is compared.
        test_support::pump_for(100);
    }
    EXPECT_EQ(file_bytes(store->path()), before);
}

TEST_F(DualPathDialogTest, ClosingDuringABasketBuildLeavesTheFileAsTheBuildFoundIt)
{
    DualPathScenarioRecord s = scenario("KO", "market_basket");
    s.basket_window_id = "0123456789abcdef0123456789abcdef";
    store->upsert_scenario(s);
    // The opening refresh is let through first; the basket build then meets a closed gate.
    auto open_gate = std::make_shared<Gate>();
    // Opened before use, so the first dialog's requests pass without waiting.
    open_gate->release();
    DualPathDialogServices services = gated_services(open_gate);
    DualPathDialog dialog(store, {}, nullptr, services, answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    ASSERT_TRUE(pump_until([&] { return dialog.status_line()->text().startsWith("Refreshed"); }, 10000));
    // Taken after the first dialog has stored its refresh; an earlier copy would differ for that
    // reason alone.
    const QByteArray before = file_bytes(store->path());

    DualPathDialog second(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(second));
    second.show_builder();
    ASSERT_EQ(second.scope_key(), "market_basket");
    second.build_market_basket();
    // The build counts as running as soon as the call returns, and its button is off so that a
    // second one cannot be started over it.
    EXPECT_TRUE(second.basket_build_running());
    EXPECT_FALSE(button(second, "buildBasketButton")->isEnabled());
    ASSERT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));
    second.reject();
    gate->release();
    QThreadPool::globalInstance()->waitForDone(15000);
    test_support::pump_for(200);
    EXPECT_EQ(file_bytes(store->path()), before);
    // A build that is abandoned by closing reports no outcome either. Both dialogs write to the
    // same list of prompts.
    EXPECT_FALSE(prompts_seen.join("\n").contains("Market Basket Trades"));
}

// Under the application's style sheet a widget moved to another parent is styled all over again,
// with everything below it: the window's own widgets, on either page, are made under the parents
// they keep and so styled once (a widget given a style sheet of its own, or one Qt moves inside a
// control, is styled again by that and not looked at).
TEST_F(DualPathDialogTest, WidgetsAreStyledOnceWhileTheWindowIsMade)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    store->upsert_scenario(mine);
    // Applied before the counting starts, so the restyling it causes is not counted.
    kestrava::apply_app_style(qApp, UiSettings{});
    test_support::StyleChangeCount count;
    // A filter on the application sees the events of the widgets as they are made, so it has to be
    // in place before the dialog is.
    qApp->installEventFilter(&count);
    DualPathDialogServices services = gated_services(gate);
    services.show_sibling_card = true;
    DualPathDialog dialog(store, {}, nullptr, services, answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // The window opens on its record; the builder page is made when first shown.
    EXPECT_EQ(dialog.findChild<QWidget*>("builderPage"), nullptr);
    dialog.show_builder();
    qApp->removeEventFilter(&count);
    ASSERT_NE(builder_page(dialog), nullptr);
    const int looked_at = count.expect_each_styled_once(dialog, [](QWidget* w) {
        return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QTableView*>(w) ||
               qobject_cast<QTextBrowser*>(w) || qobject_cast<QStackedWidget*>(w);
    });
    // The check would pass on an empty set, so it must have looked at a fair number of widgets.
    EXPECT_GT(looked_at, 40);
}

// The layouts ask a wrapped label its height at many widths while the window first sizes itself:
// each wrapped label of the window's own, on either page and the sibling card, keeps its answers
// (the refresh banner is a part of its own).
TEST_F(DualPathDialogTest, WrappedLabelsKeepTheirHeights)
{
    DualPathDialogServices services = gated_services(gate);
    services.show_sibling_card = true;
    DualPathDialog dialog(store, {}, nullptr, services, answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // The builder's labels do not exist until the page is first shown.
    dialog.show_builder();
    ASSERT_NE(builder_page(dialog), nullptr);
    int wrapped = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->wordWrap() && !refresh_banner(dialog)->isAncestorOf(label)) {
            ++wrapped;
            EXPECT_NE(dynamic_cast<shared::SteadyLabel*>(label), nullptr) << label->text().left(40).toStdString();
        }
    }
    EXPECT_GT(wrapped, 8);
}

// The style's Close icon is drawn dark and vanishes on the dark themes: the button carries none.
TEST_F(DualPathDialogTest, CloseButtonCarriesNoIcon)
{
    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    // Kept outside the block: the dialog is destroyed and the old sheet restored before the result
    // is judged, so a failed check leaves no changed style behind.
    bool no_icon = false;
    {
        DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 1);
        QAbstractButton* close = box->buttons().first();
        // Found by its role and text, which makes sure that the icon read below is that of the
        // Close button.
        EXPECT_EQ(box->buttonRole(close), QDialogButtonBox::RejectRole);
        EXPECT_EQ(close->text(), QStringLiteral("&Close"));
        no_icon = close->icon().isNull();
    }
    qApp->setStyleSheet(sheet_before);
    EXPECT_TRUE(no_icon);
}

// The window reads the file once when it opens: switching scopes and selecting rows read it no
// more, so they work on what that read gave even when the file turns unreadable afterwards. A
// write still reads the file first and never replaces one it cannot read.
TEST_F(DualPathDialogTest, ScopesAndSelectionsUseTheOpeningReadAndWritesStillCheckTheFile)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    mine.company_name = "Apple Inc.";
    DualPathScenarioRecord other = scenario("MSFT");
    other.company_name = "Microsoft Corp.";
    DualPathScenarioRecord basket = scenario("KO", "market_basket");
    basket.company_name = "Coca-Cola Co.";
    for (DualPathScenarioRecord* s : {&mine, &other, &basket}) {
        store->upsert_scenario(*s);
    }
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    ASSERT_EQ(row_count(record_table(dialog)), 2);

    // JSON cut off inside its list, which cannot be parsed. It is written past the store, as if
    // something else had damaged the file.
    const QByteArray broken("{\"version\": 1, \"scenarios\": [");
    QFile file(store->path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(broken);
    file.close();

    record_table(dialog)->selectRow(row_of(record_table(dialog), other.scenario_id));
    // The company name was set by this test and is no longer in the file, so it can only have come
    // from the opening read.
    EXPECT_TRUE(dialog.status_line()->text().startsWith("Microsoft Corp."))
        << dialog.status_line()->text().toStdString();
    dialog.set_scope("market_basket");
    ASSERT_EQ(row_count(record_table(dialog)), 1);
    EXPECT_EQ(dialog.current_scenario_id(), basket.scenario_id);
    EXPECT_TRUE(dialog.status_line()->text().startsWith("Coca-Cola Co."));
    dialog.set_scope("my_trades");
    EXPECT_EQ(row_count(record_table(dialog)), 2);

    dialog.delete_current();
    // The question was put and answered yes, yet the damaged bytes are still there: the write
    // stopped when it could not read the file.
    EXPECT_EQ(prompts_seen, QStringList{"Delete What IF? Record"});
    EXPECT_EQ(file_bytes(store->path()), broken);
}

// The lane panes lie below the list: their documents follow the window's first paint, then each
// selection sets them at once; a window that is never painted gets them all the same.
TEST_F(DualPathDialogTest, LanePanesShowTheSelectedRecordOnceTheWindowHasPainted)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    DualPathScenarioRecord other = scenario("MSFT");
    other.option_lane.label = "Long Call";
    other.stock_lane.share_quantity = 20.0;
    store->upsert_scenario(mine);
    store->upsert_scenario(other);
    // The panes are compared by their plain text, so the expected HTML goes through a document as
    // well and both sides get the same conversion.
    const auto plain = [](const QString& html) {
        QTextDocument document;
        document.setHtml(html);
        return document.toPlainText();
    };
    const auto lanes_of = [&](const QString& id) {
        const DualPathScenarioRecord& s = id == mine.scenario_id ? mine : other;
        QStringList texts{plain(dual_path::stock_lane_html(s)), plain(dual_path::option_lane_html(s))};
        // Sorted, as in shown_lanes, because the comparison does not depend on which pane is found
        // first.
        texts.sort();
        return texts;
    };
    const auto shown_lanes = [](const QWidget& dialog) {
        QStringList texts;
        for (const QTextBrowser* pane : dialog.findChildren<QTextBrowser*>()) {
            texts << pane->toPlainText();
        }
        texts.sort();
        return texts;
    };
    // If the two records read alike, the checks after a change of selection would prove nothing.
    ASSERT_NE(lanes_of(mine.scenario_id), lanes_of(other.scenario_id));

    {
        DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        // Which record is listed first is not assumed; it is asked for, and the other one is
        // selected next.
        const QString first = dialog.current_scenario_id();
        dialog.show();
        EXPECT_TRUE(test_support::pump_until([&] { return shown_lanes(dialog) == lanes_of(first); }, 5000))
            << shown_lanes(dialog).join(" / ").toStdString();
        const QString next = first == mine.scenario_id ? other.scenario_id : mine.scenario_id;
        record_table(dialog)->selectRow(row_of(record_table(dialog), next));
        // Compared without running the event loop, which is what shows that the selection set the
        // panes at once.
        EXPECT_EQ(shown_lanes(dialog), lanes_of(next));
    }
    DualPathDialog hidden(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(hidden));
    // This dialog is never shown, so no paint can set off the documents; they must still arrive
    // within two seconds.
    EXPECT_TRUE(
        test_support::pump_until([&] { return shown_lanes(hidden) == lanes_of(hidden.current_scenario_id()); }, 2000));
}

// Pictures of the tracker with scenarios in a dark and a light theme. Runs only when
// KESTRAVA_SCREENSHOT_DIR is set.
TEST_F(DualPathDialogTest, TrackerPicturesInADarkAndALightTheme)
{
    const QString shots = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "pictures only on request";
    }
    const char* symbols[] = {"AAPL", "MSFT", "NVDA", "KO", "JPM"};
    // The stock results climb by 310 from -420 through -110, 200 and 510 to 820. The option lane
    // gets half with the sign turned, such as 210 beside -420, so gains and losses both appear in
    // the pictures.
    double pnl = -420.0;
    for (const char* symbol : symbols) {
        DualPathScenarioRecord s = scenario(symbol);
        s.company_name = QString::fromLatin1(symbol) + " Holdings Inc.";
        s.stock_lane.current_pnl = pnl;
        s.option_lane.current_pnl = -pnl / 2;
        pnl += 310.0;
        store->upsert_scenario(s);
    }
    for (const char* theme : {"dark_graphite", "light_day"}) {
        UiSettings ui;
        ui.theme = theme;
        kestrava::apply_app_style(qApp, ui);
        DualPathDialog dialog(store, ui, nullptr, gated_services(gate), answering_yes(&prompts_seen));
        ASSERT_TRUE(test_support::loaded(dialog));
        dialog.resize(1024, 600);
        dialog.show();
        // Lets the list load its column widths and the layout settle before the picture is taken.
        test_support::pump_for(200);
        dialog.grab().save(shots + "/whatif-tracker-" + theme + ".png");
        dialog.show_builder();
        test_support::pump_for(100);
        dialog.grab().save(shots + "/whatif-builder-" + theme + ".png");
    }
    // Puts the default style back after the last theme.
    kestrava::apply_app_style(qApp, UiSettings{});
}

// A walk through the window against a loopback quote service, for pictures: quick add AAPL, then
// refresh it. Runs only when KESTRAVA_SCREENSHOT_DIR and KESTRAVA_QUOTE_BASE_URL are set, the
// latter to a `fake_quote_server --expirations-from-today`: the recorded chains have long expired.
TEST(DualPathDialogScreens, QuickAddAndRefreshAgainstTheQuoteService)
{
    const QString shots = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
    // Both variables are needed: one says where the pictures go, the other keeps the walk off a
    // real quote service.
    if (shots.isEmpty() || qEnvironmentVariable("KESTRAVA_QUOTE_BASE_URL").isEmpty()) {
        GTEST_SKIP() << "pictures only on request";
    }
    QTemporaryDir dir;
    auto store = std::make_shared<DualPathStore>(dir.filePath("dual_path_trax.json"));
    QStringList seen;
    UiSettings ui;
    ui.scale = 1.0;
    // The real services and no gate, so requests take as long as the service does; hence the
    // limits of two minutes below.
    DualPathDialogServices services = DualPathDialogServices::live();
    DualPathDialog dialog(store, ui, nullptr, services, answering_yes(&seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    dialog.resize(1380, 930);
    dialog.show();
    test_support::pump_for(100);  // a picture taken before the layout settles shows stray scroll bars
    dialog.grab().save(shots + "/whatif-builder.png");
    // Typed in lower case, while the status line is later expected to name the symbol in capitals.
    part<QLineEdit>(dialog, "symbolEdit")->setText("aapl");
    dialog.build_and_track();
    EXPECT_TRUE(dialog.quick_add_running());
    QCoreApplication::processEvents();
    dialog.grab().save(shots + "/whatif-building.png");
    ASSERT_TRUE(pump_until([&] { return !dialog.quick_add_running(); }, 120000));
    test_support::pump_for(300);
    dialog.grab().save(shots + "/whatif-tracker.png");
    // Errors and notices would have been noted here, so an empty list means that the quick add
    // went through without a prompt.
    EXPECT_TRUE(seen.isEmpty()) << seen.join("\n").toStdString();
    ASSERT_EQ(row_count(record_table(dialog)), 1);
    dialog.refresh_current();
    // Either text ends the wait: the first reports a finished refresh, the second a message about
    // the symbol. The status is printed at the end so that the run shows which it was.
    ASSERT_TRUE(pump_until(
        [&] {
            return dialog.status_line()->text().startsWith("Refreshed") ||
                   dialog.status_line()->text().startsWith("AAPL:");
        },
        120000));
    test_support::pump_for(300);
    dialog.grab().save(shots + "/whatif-refreshed.png");
    std::printf("status: %s\n", qPrintable(dialog.status_line()->text()));
}

// A refresh in which every lookup fails writes nothing: the file stays as it was, the row the
// user chose meanwhile stays selected and shown, and the status line names the failure.
TEST_F(DualPathDialogTest, RefreshThatStoresNothingKeepsTheListAndTheChosenRow)
{
    DualPathScenarioRecord first = scenario("AAPL");
    first.company_name = "Apple Inc.";
    DualPathScenarioRecord second = scenario("MSFT");
    second.company_name = "Microsoft Corp.";
    store->upsert_scenario(first);
    store->upsert_scenario(second);
    const QByteArray before = file_bytes(store->path());
    DualPathDialogServices services = gated_services(gate);
    // Replaces the gated snapshot with one that waits at the same gate and then fails with the
    // symbol in its message. The gate is a member of the fixture, so the capture makes its own
    // shared pointer to it.
    services.build.market.refresh_live_snapshot = [g = gate](const QString& symbol) -> Json {
        g->wait();
        throw std::runtime_error((symbol + " is offline").toStdString());
    };
    DualPathDialog dialog(store, {}, nullptr, services, answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    ASSERT_TRUE(pump_until([&] { return gate->entered.load() >= 1; }));
    // The row that was not selected at opening.
    ASSERT_EQ(record_table(dialog)->currentIndex().row(), 0);
    // Row 0 is selected at opening, so choosing row 1 is a change that a rebuilt list would lose.
    // Which record sits there is looked up rather than assumed.
    const int chosen = 1;
    const bool first_chosen = row_of(record_table(dialog), first.scenario_id) == chosen;
    const DualPathScenarioRecord& picked = first_chosen ? first : second;
    record_table(dialog)->selectRow(chosen);

    gate->release();
    ASSERT_TRUE(pump_until([&] { return dialog.status_line()->text().contains("offline"); }, 10000))
        << dialog.status_line()->text().toStdString();
    // Compared byte for byte, since a rewrite with the same values would also count as storing
    // something.
    EXPECT_EQ(file_bytes(store->path()), before);
    EXPECT_EQ(row_count(record_table(dialog)), 2);
    EXPECT_EQ(dialog.current_scenario_id(), picked.scenario_id);
    EXPECT_EQ(record_table(dialog)->currentIndex().row(), chosen);
    EXPECT_TRUE(dialog.summary_line()->text().startsWith(picked.symbol + " | Bullish"))
        << dialog.summary_line()->text().toStdString();
}

// The list and cards the window opens on are made while it builds its widgets; they read as the
// same scope shown again.
TEST_F(DualPathDialogTest, OpeningListAndCardsReadAsTheScopeShownAgain)
{
    DualPathScenarioRecord mine = scenario("AAPL");
    mine.stock_lane.current_pnl = 121.0;
    mine.option_lane.current_pnl = -40.0;
    DualPathScenarioRecord other = scenario("MSFT");
    other.stock_lane.budget = 9000.0;
    DualPathScenarioRecord basket = scenario("KO", "market_basket");
    // Figures that appear nowhere in the My Trades records, so a basket value that leaked into the
    // opening cards would stand out.
    basket.stock_lane.budget = 77777.0;
    basket.option_lane.current_pnl = 999.0;
    for (DualPathScenarioRecord* s : {&mine, &other, &basket}) {
        store->upsert_scenario(*s);
    }
    DualPathDialog dialog(store, {}, nullptr, gated_services(gate), answering_yes(&prompts_seen));
    ASSERT_TRUE(test_support::loaded(dialog));
    // Puts all that the scope shows into one list: cards marked with their keys, then the cells,
    // then the column widths. Two readings can then be compared whole.
    const auto shown = [&dialog] {
        QStringList texts;
        for (const char* key :
             {"risk/stock", "risk/option", "risk/extra0", "profit/stock", "profit/option", "current_pl/stock",
              "current_pl/option", "thesis/stock", "thesis/option", "thesis/extra0", "thesis/extra1"}) {
            texts << QString::fromLatin1(key) + QLatin1Char('=') + dialog.summary_value(key)->text();
        }
        const QAbstractItemModel* model = record_table(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                texts << model->index(row, column).data().toString();
            }
        }
        // The opening's widths come from texts measured beside the read, the later ones from the
        // table's own measuring.
        for (int column = 0; column < model->columnCount(); ++column) {
            texts << QStringLiteral("width%1=%2").arg(column).arg(record_table(dialog)->columnWidth(column));
        }
        return texts;
    };
    ASSERT_EQ(dialog.scope_key(), "my_trades");
    // The gate stays closed, so the refresh cannot change a figure between this reading and the
    // last one.
    const QStringList opening = shown();
    EXPECT_TRUE(opening.contains("risk/extra0=My Trades scope"));
    EXPECT_TRUE(opening.contains("current_pl/stock=+$121")) << opening.join(" | ").toStdString();
    // contains() looks for a whole entry, so this asks whether a cell reads exactly KO.
    EXPECT_FALSE(opening.contains("KO"));
    dialog.set_scope("market_basket");
    EXPECT_TRUE(shown().contains("risk/extra0=Market Basket scope"));
    dialog.set_scope("my_trades");
    // Cards, cells and widths must match after the round trip through the other scope.
    EXPECT_EQ(shown(), opening);
}
