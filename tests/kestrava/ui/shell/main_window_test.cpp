/*
 * Tests the main window and the about box against the test program's own journal, settings and
 * data folder. Message boxes and link opening are replaced: Answers logs questions and notices and
 * gives the scripted reply, and opener lambdas record addresses. Modal dialogs are answered by a
 * zero-delay timer queued before the call that opens them. Whether the home screen was rebuilt is
 * read by comparing pointers, with QPointer showing when the old screen is really deleted.
 * Journal, saved settings, style sheet and opener are shared by the whole process, so what one
 * test leaves behind reaches the next.
 */
#include "kestrava/ui/shell/main_window.h"

#include "base/json_io.h"
#include "shared/widgets/external_links.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"
#include "shared/app_style.h"
#include "shared/window_geometry.h"
#include "kestrava/ui/settings/appearance_settings_ui.h"
#include "kestrava/ui/tools/tools_dialog.h"
#include "market/widgets/market_conditions_gauge.h"
#include "net/request_scope.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/outside_lock.h"
#include "support/scoped_env.h"
#include "support/scoped_site_address.h"
#include "support/temp_tree.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using kestrava::MainWindow;

namespace {

struct Box {
    QString title;
    QString text;
};

// Stands in for the user. The lambdas from make() capture this, so the object has to stay in place
// while a window may still call them; yes is read at each call, so a test can change the answer
// midway.
struct Answers {
    bool yes = false;
    std::vector<Box> questions;
    std::vector<Box> notices;

    shared::UiPrompts make()
    {
        shared::UiPrompts p;
        // An empty path is what a Qt file dialog returns when cancelled, so no file is picked in
        // these tests.
        p.open_file = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
        p.save_file = p.open_file;
        p.question = [this](QWidget*, const QString& title, const QString& text) {
            questions.push_back({title, text});
            return yes;
        };
        p.warning_question = p.question;
        p.information = [this](QWidget*, const QString& title, const QString& text) {
            notices.push_back({title, text});
        };
        p.warning = p.information;
        return p;
    }
};

// An entry's text as the menu draws it: "&&" shows one ampersand, a single "&" only marks the
// mnemonic letter after it.
QString shown_text(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an ampersand is copied without being looked at: "Reports && Stats"
        // gives "Reports & Stats" and "&File" gives "File". An ampersand at the very end is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Menu entries as shown ("-" for a separator); hidden entries are left out.
QStringList menu_texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible()) {
            continue;
        }
        out << (a->isSeparator() ? QStringLiteral("-") : shown_text(a->text()));
    }
    return out;
}

// Compares the text as shown, so callers write a single ampersand. Looks one level deep and
// returns the first match, or null when there is none. Hidden entries are found too.
QAction* find_action(const MainWindow& win, const QString& text)
{
    for (QAction* top : win.menuBar()->actions()) {
        for (QAction* a : top->menu()->actions()) {
            if (shown_text(a->text()) == text) {
                return a;
            }
        }
    }
    return nullptr;
}

// The metric values once the screen shows the journal's figures.
QStringList metric_values(const kestrava::HomeScreen* screen)
{
    QElapsedTimer clock;
    clock.start();
    // The figures arrive through the event loop, so it is run in slices of up to 20 ms. After 10
    // seconds the loop gives up and the labels are returned as they are, which leaves the verdict
    // to the caller's comparison.
    while (!screen->metrics_ready() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QStringList out;
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("metricValueLabel")) {
            out << label->text();
        }
    }
    return out;
}

