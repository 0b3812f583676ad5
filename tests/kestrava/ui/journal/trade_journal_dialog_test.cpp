#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "base/pool_task.h"
#include "kestrava/ui/journal/journal_table_model.h"
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"

#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_pl.h"
#include "shared/widgets/elided_text.h"
#include "support/event_pump.h"
#include "support/held_return.h"
#include "support/fake_quote_client.h"
#include "support/held_global_pool.h"
#include "support/search_gate.h"
#include "support/style_change_count.h"
#include "support/window_loaded.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "market/widgets/company_info_widget.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QRect>
#include <QStringList>
#include <QTextBrowser>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <thread>

using namespace kestrava;

using trade::JournalEntryRecord;
using trade::TradeRecord;

using test_support::loaded;
using test_support::pump_until;

namespace {

// A label's text as it reads: its word joiners are invisible and its no-break spaces blanks.
QString as_read(const QLabel* label)
{
    QString text = label->text();
    text.remove(QChar(0x2060));
    text.replace(QChar(0x00a0), QLatin1Char(' '));
    return text;
}

TradeRecord stock(const char* id, const char* symbol, const char* opened, const char* status = "active")
{
    TradeRecord t;
    t.trade_id = id;
    t.symbol = symbol;
    t.asset_type = "stock";
    t.opened_at = opened;
    t.status = status;
    t.stock_quantity = 100;
    t.stock_entry_price = 10;
    t.live_snapshot = {{"spot_price", 11.0}, {"as_of", "2025-01-02"}};
    return t;
}

TradeRecord option(const char* id, const char* symbol, const char* opened)
{
    TradeRecord t;
    t.trade_id = id;
    t.symbol = symbol;
    t.asset_type = "option";
    t.opened_at = opened;
    t.strategy_template = "Long Call";
    trade::OptionLegRecord leg;
    leg.strike = 100;
    leg.expiration = "2030-01-18";
    leg.entry_price = 3.0;
    leg.contracts = 2;
    t.option_legs = {leg};
    t.live_snapshot = {{"option_marks", {4.5}}};
    return t;
}

// A refresh step that waits until the test opens its gate.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        ++entered;
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

struct Fixture {
    QTemporaryDir dir;
    TradeStore store{dir.filePath("trade_journal.json")};
    UiSettings ui;
    QStringList warnings;
    std::shared_ptr<test_support::FakeQuoteClient> fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope{fake};

    UiPrompts prompts()
    {
        UiPrompts p;
        p.warning = [this](QWidget*, const QString& title, const QString& text) { warnings << title + ": " + text; };
        p.information = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + ": " + text;
        };
        p.question = [](QWidget*, const QString&, const QString&) { return false; };
        p.warning_question = p.question;
        return p;
    }

    JournalDialogHooks hooks(std::function<void(TradeRecord&)> refresh = {})
    {
        JournalDialogHooks h;
        h.refresh_trade = refresh ? std::move(refresh) : [](TradeRecord& t) {
            t.live_snapshot = {{"spot_price", 12.0}, {"as_of", "refreshed"}};
        };
        return h;
    }

    // hooks() whose journal note saves "Checked the marks." at once, as a user's OK would.
    JournalDialogHooks hooks_saving_a_note()
    {
        JournalDialogHooks h = hooks();
        h.journal_note = [](const TradeRecord&, QWidget*, const auto& save) {
            JournalEntryRecord entry;
            entry.kind = "journal_note";
            entry.note = "Checked the marks.";
            save(entry, nullptr);
        };
        return h;
    }

    void save(std::vector<TradeRecord> trades)
    {
        for (TradeRecord& t : trades) {
            store.upsert_trade(t);
        }
    }
};

bool settled(TradeJournalDialog& d)
{
    return pump_until([&] { return !d.live_refresh_running(); }, 8000);
}

}  // namespace

TEST(TradeJournalDialog, TitlesAndSizes)
{
    EXPECT_EQ(TradeJournalDialog::title_for_filter(""), "Trade Journal");
    EXPECT_EQ(TradeJournalDialog::title_for_filter(" OPEN "), "Active Trades");
    EXPECT_EQ(TradeJournalDialog::title_for_filter("Completed"), "Closed Trades");
    EXPECT_EQ(TradeJournalDialog::title_for_filter("watchlist"), "Trade Journal");
    EXPECT_EQ(TradeJournalDialog::minimum_size_for_scale(1.25), QSize(1550, 1025));
    EXPECT_EQ(TradeJournalDialog::first_size_for_scale(1.25), QSize(1850, 1175));
    EXPECT_EQ(TradeJournalDialog::minimum_size_for_scale(0.8), QSize(992, 656));
    EXPECT_EQ(TradeJournalDialog::first_size_for_scale(0.0), QSize(1480, 940));
}

TEST(TradeJournalDialog, FiltersWorkOnTheLoadedListOnly)
{
    Fixture f;
    TradeRecord apple = stock("a1", "AAPL", "2025-01-03T10:00:00Z");
    apple.company_name = "Apple Inc.";
    TradeRecord closed = stock("c1", "MSFT", "2025-01-02T10:00:00Z", "closed");
    closed.stock_exit_price = 12.0;
    TradeRecord watch = stock("w1", "TSLA", "2025-01-01T10:00:00Z", "watchlist");
    watch.live_snapshot = Json::object();
    f.save({apple, closed, watch, option("o1", "SPY", "2024-12-31T10:00:00Z")});

    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(d.table()->model()->rowCount(), 4);
    EXPECT_EQ(d.metric_label(0)->text(), "4");
    EXPECT_EQ(d.metric_label(1)->text(), "2");
    EXPECT_EQ(d.metric_label(2)->text(), "1");
    EXPECT_EQ(d.filter_summary()->text(), "All journal rows");

    // The journal file is gone: filtering still works on what was loaded.
    QFile::remove(f.store.path());
    d.search_edit()->setText("  apple ");
    EXPECT_EQ(d.table()->model()->rowCount(), 1);
    EXPECT_EQ(d.filter_summary()->text(), "search: apple");
    d.search_edit()->setText("aapl long");
    EXPECT_EQ(d.table()->model()->rowCount(), 1);
    d.search_edit()->clear();
    d.type_filter()->set_current_value(QStringLiteral("option"));
    d.status_filter_buttons()->set_current_value(QStringLiteral("closed"));
    d.search_edit()->setText("spy");
    EXPECT_EQ(d.filter_summary()->text(), QStringLiteral("Option \u00b7 Closed \u00b7 search: spy"));
    EXPECT_EQ(d.table()->model()->rowCount(), 0);
    EXPECT_EQ(d.headline()->text(), "No trades match the current filters.");
    EXPECT_EQ(d.metric_label(3)->text(), QStringLiteral("\u2014"));
    EXPECT_FALSE(d.market_view_button()->isEnabled());
    EXPECT_FALSE(d.action_button(0)->isEnabled());
    EXPECT_FALSE(d.refresh_controller()->is_running());
}

