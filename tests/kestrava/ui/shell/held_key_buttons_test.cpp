// Every button and link that opens a window, a dialog or a web page, or adds a row, does it once
// for a key held down on it, whichever way the key's repeats arrive, and again for a new press.
// The dialogs they open are answered at once by their hooks, as a dialog closed on the next
// repeat would be, which hands the focus back to the button for the repeats that follow.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kestrava/journal/trade_store.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/records/record_edit_rows.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/scenarios/dual_path_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "kestrava/ui/shell/about_dialog.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/launch_agreement_dialog.h"
#include "market/widgets/company_info_widget.h"
#include "shared/widgets/external_links.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/held_return.h"
#include "support/scoped_site_address.h"

using namespace kestrava;
using test_support::HeldRepeats;

namespace {

// One button or link in its window, and how often its work has been done.
struct Scene {
    // Owns the window for as long as the scene lives. The target is a child inside it, or the
    // window's own part, and is never deleted through the raw pointer.
    std::shared_ptr<QWidget> window;
    QWidget* target = nullptr;
    // Gives a running total, not a yes or no. It may start above zero, so the test compares it
    // with a reading taken before the first key press.
    std::function<int()> done;
    bool link = false;  // a link, which the keyboard reaches with Tab
};

// Everything a scene's hooks count into, and the stores its windows work on.
struct World {
    // Members are built in this order and destroyed in reverse. The directory has to come before
    // the store, which takes its path from it, and the quote client before the scope that is given
    // it.
    QTemporaryDir dir;
    TradeStore store{dir.filePath(QStringLiteral("trade_journal.json"))};
    int opened = 0;  // dialogs, choosers and web pages asked for
    std::shared_ptr<test_support::FakeQuoteClient> quotes = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient quote_scope{quotes};
    ScopedSiteAddress site{TEST_SITE};

    // The returned function holds a pointer to this World, so the World must outlive the scene
    // that carries it.
    std::function<int()> openings()
    {
        return [this] { return opened; };
    }