void flush_deferred_deletes()
{
    // Objects given to deleteLater() are freed only when control returns to the event loop, and a
    // test body runs outside one; the null receiver covers the objects of the whole thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const kestrava::UiSettings DEFAULTS{};

TEST(MainWindow, TitleSizesAndMenus)
{
    // Has to be in force before the window is built, as the web entries of the Help menu are shown
    // only with a site address.
    ScopedSiteAddress site(TEST_SITE);
    MainWindow win(kestrava::UiSettings{QStringLiteral("light_day"), 1.4});
    EXPECT_EQ(win.windowTitle(), "Kestrava - Journal. Review. Improve.");
    // 1280 x 860 grown by the UI size, and at least 1180 x 820, both held inside the screen.
    const QRect area = win.screen()->availableGeometry();
    // With a scale of 1.4 the wanted size is 1792 x 1204, while the minimum of 1180 x 820 is
    // passed unscaled. The real screen area goes in too, so the expectation holds on small
    // screens.
    const shared::WindowSize size = shared::bounded_window_size(
        {shared::scaled_px(1280, 1.4), shared::scaled_px(860, 1.4), 1180, 820, area.width(), area.height()});
    EXPECT_EQ(win.size(), QSize(size.width, size.height));
    EXPECT_EQ(win.minimumSize(), QSize(size.min_width, size.min_height));
    EXPECT_FALSE(win.is_closing());

    const QList<QAction*> menus = win.menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);
    const QString e = QString(QChar(0x2026));
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menu_texts(menus[0]->menu()),
              QStringList({"New Trade" + e, "What IF?" + e, "-", "Trade Journal" + e, "Exit"}));
    EXPECT_EQ(menus[1]->text(), "&Positions");
    EXPECT_EQ(menu_texts(menus[1]->menu()), QStringList({"Active Trades" + e, "Closed Trades" + e}));
    EXPECT_EQ(menus[2]->text(), "&Reports");
    EXPECT_EQ(menu_texts(menus[2]->menu()), QStringList({"Reports & Stats" + e, "Imports & Tools" + e}));
    EXPECT_EQ(menus[3]->text(), "&Settings");
    EXPECT_EQ(menu_texts(menus[3]->menu()), QStringList({"Appearance" + e, "-", "Reset App Data" + e}));
    EXPECT_EQ(menus[4]->text(), "&Help");
    EXPECT_EQ(menu_texts(menus[4]->menu()), QStringList({"Check for Updates" + e, "-", "Explore Vantrelisk" + e,
                                                         "Vantrelisk Website" + e, "-", "About" + e}));

    for (const QString& text : {"New Trade" + e, "What IF?" + e, "Trade Journal" + e, "Active Trades" + e,
                                "Closed Trades" + e, "Reports & Stats" + e, "Imports & Tools" + e, "Appearance" + e,
                                "Reset App Data" + e, "Check for Updates" + e, "About" + e, QStringLiteral("Exit")}) {
        EXPECT_TRUE(find_action(win, text)->isEnabled()) << text.toStdString();
    }
    ASSERT_NE(win.home_screen(), nullptr);
    auto* scroll = qobject_cast<QScrollArea*>(win.centralWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), win.home_screen());
    for (QPushButton* b : win.home_screen()->action_buttons(kestrava::HomeAction::NewTrade)) {
        EXPECT_TRUE(b->isEnabled());
    }
    for (QPushButton* b : win.home_screen()->action_buttons(kestrava::HomeAction::Journal)) {
        EXPECT_TRUE(b->isEnabled());
    }
    EXPECT_TRUE(win.home_screen()->action_buttons(kestrava::HomeAction::Imports).value(0)->isEnabled());
    for (QPushButton* b : win.home_screen()->action_buttons(kestrava::HomeAction::DualPath)) {
        EXPECT_TRUE(b->isEnabled());
    }
}