// A filter pass that keeps the same rows draws nothing again, but a reload under it shows what
// the store now holds: in the metric strip and in the detail pane of the selected trade.
TEST(TradeJournalDialog, AReloadUnderTheSameFilterShowsTheStoredChanges)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("m1", "MSFT", "2025-01-02T10:00:00Z")});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    d.search_edit()->setText("aap");
    d.search_edit()->setText("aapl");  // the same row
    ASSERT_EQ(d.table()->model()->rowCount(), 1);
    EXPECT_EQ(d.metric_label(1)->text(), "1");
    EXPECT_TRUE(d.headline()->text().endsWith("Active"));

    auto closed = f.store.get_trade("a1");
    closed->status = "closed";
    closed->stock_exit_price = 12.0;
    f.store.upsert_trade(*closed);
    d.reload_trades();
    ASSERT_TRUE(pump_until([&] { return !d.reloading(); }));
    ASSERT_EQ(d.table()->model()->rowCount(), 1);
    EXPECT_EQ(d.metric_label(1)->text(), "0");
    EXPECT_EQ(d.metric_label(2)->text(), "1");
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->status, "closed");
    EXPECT_TRUE(d.headline()->text().endsWith("Closed"));
}

// Under the application's style sheet a widget moved to another parent is styled all over again,
// with everything below it: the window's widgets are made under the parents they keep, and so
// styled once (one given a style sheet of its own is styled again by that and not looked at).
TEST(TradeJournalDialog, WidgetsAreStyledOnceWhileTheWindowIsMade)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    const QString sheet_before = qApp->styleSheet();
    apply_app_style(qApp, UiSettings{});
    test_support::StyleChangeCount count;
    qApp->installEventFilter(&count);
    {
        TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
        qApp->removeEventFilter(&count);
        const int looked_at = count.expect_each_styled_once(d, [](QWidget* w) {
            return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                   qobject_cast<QTableView*>(w) || qobject_cast<QTextBrowser*>(w);
        });
        EXPECT_GT(looked_at, 30);
        EXPECT_TRUE(settled(d));
    }
    qApp->setStyleSheet(sheet_before);
}

TEST(TradeJournalDialog, DetailPaneShowsStoredValuesAsText)
{
    Fixture f;
    TradeRecord t = stock("a1", "<b>X</b>", "2025-01-03T10:00:00Z");
    t.company_name = "<i>Co</i>";
    t.thesis_summary = "<img src=x> & more";
    t.notes = "line1\nline2";
    JournalEntryRecord e;
    e.kind = "option_leg_close";
    e.note = "a < b & c";
    t.journal_entries = {e};
    f.save({t});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.headline()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.headline()->text(), QStringLiteral("<B>X</B> \u2022 Long Stock \u2022 Active"));
    EXPECT_TRUE(d.summary()->text().endsWith("<i>Co</i>"));
    const QString html = TradeJournalDialog::notes_html(*d.current_trade());
    EXPECT_TRUE(html.contains("&lt;img src=x&gt; &amp; more"));
    EXPECT_TRUE(html.contains("line1<br>line2"));
    EXPECT_TRUE(html.contains("Option Leg Close"));
    EXPECT_TRUE(html.contains("a &lt; b &amp; c"));
    EXPECT_TRUE(d.notes_browser()->toPlainText().contains("<img src=x> & more"));
    EXPECT_EQ(as_read(d.progress()), "Stored current spot 12.00  |  P/L +$200.00  |  As of refreshed");
    EXPECT_TRUE(d.action_button(1)->isEnabled());
    EXPECT_FALSE(d.action_button(2)->isEnabled());
}

// A refresh result carries only its live snapshot, onto a trade stored unchanged meanwhile.
TEST(TradeJournalDialog, RefreshKeepsWhatWasSavedWhileItRan)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("b1", "MSFT", "2025-01-02T10:00:00Z"),
            stock("c1", "IBM", "2025-01-01T10:00:00Z")});
    auto gate = std::make_shared<Gate>();
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([gate](TradeRecord& t) {
        gate->wait();
        t.live_snapshot = {{"spot_price", 15.0}, {"as_of", "late"}};
    }));
    ASSERT_TRUE(pump_until([&] { return gate->entered.load() > 0; }));
    ASSERT_TRUE(d.refresh_controller()->is_running());

    // While the run is in flight: a note on AAPL through the journal action, MSFT deleted.
    JournalDialogHooks hooks;
    auto stored = f.store.get_trade("a1");
    JournalEntryRecord note;
    note.note = "kept";
    stored->journal_entries.push_back(note);
    f.store.upsert_trade(*stored);
    std::vector<TradeRecord> rest;
    for (TradeRecord& t : f.store.load_trades()) {
        if (t.trade_id != "b1") {
            rest.push_back(t);
        }
    }
    f.store.save_trades(rest);

    gate->release();
    ASSERT_TRUE(settled(d));
    const auto a = f.store.get_trade("a1");
    ASSERT_TRUE(a.has_value());
    ASSERT_EQ(a->journal_entries.size(), 1u);
    EXPECT_EQ(a->journal_entries[0].note, "kept");
    EXPECT_FALSE(f.store.get_trade("b1").has_value());
    const auto c = f.store.get_trade("c1");
    EXPECT_EQ(c->live_snapshot.at("as_of").get<std::string>(), "late");
    EXPECT_EQ(d.table()->model()->rowCount(), 2);
}

