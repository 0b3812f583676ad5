// The windows a user opens while the journal's first read still runs in the background (waiting
// here for a settlement price): each shows at once as loading, without waiting for the read on the
// GUI thread, and fills in with the settled journal once the read has ended.
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/tools/tools_dialog.h"
#include "support/event_pump.h"
#include "support/held_journal_read.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// What the test reads of one window: whether it still waits for the journal, and a line of what
// it shows.
struct WindowUnderTest {
    // Owns the window. The two functions below hold a plain pointer into it, so they may be called
    // only while this member is alive.
    std::unique_ptr<QWidget> widget;
    std::function<bool()> loading;
    std::function<QString()> shown;
};

// Joins the texts of all labels named metricValueLabel with spaces, in the order findChildren
// returns them. Four cards still loading therefore read as four ellipses, and one string
// comparison covers the whole row of metrics.
QString first_metric(const HomeScreen& screen)
{
    QStringList values;
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("metricValueLabel")) {
            values << label->text();
        }
    }
    return values.join(QLatin1Char(' '));
}

TEST(WindowsDuringTheFirstRead, EachShowsAtOnceAsLoadingAndFillsInWhenTheReadEnds)
{
    struct Case {
        const char* what;
        std::function<WindowUnderTest(std::shared_ptr<TradeStore>)> open;
        QString while_loading;
        // Compared as a prefix of what the window shows, whereas while_loading must match in full.
        // That lets the journal case give "2 rows, AAPL" and leave the rest of the headline open.
        QString after;
    };
    const Case cases[] = {
        {"home screen",
         [](std::shared_ptr<TradeStore> store) {
             // The plain pointer is kept for the two lambdas; ownership passes to the unique_ptr
             // in the returned struct.
             auto* screen = new HomeScreen(nullptr, UiSettings{}, store);
             screen->show();
             return WindowUnderTest{std::unique_ptr<QWidget>(screen), [screen] { return !screen->metrics_ready(); },
                                    [screen] { return first_metric(*screen); }};
         },
         QStringLiteral("\u2026 \u2026 \u2026 \u2026"), QStringLiteral("2 1 +$65 2")},
        {"trade journal",
         [](std::shared_ptr<TradeStore> store) {
             JournalDialogHooks hooks;
             // Does nothing, so a call through this hook leaves the trade exactly as the store
             // gave it.
             hooks.refresh_trade = [](TradeRecord&) {};
             auto* dialog = new TradeJournalDialog(*store, UiSettings{}, QString(), nullptr, UiPrompts{}, hooks);
             return WindowUnderTest{std::unique_ptr<QWidget>(dialog), [dialog] { return dialog->loading(); },
                                    [dialog] {
                                        // Row count, headline and the state of the reload button
                                        // go into one line, so a single comparison shows that the
                                        // table is empty, the text says loading and the button is
                                        // off together.
                                        const QPushButton* reload =
                                            dialog->findChild<QPushButton*>("journalReloadButton");
                                        return QStringLiteral("%1 rows, %2, reload %3")
                                            .arg(dialog->table()->model()->rowCount())
                                            .arg(dialog->headline()->text())
                                            .arg(reload->isEnabled() ? "on" : "off");
                                    }};
         },
         QStringLiteral("0 rows, Loading the journal\u2026, reload off"), QStringLiteral("2 rows, AAPL")},
        {"reports",
         [](std::shared_ptr<TradeStore> store) {
             auto* dialog = new ReportsDialog(*store, UiSettings{});
             return WindowUnderTest{std::unique_ptr<QWidget>(dialog), [dialog] { return dialog->loading(); },
                                    [dialog] {
                                        // The suffix appears only while the button is disabled, so
                                        // the loading state is seen in the text and in the button
                                        // at once.
                                        const auto* exports = dialog->findChild<QPushButton*>("exportTradesButton");
                                        return dialog->subtitle_text() +
                                               (exports->isEnabled() ? QString() : QStringLiteral(", exports off"));
                                    }};
         },
         QStringLiteral("Loading the journal\u2026, exports off"),
         QStringLiteral("2 trades loaded from trade_journal.json")},
        {"imports and tools",
         [](std::shared_ptr<TradeStore> store) {
             auto* dialog = new ToolsDialog(*store, UiSettings{});
             return WindowUnderTest{std::unique_ptr<QWidget>(dialog), [dialog] { return dialog->loading(); },
                                    [dialog] {
                                        const auto* tabs = dialog->findChild<QTabWidget*>("toolsTabs");
                                        // Keeps what stands before the first full stop: "2 saved
                                        // trades. Current journal: ..." becomes "2 saved trades",
                                        // which leaves out the temporary path. The ellipsis in the
                                        // loading text is a single character and not a full stop,
                                        // so that text is not cut.
                                        return dialog->subtitle_label()->text().section(QLatin1Char('.'), 0, 0) +
                                               (tabs->isEnabled() ? QString() : QStringLiteral(", tools off"));
                                    }};
         },
         QStringLiteral("Loading the journal\u2026, tools off"), QStringLiteral("2 saved trades")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("trade_journal.json");
        test_support::HeldJournalRead first_read(path);
        // If the read were not held at this point, it could end before the window opens and the
        // loading checks below would depend on timing.
        ASSERT_TRUE(first_read.held());
        auto store = std::make_shared<TradeStore>(first_read.windows_store());

        QElapsedTimer opening;
        opening.start();
        // Declared after the store and the held read, so at the end of each round the window is
        // destroyed first, while both still exist.
        WindowUnderTest window = c.open(store);
        EXPECT_LT(opening.elapsed(), 2000);  // the read holds far longer: nothing waited for it
        // Lets queued events run while the read is still held. A window that filled in too early,
        // from an empty or half-read journal, would show it here.
        test_support::pump_for(100);
        EXPECT_TRUE(window.loading());
        EXPECT_EQ(window.shown(), c.while_loading);

        // From here the read can finish. The event loop has to be pumped for the window to take up
        // the result, so the test waits on loading() and does not read the text at once.
        first_read.release();
        ASSERT_TRUE(test_support::pump_until([&] { return !window.loading(); }));
        EXPECT_TRUE(window.shown().startsWith(c.after)) << window.shown().toStdString();
    }
}

// A window closed before the read ends takes nothing from it.
TEST(WindowsDuringTheFirstRead, AWindowClosedBeforeTheReadEndsGetsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trade_journal.json");
    test_support::HeldJournalRead first_read(path);
    ASSERT_TRUE(first_read.held());
    TradeStore store = first_read.windows_store();
    JournalDialogHooks hooks;
    hooks.refresh_trade = [](TradeRecord&) {};
    // Each window is created and destroyed while the read is still held, so the result arrives
    // when its receiver is gone. The test has no expectation about the windows themselves: a
    // hand-back that touched a deleted one would show up as a crash.
    delete new TradeJournalDialog(store, UiSettings{}, QString(), nullptr, UiPrompts{}, hooks);
    delete new ReportsDialog(store, UiSettings{});
    delete new ToolsDialog(store, UiSettings{});
    first_read.release();
    // Waits for the loader to be done with this path, so the read has really ended before the last
    // events are pumped.
    ASSERT_TRUE(test_support::pump_until([&] { return !JournalLoader::instance().busy(path); }));
    test_support::pump_for(50);  // the hand-backs to the closed windows have run, into nothing
}

}  // namespace