TEST(MainWindow, SaysAtStartWhenTheDataFolderCannotBeWritten)
{
    {
        MainWindow fine(DEFAULTS);
        EXPECT_EQ(fine.findChild<QLabel*>(QStringLiteral("dataFolderWarning")), nullptr);
    }
    QTemporaryDir tmp;
    // A regular file cannot have children, so creating blocked/data fails whatever rights the user
    // running the tests has.
    write_text_file(tmp.filePath("blocked"), "a file where the data folder's parent should be");
    ScopedEnv env;
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("blocked/data"));
    MainWindow win(DEFAULTS);
    const auto* warning = win.findChild<QLabel*>(QStringLiteral("dataFolderWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith("Nothing can be saved: the data folder")) << warning->text().toStdString();
    // Plain text shows the folder's path as it is, even if it holds characters that rich text
    // would read as markup.
    EXPECT_EQ(warning->textFormat(), Qt::PlainText);
}

TEST(MainWindow, ToolsDialogRebuildsHomeOnlyWhenTheJournalChanged)
{
    MainWindow win(DEFAULTS);
    Answers answers;
    answers.yes = true;
    win.set_prompts(answers.make());

    // Closed without any action: the same home screen stays.
    QPointer<kestrava::HomeScreen> first = win.home_screen();
    // Queued first because on_open_imports() does not return until the dialog closes.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<kestrava::ToolsDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    win.on_open_imports();
    EXPECT_EQ(win.home_screen(), first.data());

    // A cleanup that rewrote the journal: a new home screen, the old one deleted only later.
    trade::TradeRecord t;
    t.symbol = QStringLiteral("AAPL");
    t.live_snapshot = {{"company_name", "Apple Inc."}};
    win.store()->save_trades({t});
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<kestrava::ToolsDialog*>(QApplication::activeModalWidget())) {
            dialog->cleanup_records();
            dialog->reject();
        }
    });
    win.on_open_imports();
    ASSERT_FALSE(answers.notices.empty());
    EXPECT_EQ(answers.notices.back().title, "Cleanup Complete");
    // The old screen still exists at this point, so the new one cannot have been given the same
    // address and the comparison is sound.
    EXPECT_NE(win.home_screen(), first.data());
    EXPECT_FALSE(first.isNull());  // still alive until the event loop runs again
    flush_deferred_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(metric_values(win.home_screen()).value(0), "1");
    win.store()->save_trades({});
}

TEST(MainWindow, ResetFlowLeavesOnlyFreshFilesAndShowsSummary)
{
    const QString data = kestrava::app_paths().data_dir();
    MainWindow win(DEFAULTS);
    Answers answers;
    win.set_prompts(answers.make());

    trade::TradeRecord t;
    t.symbol = QStringLiteral("MSFT");
    win.store()->save_trades({t});
    // One file for each kind of data the reset has to clear: an export, a backup, scenarios and
    // saved settings, next to the journal above.
    write_text_file(data + "/exports/kestrava_trades.csv", "a,b");
    write_text_file(data + "/backups/trade_journal_backup_20240101_000000.json", "{}");
    write_text_file(data + "/dual_path_trax.json", "{}");
    write_text_file(data + "/ui_settings.json", "{\"ui\": {\"theme\": \"light_day\", \"scale\": 1.25}}");
    // Raw bytes, so even a rewrite with the same trades but other formatting would show.
    const QByteArray journal_before = read_text_file(win.store()->path());

    // No (or a dismissed box): nothing happens.
    win.on_reset_app_data();
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0].title, "Reset Kestrava");
    EXPECT_EQ(answers.questions[0].text,
              "Reset will delete Kestrava journal data, What IF? scenarios, backups, exports, logs, and saved "
              "settings.\n\nThis cannot be undone. Export a backup first if you want to keep anything.\n\nContinue?");
    EXPECT_TRUE(answers.notices.empty());
    EXPECT_EQ(read_text_file(win.store()->path()), journal_before);

    // The prompts already in the window see the new answer, because they read it through the
    // captured pointer.
    answers.yes = true;
    QPointer<kestrava::HomeScreen> old_home = win.home_screen();
    win.on_reset_app_data();
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].title, "Reset Complete");
    const QStringList lines = answers.notices[0].text.split('\n');
    ASSERT_EQ(lines.size(), 3) << answers.notices[0].text.toStdString();
    EXPECT_EQ(lines[0], "Kestrava reset complete.");
    EXPECT_TRUE(lines[1].startsWith("Removed: ") && lines[1].endsWith(" item(s)"));
    // The number depends on whatever else lies in the folder, so only zero is ruled out.
    EXPECT_NE(lines[1], "Removed: 0 item(s)");
    EXPECT_EQ(lines[2], "Created: 3 item(s)");

    // Hidden is needed to list the file whose name starts with a dot on systems where that hides
    // it.
    QStringList left = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("logs");  // the log files are reopened at once
    left.sort();
    // The recreated files, each with the lock file its first write took.
    EXPECT_EQ(left, QStringList({".legacy_migration_disabled", "dual_path_trax.json", "dual_path_trax.json.lock",
                                 "trade_journal.json", "trade_journal.json.lock", "ui_settings.json"}));
    EXPECT_TRUE(win.dual_path_store()->load_scenarios().empty());
    EXPECT_TRUE(win.store()->load_trades().empty());
    EXPECT_EQ(win.settings(), kestrava::UiSettings{});
    EXPECT_NE(win.home_screen(), old_home.data());
    // With no trades the third figure is a dash, not a zero.
    EXPECT_EQ(metric_values(win.home_screen()), QStringList({"0", "0", "-", "0"}));
    flush_deferred_deletes();
    // The style sheet belongs to the application, not the window, so it would otherwise carry over
    // into later tests.
    qApp->setStyleSheet(QString());
}