// A long journal's write and its table rows take longer than a keystroke may wait: the refresh
// stores its results and reads the journal again with its rows on pool threads, and the table
// then shows them and says so.
TEST(TradeJournalDialog, RefreshResultsAreStoredAndReloadedOffTheGuiThread)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("b1", "MSFT", "2025-01-02T10:00:00Z")});
    std::mutex guard;
    std::vector<QThread*> users;  // the threads that asked the store for its clock
    TradeStore watched(f.store.path(), [&] {
        const std::lock_guard lock(guard);
        users.push_back(QThread::currentThread());
        return trade::utc_now();
    });
    const QThread* gui = QThread::currentThread();
    TradeJournalDialog d(watched, f.ui, QString(), nullptr, f.prompts(), f.hooks([](TradeRecord& t) {
        t.live_snapshot = {{"spot_price", 15.0}, {"as_of", "late"}};
    }));
    int shown = 0;
    QObject::connect(&d, &TradeJournalDialog::live_refresh_shown, [&] { ++shown; });
    {
        const std::lock_guard lock(guard);
        users.clear();
    }
    ASSERT_TRUE(settled(d));
    {
        const std::lock_guard lock(guard);
        ASSERT_FALSE(users.empty());
        EXPECT_TRUE(std::none_of(users.begin(), users.end(), [&](QThread* t) { return t == gui; }));
    }
    EXPECT_EQ(f.store.get_trade("b1")->live_snapshot.at("spot_price").get<double>(), 15.0);
    EXPECT_EQ(d.table()->model()->index(1, column_index(JournalColumn::Current)).data().toString(), "15.00");
    EXPECT_EQ(d.current_trade()->trade_id, "a1");
    EXPECT_EQ(shown, 1);
}

// While a refresh's write replaces the trades it re-marked, the window holds none of their old
// records: a row of one selected meanwhile says the journal is loading and shows the stored
// record once the write is read back; a row the refresh left alone shows at once.
TEST(TradeJournalDialog, ARowSelectedWhileItsRecordIsStoredShowsTheStoredOne)
{
    Fixture f;
    TradeRecord closed = stock("c1", "IBM", "2025-01-01T10:00:00Z");
    closed.status = "closed";
    closed.stock_exit_price = 12.0;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("b1", "MSFT", "2025-01-02T10:00:00Z"), closed});
    auto gate = std::make_shared<Gate>();
    const QThread* gui = QThread::currentThread();
    struct HeldWrites {
        HeldWrites(std::shared_ptr<Gate> gate, const QThread* gui)
        {
            JournalWriteLock::set_taken_hook([gate, gui](const QString&) {
                if (QThread::currentThread() != gui) {
                    gate->wait();
                }
            });
        }
        ~HeldWrites() { JournalWriteLock::set_taken_hook({}); }
    } held(gate, gui);
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([](TradeRecord& t) {
        t.live_snapshot = {{"spot_price", 15.0}, {"as_of", "late"}};
    }));
    ASSERT_TRUE(pump_until([&] { return gate->entered.load() > 0; }));  // the refresh's write holds

    d.table()->selectRow(1);
    EXPECT_FALSE(d.current_trade().has_value());
    EXPECT_EQ(d.headline()->text(), QStringLiteral("Loading the journal\u2026"));
    d.table()->selectRow(2);
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->trade_id, "c1");
    d.table()->selectRow(1);

    gate->release();
    ASSERT_TRUE(settled(d));
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->trade_id, "b1");
    EXPECT_EQ(d.current_trade()->live_snapshot.at("spot_price").get<double>(), 15.0);
    EXPECT_TRUE(as_read(d.progress()).startsWith("Stored current spot 15.00")) << d.progress()->text().toStdString();
}

// A refresh reads the snapshots of its copies; the store's records keep them as their text, so a
// long journal is not held a second time as parsed values.
TEST(TradeJournalDialog, RefreshLeavesTheStoredSnapshotsAsTheirText)
{
    Fixture f;
    // The second row is not selected: the detail pane reads only the selected trade's snapshots.
    TradeRecord b = stock("b1", "MSFT", "2025-01-02T10:00:00Z");
    b.entry_snapshot = {{"spot_price", 9.0}, {"as_of", "entry"}};
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), b});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([](TradeRecord& t) {
        const double entry = t.entry_snapshot.value("spot_price", 0.0);
        t.live_snapshot = {{"spot_price", entry + t.live_snapshot.at("spot_price").get<double>()}};
    }));
    ASSERT_TRUE(settled(d));
    const auto stored = f.store.load_shared_trades();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->live_snapshot.at("spot_price").get<double>(), 20.0);
    EXPECT_FALSE(stored[1]->entry_snapshot.is_parsed());
}

// Starting the open-time refresh's workers would delay the window's first paint: it starts once
// the table has painted its rows (and at once in a window that is not shown); a refresh of the
// rows asked for before then stands for it.
TEST(TradeJournalDialog, TheOpeningRefreshStartsOnceTheTableHasPainted)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("b1", "MSFT", "2025-01-02T10:00:00Z")});
    // Paints of the table with its rows: the one saying that it loads does not count.
    struct PaintCount : QObject {
        const QAbstractItemModel* rows = nullptr;
        std::atomic<int> paints{0};
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint && rows->rowCount() > 0 ? 1 : 0;
            return false;
        }
    } count;
    std::atomic<int> paints_at_refresh{-1};
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([&](TradeRecord& t) {
        int none = -1;
        paints_at_refresh.compare_exchange_strong(none, count.paints.load());
        t.live_snapshot = {{"spot_price", 15.0}};
    }));
    count.rows = d.table()->model();
    d.table()->viewport()->installEventFilter(&count);
    EXPECT_FALSE(d.refresh_controller()->is_running());
    EXPECT_TRUE(d.live_refresh_running());  // waiting for the paint
    d.show();
    ASSERT_TRUE(settled(d));
    EXPECT_GE(paints_at_refresh.load(), 1);
    EXPECT_EQ(f.store.get_trade("b1")->live_snapshot.at("spot_price").get<double>(), 15.0);
    d.table()->viewport()->removeEventFilter(&count);

    // Not shown: the refresh runs all the same.
    TradeJournalDialog hidden(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([](TradeRecord& t) {
        t.live_snapshot = {{"spot_price", 16.0}};
    }));
    ASSERT_TRUE(settled(hidden));
    EXPECT_EQ(f.store.get_trade("b1")->live_snapshot.at("spot_price").get<double>(), 16.0);

    // Asked for before the open-time one began: one run over the rows.
    std::atomic<int> refreshed{0};
    TradeJournalDialog asked(f.store, f.ui, QString(), nullptr, f.prompts(),
                             f.hooks([&](TradeRecord&) { ++refreshed; }));
    asked.refresh_visible_live_values();
    ASSERT_TRUE(settled(asked));
    test_support::pump_for(50);
    EXPECT_EQ(refreshed.load(), 2);
}