    // Replaces the message boxes and file choosers that would wait for a user. The lambdas hold
    // this World's address, as in openings().
    shared::UiPrompts prompts()
    {
        shared::UiPrompts p;
        const auto notice = [this](QWidget*, const QString&, const QString&) { ++opened; };
        const auto question = [this](QWidget*, const QString&, const QString&) {
            ++opened;
            // The answer is no, so a confirmed action does not go ahead and a second press starts
            // from the same state as the first.
            return false;
        };
        const auto chooser = [this](QWidget*, const QString&, const QString&, const QString&) {
            ++opened;
            // An empty path is what Qt's own file dialogs return when cancelled: the request is
            // counted but names no file to write.
            return QString();
        };
        p.open_file = chooser;
        p.save_file = chooser;
        p.question = question;
        p.warning_question = question;
        p.information = notice;
        p.warning = notice;
        p.critical = notice;
        return p;
    }
};

template <typename T>
T* named(const QWidget& window, const char* name)
{
    // A missing child is recorded as a failure and returned as null. The test then stops at its
    // own null check of the target, with the name already in the output.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPushButton* labelled(const QWidget& window, const QString& text)
{
    // Takes the first button with exactly this text. When several buttons share a text, as several
    // legs may each have a "Find", the one that findChildren lists first is used.
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

Scene agreement_button(World& w, const char* name)
{
    auto dialog = std::make_shared<LaunchAgreementDialog>(UiSettings{});
    // The reader is counted instead of run, so no nested event loop starts. Web pages reach the
    // same counter through the URL opener that the test installs.
    dialog->set_reader_runner([&w](QDialog*) { ++w.opened; });
    return {dialog, named<QPushButton>(*dialog, name), w.openings()};
}

Scene home_button(World& w, const std::function<QPushButton*(HomeScreen&)>& pick)
{
    auto screen = std::make_shared<HomeScreen>(nullptr, UiSettings{});
    // The screen only emits signals for these two actions, so counting the signals stands for
    // opening the windows. Both feed one counter, which is enough because a scene presses a single
    // button.
    for (auto signal : {&HomeScreen::new_trade_requested, &HomeScreen::journal_requested}) {
        QObject::connect(screen.get(), signal, [&w] { ++w.opened; });
    }
    return {screen, pick(*screen), w.openings()};
}

// Builds a scene whose work is a new row in the dialog and not a window, so it counts rows: leg
// rows when legs is true, journal entry rows otherwise.
Scene editor_add(const QString& text, bool legs)
{
    trade::TradeRecord trade;
    trade.trade_id = QStringLiteral("t1");
    trade.symbol = QStringLiteral("QQQ");
    trade.asset_type = QStringLiteral("option");
    auto dialog = std::make_shared<TradeRecordEditDialog>(trade, nullptr);
    QDialog* d = dialog.get();
    // The children are searched again at each call, so a row added after the scene was built is
    // counted. The raw pointer stays valid because the scene keeps the dialog.
    const auto cards = [d, legs] {
        return static_cast<int>(legs ? d->findChildren<OptionLegEditRow*>().size()
                                     : d->findChildren<JournalEntryEditRow*>().size());
    };
    return {dialog, labelled(*dialog, text), cards};
}

// Makes the trade entry dialog with its services and sub-dialogs replaced by hooks. Those that
// open something count it and return an empty answer, as if the user had cancelled; the lookups
// return fixed data and count nothing.
std::shared_ptr<TradeEntryDialog> entry_dialog(World& w, bool options)
{
    TradeEntryHooks hooks;
    hooks.prompts = w.prompts();
    hooks.lookup = [](const QString& symbol) {
        SymbolLookupResult r;
        r.symbol = symbol;
        return r;
    };
    hooks.market_flag = [] { return Json{{"available", false}}; };
    hooks.chain_lookup = [&w](QWidget*, const QString&, const QString&) -> std::optional<Json> {
        ++w.opened;
        return std::nullopt;
    };
    hooks.ticker_search = [&w](QWidget*, const shared::UiSettings&) {
        ++w.opened;
        return QStringList();
    };
    hooks.thesis_builder = [&w](QWidget*, const Json&) -> std::optional<Json> {
        ++w.opened;
        return std::nullopt;
    };
    auto dialog = std::make_shared<TradeEntryDialog>(w.store, UiSettings{}, nullptr, std::move(hooks));
    // The choice is made through the dialog's own button group, so the dialog reacts as it does to
    // a user. The scenes that work on option legs ask for this.
    if (options) {
        named<ChoiceButtonGroup>(*dialog, "assetTypeButtons")->set_current_value(QStringLiteral("option"));
    }
    return dialog;
}

Scene entry_button(World& w, const char* name)
{
    auto dialog = entry_dialog(w, false);
    return {dialog, named<QPushButton>(*dialog, name), w.openings()};
}

// Builds a journal holding one stock trade and returns either its New Trade button or the second
// action button. The trade is stored before the dialog is made, so there is a row to select.
Scene journal_button(World& w, bool new_trade)
{
    trade::TradeRecord trade;
    trade.trade_id = QStringLiteral("a1");
    trade.symbol = QStringLiteral("AAPL");
    trade.asset_type = QStringLiteral("stock");
    trade.opened_at = QStringLiteral("2025-01-03T10:00:00Z");
    trade.status = QStringLiteral("active");
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10;
    w.store.upsert_trade(trade);
    JournalDialogHooks hooks;
    // Gives a fixed spot price, so the refresh that follows needs no quote service.
    hooks.refresh_trade = [](trade::TradeRecord& t) { t.live_snapshot = {{"spot_price", 12.0}}; };
    hooks.stock_transaction = [&w](const trade::TradeRecord&, QWidget*, const auto&) { ++w.opened; };
    hooks.new_trade = [&w](TradeStore&, const UiSettings&, QWidget*) -> std::optional<QString> {
        ++w.opened;
        return std::nullopt;
    };
    auto dialog = std::make_shared<TradeJournalDialog>(w.store, UiSettings{}, QString(), nullptr, w.prompts(), hooks);
    dialog->show();
    TradeJournalDialog* d = dialog.get();
    // Waits up to 8 seconds for the refresh to end, so that the row is selected and the button
    // fetched while the table is at rest.
    EXPECT_TRUE(test_support::pump_until([d] { return !d->live_refresh_running(); }, 8000));
    d->table()->selectRow(0);
    return {dialog, new_trade ? labelled(*dialog, QStringLiteral("New Trade")) : d->action_button(1), w.openings()};
}

Scene reports_button(World& w, const char* name)
{
    auto dialog = std::make_shared<ReportsDialog>(w.store, UiSettings{});
    dialog->set_prompts(w.prompts());
    return {dialog, named<QPushButton>(*dialog, name), w.openings()};
}

struct Row {
    const char* what;
    std::vector<Qt::Key> keys;  // the keys that do its work
    // A function and not a finished scene, because the test needs a new window and a new World for
    // each key and each kind of repeat.
    std::function<Scene(World&)> make;
};

// For buttons inside dialogs, where Return works on the focused button as Space does.
const std::vector<Qt::Key> BOTH = {Qt::Key_Return, Qt::Key_Space};
// A button outside a dialog, or one that leaves Return to its window, takes Space alone; a link
// takes Return alone.
const std::vector<Qt::Key> SPACE = {Qt::Key_Space};
const std::vector<Qt::Key> RETURN = {Qt::Key_Return};

// One entry for each button or link under test; a new one needs its name, its keys and a function
// that builds its scene. The keys state what must work: the test presses just those and does not
// check that other keys do nothing.
std::vector<Row> rows()
{
    return {
        {"agreement: Open EULA", BOTH, [](World& w) { return agreement_button(w, "eulaButton"); }},
        {"agreement: Terms", BOTH, [](World& w) { return agreement_button(w, "termsButton"); }},
        {"agreement: Trading Risk", BOTH, [](World& w) { return agreement_button(w, "riskButton"); }},
        {"agreement: Explore", BOTH, [](World& w) { return agreement_button(w, "exploreButton"); }},
        {"agreement: Visit Website", BOTH, [](World& w) { return agreement_button(w, "websiteButton"); }},
        {"agreement: a link of the notice", RETURN,
         [](World& w) {
             auto dialog = std::make_shared<LaunchAgreementDialog>(UiSettings{});
             // The target is the whole text browser, since a link in it is no widget of its own.
             // The last value, true, makes the test move onto the link with Tab before pressing
             // the key.
             return Scene{dialog, named<QTextBrowser>(*dialog, "agreementNotice"), w.openings(), true};
         }},
        {"about: a link", RETURN,
         [](World& w) {
             auto dialog = std::make_shared<AboutDialog>(UiSettings{});
             return Scene{dialog, named<QTextBrowser>(*dialog, "aboutText"), w.openings(), true};
         }},
        {"home: New Trade", SPACE,
         [](World& w) {
             // value() gives null when the list is too short, where an index would be out of
             // range; the test's null check then reports it.
             return home_button(w, [](HomeScreen& s) { return s.action_buttons(HomeAction::NewTrade).value(0); });
         }},
        {"home: Open Journal", SPACE,
         [](World& w) {
             return home_button(w, [](HomeScreen& s) { return s.action_buttons(HomeAction::Journal).value(0); });
         }},
        {"home: a tile's Open", SPACE,
         [](World& w) {
             // The list for one action holds more than one button. Index 1 is the tile's button,
             // index 0 the "Open Journal" button used above.
             return home_button(w, [](HomeScreen& s) { return s.action_buttons(HomeAction::Journal).value(1); });
         }},
        {"home: Explore", SPACE,
         [](World& w) {
             return home_button(w, [](HomeScreen& s) { return named<QPushButton>(s, "vantreliskAppButton"); });
         }},
        {"home: Visit Website", SPACE,
         [](World& w) {
             return home_button(w, [](HomeScreen& s) { return named<QPushButton>(s, "vantreliskSiteButton"); });
         }},
        {"company panel: Profile", RETURN,
         [](World& w) {
             auto panel = std::make_shared<market::CompanyInfoWidget>();
             // The link is written into the label directly, so the panel needs no company data.
             // Opening it goes to the test's URL opener and is only counted.
             panel->profile_link()->setText(
                 QStringLiteral("<a href=\"https://finance.example.test/AAPL/profile\">Profile</a>"));
             return Scene{panel, panel->profile_link(), w.openings(), true};
         }},
        {"record editor: Add Option Leg", BOTH,
         [](World&) { return editor_add(QStringLiteral("Add Option Leg"), true); }},
        {"record editor: Add Journal Entry", BOTH,
         [](World&) { return editor_add(QStringLiteral("Add Journal Entry"), false); }},
        {"trade entry: Search", BOTH, [](World& w) { return entry_button(w, "tickerSearchButton"); }},
        {"trade entry: Load without a ticker", BOTH, [](World& w) { return entry_button(w, "loadButton"); }},
        {"trade entry: Build / Edit", BOTH, [](World& w) { return entry_button(w, "thesisButton"); }},
        {"trade entry: Explore", BOTH, [](World& w) { return entry_button(w, "vantreliskExploreButton"); }},
        {"trade entry: Add Leg", BOTH,
         [](World& w) {
             auto dialog = entry_dialog(w, true);
             TradeEntryDialog* d = dialog.get();
             return Scene{dialog, named<QPushButton>(*dialog, "addLegButton"),
                          [d] { return static_cast<int>(d->leg_rows().size()); }};
         }},
        {"trade entry: a leg's Find", BOTH,
         [](World& w) {
             auto dialog = entry_dialog(w, true);
             return Scene{dialog, labelled(*dialog, QStringLiteral("Find")), w.openings()};
         }},
        {"trade entry: Reset Legs From Strategy over typed legs", BOTH,
         [](World& w) {
             auto dialog = entry_dialog(w, true);
             // A typed strike gives the reset something to ask about. The question is counted and
             // answered no, so the second press asks again.
             dialog->leg_rows()[0]->strike_spin()->setValue(100);
             return Scene{dialog, named<QPushButton>(*dialog, "applyTemplateButton"), w.openings()};
         }},
        {"What IF?: Explore", BOTH,
         [](World& w) {
             // Uses its own file in the World's temporary directory, next to the trade journal, so
             // nothing outlives the case.
             auto store = std::make_shared<DualPathStore>(w.dir.filePath(QStringLiteral("dual_path_trax.json")));
             auto dialog = std::make_shared<DualPathDialog>(store, UiSettings{}, nullptr, DualPathDialogServices{});
             return Scene{dialog, labelled(*dialog, QStringLiteral("Explore Vantrelisk")), w.openings()};
         }},
        {"reports: Export Report CSV", BOTH, [](World& w) { return reports_button(w, "exportSummaryButton"); }},
        {"reports: Export Trades CSV", BOTH, [](World& w) { return reports_button(w, "exportTradesButton"); }},
        {"reports: Export Journal CSV", BOTH, [](World& w) { return reports_button(w, "exportJournalButton"); }},
        {"reports: Export Option Legs CSV", BOTH, [](World& w) { return reports_button(w, "exportOptionsButton"); }},
        {"reports: Explore", BOTH, [](World& w) { return reports_button(w, "exploreButton"); }},
        {"reports: Visit Website", BOTH, [](World& w) { return reports_button(w, "websiteButton"); }},
        {"journal: New Trade", SPACE, [](World& w) { return journal_button(w, true); }},
        {"journal: Buy/Sell Stock", SPACE, [](World& w) { return journal_button(w, false); }},
    };
}

const char* key_name(Qt::Key key)
{
    return key == Qt::Key_Space ? "Space" : "Return";
}

}  // namespace

TEST(HeldKeyButtons, AHeldKeyDoesTheWorkOfAButtonOrLinkOnce)
{
    // An entry with both keys runs four times: two keys, each with two kinds of repeats. The kinds
    // differ in how a repeat looks to the program, so a guard that trusts only the auto-repeat
    // flag would pass one and fail the other.
    for (const Row& row : rows()) {
        for (const Qt::Key key : row.keys) {
            for (const HeldRepeats kind : {HeldRepeats::Flagged, HeldRepeats::AsXSends}) {
                SCOPED_TRACE(std::string(row.what) + ", " + key_name(key) +
                             (kind == HeldRepeats::Flagged ? ", flagged repeats" : ", repeats as X may send them"));
                // Made anew for each case, so that counts and stored trades from one do not reach
                // the next.
                World w;
                // The opener is shared by the whole process and this one refers to w, so the old
                // one must be back before w goes out of scope.
                const shared::ExternalUrlOpener previous = shared::set_external_url_opener([&w](const QUrl&) {
                    ++w.opened;
                    return true;
                });
                {
                    // The inner block destroys the scene, and with it the window, while the World
                    // and the counting opener still exist.
                    Scene scene = row.make(w);
                    ASSERT_NE(scene.target, nullptr);
                    scene.window->show();
                    // Keyboard focus needs an active window; the events are processed before any
                    // key is sent so that the window can become active.
                    scene.window->activateWindow();
                    QApplication::processEvents();
                    // Needed because some totals do not start at zero: a dialog may already show
                    // rows when it opens.
                    const int before = scene.done();
                    if (scene.link) {
                        // Focus is given as if by Tab and then a real Tab key follows, because a
                        // focused browser or label has no current link yet and Return would open
                        // nothing.
                        scene.target->setFocus(Qt::TabFocusReason);
                        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                        QApplication::sendEvent(scene.target, &tab);  // onto the first link
                    }
                    // One press with 8 repeats must add exactly one. A button that answers each
                    // repeat would add up to nine.
                    test_support::hold_key(scene.target, key, kind, 8);
                    EXPECT_EQ(scene.done() - before, 1);
                    // No repeats this time: a separate press must count again, so a guard that
                    // blocks the key for good fails here with a total of 1.
                    test_support::hold_key(scene.target, key, kind, 0);  // pressed again
                    EXPECT_EQ(scene.done() - before, 2);
                    scene.window->close();
                }
                shared::set_external_url_opener(previous);
            }
        }
    }
}