// A reset while another copy of the program keeps saving the journal: the journal stays, and the
// box after the reset says why below its counts.
TEST(MainWindow, AResetShowsWhyTheJournalStayed)
{
    const QString data = kestrava::app_paths().data_dir();
    MainWindow win(DEFAULTS);
    Answers answers;
    answers.yes = true;
    win.set_prompts(answers.make());
    trade::TradeRecord t;
    t.symbol = QStringLiteral("MSFT");
    win.store()->save_trades({t});
    const QByteArray journal_before = read_text_file(win.store()->path());

    {
        // Both objects end with this block, which frees the journal's lock for the second reset.
        // The check on locked() matters: without a held lock the reset would succeed and the
        // warning could not be tested.
        const test_support::ShortLockWait short_wait;
        const test_support::OutsideLock held(win.store()->path());
        ASSERT_TRUE(held.locked());
        win.on_reset_app_data();
    }
    ASSERT_EQ(answers.notices.size(), 1u);
    const QString text = answers.notices[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Kestrava reset complete.\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nWarnings: 1\n\nFailed to remove ") + win.store()->path() +
                              QStringLiteral(": It is being saved by another copy of Kestrava.")))
        << text.toStdString();
    EXPECT_EQ(read_text_file(win.store()->path()), journal_before);

    // Once the other copy lets go, the reset goes through.
    win.on_reset_app_data();
    ASSERT_EQ(answers.notices.size(), 2u);
    EXPECT_FALSE(answers.notices[1].text.contains(QStringLiteral("Warnings"))) << answers.notices[1].text.toStdString();
    EXPECT_TRUE(win.store()->load_trades().empty());
    flush_deferred_deletes();
}

// Runs the appearance dialog that the window opens: sets the scale, then OK or Cancel.
void answer_appearance_dialog(double scale, QDialogButtonBox::StandardButton button)
{
    // Captured by value, since this function returns before the timer fires. Call it before
    // opening the dialog; the ASSERT inside leaves only the lambda, so the caller carries on after
    // a failure.
    QTimer::singleShot(0, [scale, button] {
        auto* dialog = qobject_cast<kestrava::AppearanceSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("scaleSpin"))->setValue(scale);
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    });
}