// A journal of two trades whose read waits for an expired leg's settlement price, on whichever
// thread reads it, until the test releases it (at the latest after a few seconds, so that a
// window reading it on the GUI thread fails its test instead of hanging it).
class HeldOpeningRead {
public:
    explicit HeldOpeningRead(Fixture& f)
        : gate_(*f.fake, test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                          {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}))
    {
        TradeRecord expired = option("expired", "AAPL", "2025-01-02T00:00:00Z");
        expired.option_legs[0].expiration = "2025-01-17";
        f.store.save_trades({expired, stock("plain", "MSFT", "2024-01-01T00:00:00Z")});
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; });
            gate_.open();
        });
    }
    ~HeldOpeningRead()
    {
        release();
        watchdog_.join();
    }
    HeldOpeningRead(const HeldOpeningRead&) = delete;
    HeldOpeningRead& operator=(const HeldOpeningRead&) = delete;

    bool reached() { return gate_.wait_until_reached(1, 3000); }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        gate_.open();
    }

private:
    test_support::SearchGate gate_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread watchdog_;
};

// The window shows at once, its frame and that it loads, while the journal is read elsewhere; the
// rows fill in when the read has ended, the controls that need them come on, and the window keeps
// its place and size.
TEST(TradeJournalDialog, OpensAtOnceAndFillsInWhenItsRowsAreIn)
{
    Fixture f;
    HeldOpeningRead read(f);
    QElapsedTimer opening;
    opening.start();
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    EXPECT_LT(opening.elapsed(), 2000);  // the read holds longer: nothing waited for it
    ASSERT_TRUE(read.reached());
    d.show();
    test_support::pump_for(100);
    const QRect frame = d.geometry();
    auto* placeholder = d.findChild<QLabel*>("journalLoadingLabel");
    ASSERT_NE(placeholder, nullptr);
    const auto buttons = [&d] {
        QStringList on;
        for (const char* name : {"journalReloadButton", "journalRefreshCurrentButton"}) {
            on << (d.findChild<QPushButton*>(name)->isEnabled() ? "on" : "off");
        }
        for (int i = 0; i < 4; ++i) {
            on << (d.action_button(i)->isEnabled() ? "on" : "off");
        }
        return on.join(' ');
    };
    EXPECT_TRUE(d.loading());
    EXPECT_EQ(d.table()->model()->rowCount(), 0);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->text(), QStringLiteral("Loading the journal\u2026"));
    EXPECT_EQ(d.headline()->text(), QStringLiteral("Loading the journal\u2026"));
    EXPECT_EQ(buttons(), "off off off off off off");
    EXPECT_TRUE(d.live_refresh_running());

    read.release();
    ASSERT_TRUE(loaded(d));
    EXPECT_EQ(d.table()->model()->rowCount(), 2);
    EXPECT_FALSE(placeholder->isVisible());
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->trade_id, "expired");
    EXPECT_EQ(buttons(), "on on on off on off");  // an option trade whose leg is settled
    test_support::pump_for(50);
    EXPECT_EQ(d.geometry(), frame);
    ASSERT_TRUE(settled(d));
}

// A save while the window's rows are being made (the window's own, a settlement's) is shown once
// they are in: the reload asked for meanwhile reads the journal again.
TEST(TradeJournalDialog, AReloadAskedForWhileTheWindowOpensShowsWhatIsStoredThen)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    test_support::HeldGlobalPool pool;
    ASSERT_TRUE(pool.held());
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    EXPECT_TRUE(d.loading());
    f.save({stock("n1", "NVDA", "2025-01-04T10:00:00Z")});
    d.reload_trades();
    pool.release();
    ASSERT_TRUE(loaded(d));
    ASSERT_TRUE(settled(d));
    QStringList shown;
    for (const TradeRecord& t : d.filtered_trades()) {
        shown << t.trade_id;
    }
    EXPECT_EQ(shown, QStringList({"n1", "a1"}));
}

// A window closed before its rows arrive drops them and starts no refresh.
TEST(TradeJournalDialog, AWindowClosedBeforeItsRowsArriveTakesNothing)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("m1", "MSFT", "2025-01-02T10:00:00Z")});
    std::atomic<int> refreshed{0};
    test_support::HeldGlobalPool pool;
    ASSERT_TRUE(pool.held());
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([&](TradeRecord&) { ++refreshed; }));
    d.close();
    pool.release();
    ASSERT_TRUE(pump_until([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    test_support::pump_for(1100);  // past the open-time refresh's latest start
    EXPECT_TRUE(d.loading());
    EXPECT_EQ(d.table()->model()->rowCount(), 0);
    EXPECT_EQ(refreshed.load(), 0);
}

TEST(TradeJournalDialog, LiveRefreshWaitingOnTheNetworkLeavesTheGlobalPoolToPainting)
{
    // Qt's painting borrows global pool threads and blocks the GUI thread until it gets them:
    // refresh workers that wait on lookups for a whole run must not hold them.
    Fixture f;
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 12; ++i) {
        trades.push_back(stock(qPrintable(QStringLiteral("t%1").arg(i)), "AAPL", "2025-01-03T10:00:00Z"));
    }
    f.save(trades);
    auto gate = std::make_shared<Gate>();
    {
        TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([gate](TradeRecord& t) {
            gate->wait();
            t.live_snapshot = {{"spot_price", 15.0}, {"as_of", "late"}};
        }));
        ASSERT_TRUE(pump_until([&] { return gate->entered.load() > 0; }));
        ASSERT_TRUE(d.refresh_controller()->is_running());
        EXPECT_TRUE(pump_until([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 3000));
        gate->release();
        ASSERT_TRUE(settled(d));
    }
    ASSERT_TRUE(base::network_pool()->waitForDone(10000));
}

TEST(TradeJournalDialog, ARowOfADuplicatedIdShowsTheFirstStoredTrade)
{
    // The store's lookup by id answers the first trade of an id; the table's rows agree with it.
    Fixture f;
    TradeRecord first = stock("dup", "AAPL", "2025-01-03T10:00:00Z");
    TradeRecord second = stock("dup", "MSFT", "2025-01-02T10:00:00Z");
    f.store.save_trades({first, second});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    ASSERT_EQ(d.table()->model()->rowCount(), 2);
    d.select_trade_id("dup");
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->symbol, f.store.get_trade("dup")->symbol);
    EXPECT_EQ(d.table()->currentIndex().row(), 0);
}