namespace {

// A trade saved with an expired leg is stored as it is (the windows' store waits for no price);
// the read in the background that settles it tells the open home screen and journal window,
// which show it settled.
TEST(WindowsDuringTheFirstRead, ATradeSettledInTheBackgroundIsShownByTheOpenWindows)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    // Put in place before the store is made, so the background price search finds the fake client
    // and its fixed closes.
    test_support::ScopedDefaultQuoteClient scope(fake);
    // Ten weekday closes ending on 24 January put 152.35 on 17 January, the day the leg expires. A
    // 150 call sold at 3.00 then costs 2.35 to settle, and 0.65 times 100 shares gives the +$65
    // expected below. The later closes near 90 would leave the call worthless and give $300, so a
    // price from the wrong day is noticed.
    fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                               {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}));
    QTemporaryDir dir;
    const QString path = dir.filePath("trade_journal.json");
    auto store = std::make_shared<TradeStore>(path, TradeStore::Clock(), PriceSearches::InBackground);
    HomeScreen home(nullptr, UiSettings{}, store);
    JournalDialogHooks hooks;
    hooks.refresh_trade = [](TradeRecord&) {};
    TradeJournalDialog journal(*store, UiSettings{}, QString(), nullptr, UiPrompts{}, hooks);
    // The empty journal has to be shown first; otherwise the metrics checked later could come from
    // the first load and not from the background settlement.
    ASSERT_TRUE(test_support::pump_until([&] { return home.metrics_ready(); }));
    EXPECT_EQ(first_metric(home), QStringLiteral("0 0 - 0"));

    TradeRecord expired;
    expired.trade_id = "expired";
    expired.asset_type = "option";
    expired.symbol = "AAPL";
    trade::OptionLegRecord leg;
    leg.side = "sell";
    leg.right = "call";
    leg.strike = 150;
    leg.expiration = "2025-01-17";
    leg.entry_price = 3.0;
    expired.option_legs = {leg};
    store->upsert_trade(expired);
    // Read straight after the save: the leg has expired, yet the trade is still active because the
    // save did not wait for a price.
    EXPECT_EQ(store->get_trade("expired")->status, QStringLiteral("active"));
    // Makes the journal window take up the new trade. The home screen gets no such call and has to
    // learn of the change by itself.
    journal.reload_trades();

    ASSERT_TRUE(test_support::pump_until([&] { return first_metric(home) == QStringLiteral("1 0 +$65 1"); }))
        << first_metric(home).toStdString();
    // current_trade() is tested before it is used, since the wait may ask before the window has a
    // trade to offer.
    ASSERT_TRUE(
        test_support::pump_until([&] { return journal.current_trade() && journal.current_trade()->is_closed(); }));
    EXPECT_EQ(journal.table()->model()->rowCount(), 1);
    // Waits until the loader has finished with the path, so no background read is still using the
    // journal when the temporary folder and the fake client go away at the end of the test.
    ASSERT_TRUE(test_support::pump_until([&] { return !JournalLoader::instance().busy(path); }));
}

}  // namespace