TEST(MainWindow, AppearanceChangeRebuildsHomeAtNewScaleOnlyWhenAccepted)
{
    MainWindow win(DEFAULTS);
    QPointer<kestrava::HomeScreen> first = win.home_screen();

    // The scale is changed before Cancel is pressed, so this shows that an edited value is thrown
    // away, not just that an untouched dialog changes nothing.
    answer_appearance_dialog(1.25, QDialogButtonBox::Cancel);
    win.on_open_appearance_settings();
    EXPECT_EQ(win.home_screen(), first.data());
    EXPECT_EQ(win.settings(), DEFAULTS);

    answer_appearance_dialog(1.25, QDialogButtonBox::Ok);
    win.on_open_appearance_settings();
    EXPECT_DOUBLE_EQ(win.settings().scale, 1.25);
    // Read back from storage, as win.settings() alone would not show that the choice survives a
    // restart.
    EXPECT_DOUBLE_EQ(kestrava::load_ui_settings().scale, 1.25);
    ASSERT_NE(win.home_screen(), first.data());
    EXPECT_EQ(win.home_screen()->layout()->contentsMargins(), QMargins(20, 20, 20, 20));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    flush_deferred_deletes();
    EXPECT_TRUE(first.isNull());
    // Stored settings and style sheet would reach the tests that follow, so both go back to their
    // defaults.
    kestrava::save_ui_settings(DEFAULTS);
    qApp->setStyleSheet(QString());
}

TEST(MainWindow, SiblingLinksWarnWhenTheBrowserCannotOpen)
{
    ScopedSiteAddress site(TEST_SITE);
    MainWindow win(DEFAULTS);
    std::vector<Box> warnings;
    win.set_link_warner([&](QWidget*, const QString& title, const QString& text) {
        warnings.push_back({title, text});
    });
    std::vector<QUrl> opened;
    auto previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        // Reports a browser that failed to start, which is what makes the window call its link
        // warner.
        return false;
    });
    win.on_open_vantrelisk_features();
    win.on_open_vantrelisk_site();
    // Restored before the ASSERT that may leave the test early, because the lambda refers to local
    // variables that end with the test.
    shared::set_external_url_opener(previous);
    EXPECT_EQ(opened, std::vector<QUrl>({QUrl(TEST_SITE + "/features.html"), QUrl(TEST_SITE)}));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].title, "Open Link");
    EXPECT_EQ(warnings[0].text, "Could not open the Vantrelisk page:\n" + TEST_SITE + "/features.html");
    EXPECT_EQ(warnings[1].text, "Could not open the Vantrelisk website:\n" + TEST_SITE);
}