TEST(TradeJournalDialog, FailedLookupKeepsStoredValues)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([](TradeRecord& t) {
        refresh_trade_live_snapshot(t);  // the fake service has no price for AAPL
    }));
    ASSERT_TRUE(settled(d));
    EXPECT_TRUE(d.progress()->text().startsWith("Current data unavailable: AAPL: "))
        << d.progress()->text().toStdString();
    EXPECT_EQ(f.store.get_trade("a1")->live_snapshot.at("spot_price").get<double>(), 11.0);
}

TEST(TradeJournalDialog, ActionsRefuseAGoneTradeAndSurviveStoreErrors)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    JournalDialogHooks hooks = f.hooks();
    int opened = 0;
    hooks.stock_transaction = [&](const TradeRecord&, QWidget*, const auto& save) {
        ++opened;
        save(Json{{"action", "sell"}, {"shares", 40.0}, {"price", 12.0}, {"fees", 0.0}, {"note", ""}}, nullptr);
    };
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    ASSERT_TRUE(settled(d));

    // Partial sale then the rest: the journal keeps what each realized.
    d.apply_stock_transaction();
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(f.store.get_trade("a1")->stock_quantity, 60.0);

    // The journal file becomes unreadable: the save is refused, shown, and the window stays.
    {
        QFile file(f.store.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{not json");
    }
    f.warnings.clear();
    d.apply_stock_transaction();
    ASSERT_FALSE(f.warnings.isEmpty());
    EXPECT_TRUE(f.warnings.last().startsWith("Stock Transaction: ")) << f.warnings.last().toStdString();

    // The trade is gone from the store: refused with a warning, nothing added back.
    QFile::remove(f.store.path());
    f.warnings.clear();
    const int before = opened;
    d.apply_stock_transaction();
    EXPECT_EQ(opened, before);
    ASSERT_EQ(f.warnings.size(), 1);
    EXPECT_TRUE(f.store.load_trades().empty());
}

// Return held on the focused "Buy/Sell Stock" opened the stock dialog again and again, each one
// taking the next repeat for its Apply. The window's buttons leave Return alone (whatever it
// reaches); a click still opens the dialog.
TEST(TradeJournalDialog, AHeldReturnOnAnActionButtonOpensNothing)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    JournalDialogHooks hooks = f.hooks();
    int stock_dialogs = 0;
    int other_dialogs = 0;
    hooks.stock_transaction = [&](const TradeRecord&, QWidget*, const auto& save) {
        ++stock_dialogs;
        save(Json{{"action", "buy"}, {"shares", 1.0}, {"price", 12.0}, {"fees", 0.0}, {"note", ""}}, nullptr);
    };
    hooks.journal_note = [&](const TradeRecord&, QWidget*, const auto&) { ++other_dialogs; };
    hooks.new_trade = [&](TradeStore&, const UiSettings&, QWidget*) -> std::optional<QString> {
        ++other_dialogs;
        return std::nullopt;
    };
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    d.show();
    ASSERT_TRUE(settled(d));
    d.table()->selectRow(0);
    QPushButton* buy_sell = d.action_button(1);
    ASSERT_EQ(buy_sell->text(), QStringLiteral("Buy/Sell Stock"));
    ASSERT_TRUE(buy_sell->isEnabled());

    test_support::hold_return(buy_sell, 5, true);
    EXPECT_EQ(stock_dialogs, 0);
    EXPECT_EQ(other_dialogs, 0);
    buy_sell->click();
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(stock_dialogs, 1);
    EXPECT_EQ(f.store.get_trade("a1")->journal_entries.size(), 1u);
}

// After an action the table reselects the changed trade without passing by the first row: that
// row's trade would have disabled the button just pressed, whose focus then moved on to the next
// button and scrolled the page to it.
TEST(TradeJournalDialog, AnActionLeavesItsButtonEnabledAndItsTradeSelected)
{
    Fixture f;
    f.save({option("o1", "QQQ", "2025-01-05T10:00:00Z"), stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    JournalDialogHooks hooks = f.hooks();
    hooks.stock_transaction = [](const TradeRecord&, QWidget*, const auto& save) {
        save(Json{{"action", "sell"}, {"shares", 50.0}, {"price", 12.0}, {"fees", 0.0}, {"note", ""}}, nullptr);
    };
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    d.show();
    ASSERT_TRUE(settled(d));
    d.select_trade_id("a1");
    ASSERT_TRUE(settled(d));
    QPushButton* buy_sell = d.action_button(1);
    ASSERT_TRUE(buy_sell->isEnabled());

    struct EnabledChanges : QObject {
        QStringList shown;  // the trade shown at each change
        TradeJournalDialog* dialog = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::EnabledChange) {
                shown << (dialog->current_trade() ? dialog->current_trade()->trade_id : QStringLiteral("none"));
            }
            return false;
        }
    } changes;
    changes.dialog = &d;
    buy_sell->installEventFilter(&changes);
    buy_sell->click();
    ASSERT_TRUE(settled(d));
    buy_sell->removeEventFilter(&changes);

    EXPECT_TRUE(changes.shown.isEmpty()) << changes.shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(buy_sell->isEnabled());
    ASSERT_TRUE(d.current_trade());
    EXPECT_EQ(d.current_trade()->trade_id, "a1");
    EXPECT_EQ(d.current_trade()->stock_quantity, 50.0);
}

namespace {

// Option trades of four and two legs beside a stock trade: the table has more columns than fit.
void save_wide_journal(Fixture& f)
{
    TradeRecord condor = option("o1", "QQQ", "2025-01-04T10:00:00Z");
    condor.strategy_template = "Iron Condor";
    condor.option_legs = {condor.option_legs[0], condor.option_legs[0], condor.option_legs[0], condor.option_legs[0]};
    condor.live_snapshot = {{"option_marks", {1.0, 2.0, 3.0, 4.0}}};
    TradeRecord spread = option("o2", "AAPL", "2025-01-05T10:00:00Z");
    spread.strategy_template = "Bull Call Spread";
    spread.option_legs = {spread.option_legs[0], spread.option_legs[0]};
    spread.live_snapshot = {{"option_marks", {4.5, 1.5}}};
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), condor, spread});
}

}  // namespace

// On a 1024 x 600 screen at 1.0 and a 1366 x 768 one at 1.4, under the application style, the
// page scrolls up and down only: every card and button lies inside it, the table and the detail
// pane stand side by side, and the table is the one part that scrolls sideways.
TEST(TradeJournalDialog, ASmallScreenNeverScrollsThePageSideways)
{
    struct Case {
        double scale;
        QSize area;
    };
    for (const Case& c :
         {Case{1.0, {1024, 564}}, Case{1.0, {1024, 600}}, Case{1.4, {1366, 728}}, Case{1.4, {1366, 768}}}) {
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.area.width());
        Fixture f;
        f.ui.scale = c.scale;
        apply_app_style(qApp, f.ui);
        save_wide_journal(f);
        TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
        ASSERT_TRUE(settled(d));
        d.setMinimumSize(0, 0);  // as the screen guard lowers it
        d.resize(c.area);
        d.show();
        QApplication::processEvents();
        auto* scroll = d.findChild<QScrollArea*>(QStringLiteral("journalScroll"));
        ASSERT_NE(scroll, nullptr);
        QWidget* viewport = scroll->viewport();
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(scroll->widget()->width(), viewport->width());
        for (QPushButton* button : d.findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(&d) || !scroll->widget()->isAncestorOf(button)) {
                continue;
            }
            const int right = button->mapTo(viewport, QPoint(button->width(), 0)).x();
            EXPECT_LE(right, viewport->width()) << button->text().toStdString();
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
        }
        const QLabel* known_pl = d.metric_label(3);
        EXPECT_LE(known_pl->mapTo(viewport, QPoint(known_pl->width(), 0)).x(), viewport->width());
        QTableView* table = d.table();
        QWidget* detail = d.market_view_button()->parentWidget();
        const QPoint table_right = table->mapTo(scroll->widget(), QPoint(table->width(), 0));
        const QPoint detail_left = detail->mapTo(scroll->widget(), QPoint(0, 0));
        EXPECT_LE(table_right.x(), detail_left.x());
        EXPECT_GE(detail->width(), detail->layout()->minimumSize().width());
        // The table's own scroll bar reaches its last column; nothing else scrolls sideways.
        EXPECT_GT(table->horizontalScrollBar()->maximum(), 0);
        for (QAbstractScrollArea* area : d.findChildren<QAbstractScrollArea*>()) {
            if (area != table && area != scroll && area->isVisibleTo(&d)) {
                EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
            }
        }
    }
    apply_app_style(qApp, UiSettings{});
}

// A table scrolled to its P/L column stays there through an action, which saves and reloads the
// trade, and through a filter that keeps the rows.
TEST(TradeJournalDialog, TheTableKeepsItsSidewaysPositionThroughActions)
{
    Fixture f;
    apply_app_style(qApp, f.ui);
    save_wide_journal(f);
    const JournalDialogHooks hooks = f.hooks_saving_a_note();
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    ASSERT_TRUE(settled(d));
    d.setMinimumSize(0, 0);
    d.resize(1024, 564);
    d.show();
    QApplication::processEvents();
    QScrollBar* sideways = d.table()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();

    d.add_journal_entry();
    ASSERT_TRUE(settled(d));
    QApplication::processEvents();
    ASSERT_EQ(f.store.get_trade(d.current_trade()->trade_id)->journal_entries.size(), 1);
    EXPECT_EQ(sideways->value(), scrolled);

    d.search_edit()->setText(QStringLiteral("a"));
    QApplication::processEvents();
    EXPECT_EQ(sideways->value(), scrolled);
    apply_app_style(qApp, UiSettings{});
}