TEST(MainWindow, WithoutASiteAddressTheSiblingEntriesAreHiddenAndOpenNothing)
{
    ScopedSiteAddress none("");
    MainWindow win(DEFAULTS);
    const QString e = QString(QChar(0x2026));
    const QList<QAction*> menus = win.menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);
    // One separator goes along with the two hidden entries; otherwise two would stand side by side
    // before About.
    EXPECT_EQ(menu_texts(menus[4]->menu()), QStringList({"Check for Updates" + e, "-", "About" + e}));
    std::vector<Box> warnings;
    win.set_link_warner([&](QWidget*, const QString& title, const QString& text) {
        warnings.push_back({title, text});
    });
    std::vector<QUrl> opened;
    auto previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // The handlers are called directly, since hidden entries cannot be clicked; they have to do
    // nothing on their own.
    win.on_open_vantrelisk_features();
    win.on_open_vantrelisk_site();
    shared::set_external_url_opener(previous);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(MainWindow, CloseWaitsAtMostAboutASecondForBackgroundWork)
{
    MainWindow win(DEFAULTS);
    win.show();
    // Runs well past the close wait of about 1000 ms. At least 900 ms shows that close() did wait,
    // and under 1900 ms that it gave up before the task's 2500 ms were over.
    QThreadPool::globalInstance()->start([] { QThread::msleep(2500); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(win.close());
    const qint64 waited = timer.elapsed();
    EXPECT_TRUE(win.is_closing());
    EXPECT_FALSE(win.isVisible());
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 1900);
    // The task refers to nothing local, but a thread still busy in the shared pool would disturb
    // the next test, which expects none.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(MainWindow, QuittingDuringAGaugeLoadEndsWithinTheCloseSequence)
{
    net::allow_requests();  // an earlier test closed a main window
    // A quote service that takes every connection and never answers.
    test_support::FakeQuoteServer silent;
    silent.set_handler([](const test_support::FakeQuoteServer::Request&) {
        return std::optional<test_support::FakeQuoteServer::Response>(test_support::FakeQuoteServer::Response::hang());
    });
    quote::QuoteClientOptions options;
    options.base_url = silent.base_url();
    // A request would not time out by itself within this test's limits, so a quick end has to come
    // from the close sequence.
    auto client = std::make_shared<quote::HttpQuoteClient>(options);  // 30 s per request

    market::MarketConditionsGaugeCard gauge;
    gauge.set_quote_client(client);
    gauge.show();  // starts its load shortly after the first show
    QElapsedTimer loading;
    loading.start();
    // Waits until three requests are in flight, so that the window closes in the middle of a load
    // and not before or after it. The 5 seconds bound the wait if the load never starts.
    while (silent.requests().size() < 3 && loading.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_GE(silent.requests().size(), 3u) << "the gauge did not start loading";

    MainWindow win(DEFAULTS);
    win.show();
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(win.close());
    // The close sequence waits at most 400 ms and 1000 ms; the load has ended within it, so
    // nothing keeps the program from ending.
    EXPECT_LT(timer.elapsed(), 1400);
    // A worker still stuck in a request would be counted here and would hold up the end of the
    // program.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    // Closing the window leaves requests blocked for the whole process, so they are allowed again
    // for later tests.
    net::allow_requests();
}

}  // namespace

#include "kestrava/ui/shell/about_dialog.h"

#include <QTextBrowser>

namespace {

// The box keeps its text browser private; the tests find it by object name.
QTextBrowser* about_text(const kestrava::AboutDialog& about)
{
    auto* browser = about.findChild<QTextBrowser*>(QStringLiteral("aboutText"));
    if (browser == nullptr) {
        throw std::runtime_error("no text browser named aboutText");
    }
    return browser;
}

TEST(AboutDialog, ScaledSizeAndContent)
{
    struct Case {
        double scale;
        QSize size;
        int margin;
        int spacing;
    };
    // Fractions are dropped: 14 x 1.4 = 19.6 gives 19 and 14 x 0.8 = 11.2 gives 11. A scale of
    // zero counts as 1.0.
    const Case cases[] = {
        {1.0, {620, 400}, 14, 10}, {1.4, {868, 560}, 19, 14}, {0.8, {496, 320}, 11, 8}, {0.0, {620, 400}, 14, 10}};
    for (const Case& c : cases) {
        // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
        const QString sheet_before = qApp->styleSheet();
        qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
        kestrava::AboutDialog about(kestrava::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        // The sheet is needed only while the box is built. It goes back before the first check, so
        // a failure cannot leave it on the application.
        qApp->setStyleSheet(sheet_before);
        EXPECT_EQ(about.windowTitle(), "About Kestrava");
        EXPECT_EQ(about.size(), c.size) << c.scale;
        EXPECT_EQ(about.layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin));
        EXPECT_EQ(about.layout()->spacing(), c.spacing);
        // No dark icon on the dark themes' Close button.
        EXPECT_TRUE(about.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->icon().isNull());
        const QString text = about_text(about)->toPlainText();
        EXPECT_TRUE(text.contains("Kestrava is a standalone stock and options trade journal built to capture trades, "
                                  "notes, review context"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Journal. Review. Improve."));
        EXPECT_TRUE(text.contains("Version: 1.1.21"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(kestrava::VANTRELISK_HOOK_BODY)));
    }
}

TEST(AboutDialog, SiteLinesOnlyWithASiteAddress)
{
    {
        // The dialog reads the address when it is built, so each half sets its own before the
        // constructor; the block ends the first one before the empty one begins.
        ScopedSiteAddress site(TEST_SITE);
        kestrava::AboutDialog about(kestrava::UiSettings{});
        const QString text = about_text(about)->toPlainText();
        EXPECT_TRUE(text.contains("Learn more about Vantrelisk: " + TEST_SITE + "/features.html"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Website: " + TEST_SITE));
        EXPECT_TRUE(about_text(about)->toHtml().contains("href=\"" + TEST_SITE + "/features.html\""));
    }
    ScopedSiteAddress none("");
    kestrava::AboutDialog about(kestrava::UiSettings{});
    const QString text = about_text(about)->toPlainText();
    EXPECT_FALSE(text.contains("Learn more about")) << text.toStdString();
    EXPECT_FALSE(text.contains("Website:"));
    EXPECT_FALSE(about_text(about)->toHtml().contains("href"));
    // The descriptive text does not depend on the address; only the lines that name it disappear.
    EXPECT_TRUE(text.contains(QString::fromUtf8(kestrava::VANTRELISK_HOOK_BODY)));
}

}  // namespace

#include "kestrava/ui/reports/reports_dialog.h"

namespace {

TEST(MainWindow, MenuEntriesOpenTheirWindowsAndExitCloses)
{
    MainWindow win(DEFAULTS);
    for (QAction* top : win.menuBar()->actions()) {
        for (QAction* a : top->menu()->actions()) {
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
            EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString();
            EXPECT_FALSE(a->isCheckable()) << a->text().toStdString();
        }
    }

    // "Reports & Stats…" runs the reports window over the window's journal; the home screen stays.
    QPointer<kestrava::HomeScreen> home = win.home_screen();
    QString subtitle;
    // The subtitle stays empty unless a reports window really became the active modal one, so the
    // comparison below also proves which window opened.
    QTimer::singleShot(0, [&subtitle] {
        if (auto* dialog = qobject_cast<kestrava::ReportsDialog*>(QApplication::activeModalWidget())) {
            subtitle = dialog->subtitle_text();
            dialog->reject();
        }
    });
    find_action(win, "Reports & Stats" + QString(QChar(0x2026)))->trigger();
    // Expects an empty journal; the tests above that save trades finish with none left.
    EXPECT_EQ(subtitle, "0 trades loaded from trade_journal.json");
    EXPECT_EQ(win.home_screen(), home.data());

    // "About…" opens the about box; the tile of the reports reaches the same handler as the menu.
    QString about_title;
    QTimer::singleShot(0, [&about_title] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            about_title = dialog->windowTitle();
            qobject_cast<QDialog*>(dialog)->reject();
        }
    });
    find_action(win, "About" + QString(QChar(0x2026)))->trigger();
    EXPECT_EQ(about_title, "About Kestrava");
    // Cleared so that the text of the first run cannot satisfy the last check.
    subtitle.clear();
    QTimer::singleShot(0, [&subtitle] {
        if (auto* dialog = qobject_cast<kestrava::ReportsDialog*>(QApplication::activeModalWidget())) {
            subtitle = dialog->subtitle_text();
            dialog->reject();
        }
    });
    emit win.home_screen()->reports_requested();
    EXPECT_FALSE(subtitle.isEmpty());

    // Shown first, so that being invisible afterwards is the result of Exit and not the starting
    // state.
    win.show();
    find_action(win, "Exit")->trigger();
    EXPECT_TRUE(win.is_closing());
    EXPECT_FALSE(win.isVisible());
}

}  // namespace

namespace {

TEST(AboutDialog, LinksGoToTheSystemBrowserAndTheBoxStaysOpen)
{
    ScopedSiteAddress site_address(TEST_SITE);
    kestrava::AboutDialog about(kestrava::UiSettings{});
    // show() returns at once where exec() would block, and it leaves the box non-modal, so an
    // active modal widget later on could only be another window.
    about.show();
    std::vector<QUrl> opened;
    auto previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        return false;  // even a browser that cannot start gives no message here
    });
    const QUrl site(TEST_SITE);
    // Emitting the signal takes the place of a mouse click on the link and runs the connected
    // handler at once.
    emit about_text(about)->anchorClicked(site);
    shared::set_external_url_opener(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], site);
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(about_text(about)->toHtml().contains(TEST_SITE + "/features.html"));
    auto* box = about.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Close);
    box->button(QDialogButtonBox::Close)->click();
    EXPECT_FALSE(about.isVisible());
    // Close has the reject role in a QDialogButtonBox, so the box ends as rejected, not accepted.
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

}  // namespace