// An action's save reloads the journal beside the GUI thread: the rows shown stay until the new
// ones come, with no "Loading the journal…" between, and the trade acted on stays selected where
// it was, the table and the page scrolled as they were.
TEST(TradeJournalDialog, AnActionsReloadKeepsTheTradeAndThePlaceShown)
{
    Fixture f;
    apply_app_style(qApp, f.ui);
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 80; ++i) {
        trades.push_back(
            stock(qPrintable(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'))), "AAPL",
                  qPrintable(QStringLiteral("2025-01-03T10:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0')))));
    }
    f.save(trades);
    const JournalDialogHooks hooks = f.hooks_saving_a_note();
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    d.setMinimumSize(0, 0);
    d.resize(1024, 564);
    d.show();
    ASSERT_TRUE(settled(d));
    QApplication::processEvents();
    auto* loading = d.findChild<QLabel*>(QStringLiteral("journalLoadingLabel"));
    ASSERT_NE(loading, nullptr);
    ASSERT_FALSE(loading->isVisible());

    // A trade in the middle of the table, the table and the page scrolled down to it.
    QTableView* table = d.table();
    QScrollBar* table_down = table->verticalScrollBar();
    ASSERT_GT(table_down->maximum(), 0);
    table_down->setValue(table_down->maximum() / 2);
    const int row = table->rowAt(table->viewport()->height() / 2);
    ASSERT_GT(row, 0);
    table->selectRow(row);
    ASSERT_TRUE(d.current_trade().has_value());
    const QString acted_on = d.current_trade()->trade_id;
    auto* page = d.findChild<QScrollArea*>(QStringLiteral("journalScroll"));
    ASSERT_NE(page, nullptr);
    QScrollBar* page_down = page->verticalScrollBar();
    ASSERT_GT(page_down->maximum(), 100);
    // Near the page's end rather than at it: the detail pane's fit may shorten the page by a few
    // pixels for a moment while a pane gains a scroll bar, which would move a page at its very end.
    page_down->setValue(page_down->maximum() - 48);
    QApplication::processEvents();
    const int table_at = table_down->value();
    const int page_at = page_down->value();

    struct ShowCount : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            shows += event->type() == QEvent::Show ? 1 : 0;
            return false;
        }
    } shown;
    loading->installEventFilter(&shown);
    d.add_journal_entry();
    EXPECT_TRUE(d.reloading());  // the rows come from a pool thread
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->trade_id, acted_on);
    ASSERT_TRUE(pump_until([&] { return !d.reloading(); }));
    ASSERT_TRUE(settled(d));
    QApplication::processEvents();
    loading->removeEventFilter(&shown);

    EXPECT_EQ(shown.shows, 0);
    EXPECT_NE(d.headline()->text(), QStringLiteral("Loading the journal\u2026"));
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(d.current_trade()->trade_id, acted_on);
    EXPECT_EQ(d.current_trade()->journal_entries.size(), 1u);
    EXPECT_EQ(table->currentIndex().row(), row);
    EXPECT_EQ(table_down->value(), table_at);
    EXPECT_EQ(page_down->value(), page_at);
    apply_app_style(qApp, UiSettings{});
}

// A filter that leaves no row leaves no company in the header; the next row shown brings its own.
TEST(TradeJournalDialog, AnEmptyFilterClearsTheCompanyHeader)
{
    Fixture f;
    TradeRecord t = stock("a1", "AAPL", "2025-01-03T10:00:00Z");
    t.company_name = "Apple Inc.";
    f.save({t});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    auto* company = d.findChild<market::CompanyInfoWidget*>();
    ASSERT_NE(company, nullptr);
    ASSERT_EQ(company->symbol(), std::optional<QString>(QStringLiteral("AAPL")));

    d.search_edit()->setText(QStringLiteral("no such trade"));
    ASSERT_EQ(d.table()->model()->rowCount(), 0);
    EXPECT_FALSE(company->symbol().has_value());
    EXPECT_TRUE(company->company_name_label()->text().isEmpty());

    d.search_edit()->clear();
    ASSERT_EQ(d.table()->model()->rowCount(), 1);
    EXPECT_EQ(company->symbol(), std::optional<QString>(QStringLiteral("AAPL")));
}

TEST(TradeJournalDialog, MarketViewCloseButtonCarriesNoDarkIcon)
{
    Fixture f;
    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    TradeJournalMarketViewDialog view(stock("a1", "AAPL", "2025-01-03T10:00:00Z"), f.ui);
    qApp->setStyleSheet(sheet_before);
    auto* box = view.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->button(QDialogButtonBox::Close)->icon().isNull());
}

// The filter keeps the model's columns: headers stay when no row matches, and each column but the
// stretched strategy is at least as wide as its header and its texts (up to the cap).
TEST(TradeJournalDialog, ColumnsKeepTheirHeadersAndFitTheirTexts)
{
    Fixture f;
    TradeRecord t = stock("a1", "BRK.B", "2025-01-03T10:00:00Z");
    t.stock_quantity = 123456;
    f.save({t, option("o1", "SPY", "2024-12-31T10:00:00Z")});
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(settled(d));
    d.show();
    QApplication::processEvents();
    const QStringList headers = {"Opened",     "Symbol", "Type",  "Size",    "Strategy",
                                 "Expiration", "Status", "Entry", "Current", "P/L"};
    QAbstractItemModel* model = d.table()->model();
    ASSERT_EQ(model->columnCount(), headers.size());
    const QFontMetrics metrics = d.table()->fontMetrics();
    const int cap = shared::content_column_cap(d.table());
    for (int c = 0; c < headers.size(); ++c) {
        if (headers[c] == "Strategy") {
            continue;
        }
        const int width = d.table()->horizontalHeader()->sectionSize(c);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            EXPECT_GE(width, std::min(metrics.horizontalAdvance(text), cap)) << text.toStdString();
        }
    }
    d.search_edit()->setText("nothing like it");
    EXPECT_EQ(model->rowCount(), 0);
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    }
    d.search_edit()->setText("brk");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 1).data().toString(), "BRK.B");
    EXPECT_EQ(d.current_trade()->trade_id, "a1");
}

TEST(TradeJournalDialog, ALargeJournalOpensWithEveryRowInStoreOrder)
{
    // Enough trades for the rows to be built in slices on other threads while the window is made:
    // the first rows shown are each trade's own, in the store's order, cells and all.
    Fixture f;
    std::vector<TradeRecord> trades;
    const char* symbols[] = {"AAPL", "MSFT", "NVDA", "TSLA", "AMD"};
    for (int i = 0; i < 2500; ++i) {
        const QByteArray id = QByteArray("t") + QByteArray::number(i);
        const QByteArray opened = QByteArray("2025-01-01T10:") + QByteArray::number(10 + i % 50) + ":00Z";
        TradeRecord t = i % 3 == 0 ? option(id.constData(), symbols[i % 5], opened.constData())
                                   : stock(id.constData(), symbols[i % 5], opened.constData(), "closed");
        t.stock_entry_price = 10 + i % 7;
        trades.push_back(std::move(t));
    }
    f.store.save_trades(trades);
    const std::vector<TradeRecord> stored = f.store.load_trades();
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks());
    ASSERT_TRUE(loaded(d));
    const QAbstractItemModel* model = d.table()->model();
    ASSERT_EQ(model->rowCount(), static_cast<int>(stored.size()));
    for (int r = 0; r < model->rowCount(); ++r) {
        const JournalRow expected = journal_row_for_trade(stored.at(static_cast<size_t>(r)));
        ASSERT_EQ(model->index(r, 0).data(Qt::UserRole).toString(), expected.trade_id) << r;
        for (int c = 0; c < JOURNAL_COLUMN_COUNT; ++c) {
            ASSERT_EQ(model->index(r, c).data().toString(), expected.cell(static_cast<JournalColumn>(c)))
                << r << "," << c;
        }
    }
    EXPECT_TRUE(d.read_problem().isEmpty());
    ASSERT_TRUE(settled(d));
}

// The window shows the records the store keeps, without copying them: every cell and every
// selected trade is what a copy of the same journal gives, including a trade the read settled
// and an option whose mark is estimated.
TEST(TradeJournalDialog, TheStoresOwnRecordsShowAsTheirCopiesWould)
{
    Fixture f;
    f.fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 24),
                                                                 {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}));
    TradeRecord keyed = option("k1", "SPY", "2025-01-04T10:00:00Z");
    keyed.live_snapshot = {
        {"option_marks", {1.0}},
        {"option_leg_marks", {{{"key", trade::option_leg_key(keyed.option_legs[0]).toStdString()}, {"mark", 5.25}}}}};
    TradeRecord estimated = option("e1", "QQQ", "2025-01-05T10:00:00Z");
    estimated.live_snapshot = {{"spot_price", 104.0}};
    estimated.entry_snapshot = {{"spot_price", 100.0}, {"ret_stdev_20d_pct", 1.5}};
    TradeRecord expiring = option("x1", "AAPL", "2025-01-06T10:00:00Z");
    expiring.option_legs[0].expiration = "2025-01-17";  // long past: the read settles it
    expiring.option_legs[0].strike = 150;
    TradeRecord sold = stock("c1", "MSFT", "2025-01-02T10:00:00Z", "closed");
    sold.stock_exit_price = 12.5;
    f.store.save_trades({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), keyed, estimated, expiring, sold});

    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(),
                         f.hooks([](TradeRecord&) { throw std::runtime_error("offline"); }));
    ASSERT_TRUE(settled(d));
    const std::vector<TradeRecord> copies = f.store.load_trades();
    QAbstractItemModel* model = d.table()->model();
    ASSERT_EQ(model->rowCount(), static_cast<int>(copies.size()));
    bool saw_settled = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        const TradeRecord& copy = copies.at(static_cast<size_t>(r));
        const JournalRow expected = journal_row_for_trade(copy);
        ASSERT_EQ(model->index(r, 0).data(Qt::UserRole).toString(), expected.trade_id) << r;
        for (int c = 0; c < JOURNAL_COLUMN_COUNT; ++c) {
            EXPECT_EQ(model->index(r, c).data().toString(), expected.cell(static_cast<JournalColumn>(c)))
                << copy.trade_id.toStdString() << " column " << c;
        }
        d.select_trade_id(copy.trade_id);
        ASSERT_TRUE(d.current_trade().has_value());
        EXPECT_EQ(*d.current_trade(), copy) << copy.trade_id.toStdString();
        saw_settled = saw_settled || (copy.trade_id == "x1" && copy.status == QLatin1String(trade::CLOSED_STATUS));
    }
    EXPECT_TRUE(saw_settled);
    EXPECT_EQ(d.filtered_trades(), copies);
}

// An entry action works on a copy: the store's kept records, which the window shows, change only
// through the save, and the window then shows the saved trade.
TEST(TradeJournalDialog, AnEditIsSavedWithoutChangingTheStoresRecordsBeforehand)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z")});
    JournalDialogHooks hooks = f.hooks([](TradeRecord&) { throw std::runtime_error("offline"); });
    std::optional<size_t> kept_entries_while_editing;
    hooks.journal_note = [&](const TradeRecord& trade, QWidget*, const auto& save) {
        // The dialog is open on the trade; nothing is saved yet.
        kept_entries_while_editing = f.store.load_shared_trades().at(0)->journal_entries.size();
        EXPECT_TRUE(trade.journal_entries.empty());
        JournalEntryRecord entry;
        entry.kind = "journal_note";
        entry.note = "scaled in";
        save(entry, nullptr);
    };
    TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), hooks);
    ASSERT_TRUE(settled(d));
    const std::shared_ptr<const TradeRecord> lent = f.store.load_shared_trades().at(0);

    d.add_journal_entry();
    ASSERT_TRUE(settled(d));
    ASSERT_EQ(kept_entries_while_editing, std::optional<size_t>(0));
    EXPECT_TRUE(lent->journal_entries.empty());  // lent before the save: as it was
    const auto saved = f.store.get_trade("a1");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->journal_entries.size(), 1u);
    EXPECT_EQ(saved->journal_entries[0].note, "scaled in");
    ASSERT_TRUE(d.current_trade().has_value());
    EXPECT_EQ(*d.current_trade(), *saved);
    EXPECT_TRUE(f.warnings.isEmpty()) << f.warnings.join("\n").toStdString();
}

// The first refresh re-marks copies made on its workers; closing the window while it runs ends
// it without storing anything, and what the store keeps was never touched by it.
TEST(TradeJournalDialog, ClosingDuringTheFirstRefreshStoresNothing)
{
    Fixture f;
    f.save({stock("a1", "AAPL", "2025-01-03T10:00:00Z"), stock("b1", "MSFT", "2025-01-02T10:00:00Z")});
    const QByteArray before = [&] {
        QFile file(f.store.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto gate = std::make_shared<Gate>();
    {
        TradeJournalDialog d(f.store, f.ui, QString(), nullptr, f.prompts(), f.hooks([gate](TradeRecord& t) {
            t.live_snapshot = {{"spot_price", 99.0}, {"as_of", "late"}};
            gate->wait();
        }));
        d.show();
        ASSERT_TRUE(pump_until([&] { return gate->entered.load() > 0; }));
        ASSERT_TRUE(d.refresh_controller()->is_running());
        // A worker has changed its copy: neither the kept records nor the rows see it.
        for (const auto& kept : f.store.load_shared_trades()) {
            EXPECT_EQ(kept->live_snapshot.at("spot_price").get<double>(), 11.0);
        }
        EXPECT_EQ(d.table()->model()->index(0, column_index(JournalColumn::Current)).data().toString(), "11.00");
        d.close();
        EXPECT_FALSE(d.refresh_controller()->is_running());
        gate->release();
        test_support::pump_for(200);
    }
    ASSERT_TRUE(base::network_pool()->waitForDone(10000));
    test_support::pump_for(50);
    QFile file(f.store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
