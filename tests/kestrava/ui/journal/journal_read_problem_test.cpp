// A journal file the store cannot read is not an empty journal: the window says why it lists no
// trades, its entry actions say the journal cannot be read (not that the trade is gone), and the
// file keeps its bytes.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrava;

using trade::TradeRecord;

using test_support::pump_until;

namespace {

// Both directions are checked with this one fragment: the unreadable-journal tests require it to
// be absent and the deleted-trade test requires it to be present. If the dialog's wording changes,
// the absence checks would still pass, and the last test is the one that fails.
const QString GONE = QStringLiteral("no longer in the journal");

struct Broken {
    const char* name;
    QByteArray bytes;
    const char* reason;  // a part of the store's reason
};

// The two cases fail at different stages. The first stops in the middle of an object, so it never
// parses; the second is valid JSON, but its top level is an array where the store wants an object.
const Broken kBroken[] = {
    {"bad JSON", QByteArrayLiteral("{\"trades\": [{\"trade_id\": \"a1\""), "Invalid JSON"},
    {"list at the top", QByteArrayLiteral("[{\"trade_id\": \"a1\"}]"), "does not hold a journal object"},
};

TradeRecord stock(const char* id, const char* symbol)
{
    TradeRecord t;
    t.trade_id = id;
    t.symbol = symbol;
    t.asset_type = "stock";
    t.opened_at = "2025-01-03T10:00:00Z";
    t.status = "active";
    t.stock_quantity = 100;
    t.stock_entry_price = 10;
    t.live_snapshot = {{"spot_price", 11.0}, {"as_of", "2025-01-02"}};
    return t;
}

// Starts from the stock record and takes the share quantity and entry price back out, so the
// position consists of the one leg alone, with one stored mark to match it.
TradeRecord option(const char* id, const char* symbol)
{
    TradeRecord t = stock(id, symbol);
    t.asset_type = "option";
    t.stock_quantity = 0;
    t.stock_entry_price.reset();
    trade::OptionLegRecord leg;
    leg.strike = 100;
    leg.expiration = "2030-01-18";
    leg.entry_price = 3.0;
    leg.contracts = 1;
    t.option_legs = {leg};
    t.live_snapshot = {{"option_marks", {4.5}}};
    return t;
}

// Member order matters: the store's path comes from dir, and scope installs the fake client made
// just before it. Destruction runs in reverse, so the dialog goes first, while the store, the fake
// client and the folder still exist. The callbacks set in open() capture this, so a Window must
// stay where it was built.
struct Window {
    QTemporaryDir dir;
    TradeStore store{dir.filePath("trade_journal.json")};
    QStringList warnings;
    int dialogs_opened = 0;
    std::shared_ptr<test_support::FakeQuoteClient> fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope{fake};
    std::unique_ptr<TradeJournalDialog> dialog;

    void put(TradeRecord trade) { store.upsert_trade(trade); }

    // Goes around the store, straight to its path. The local QFile closes on return, so the bytes
    // are on disk before the next step reads them. A failed ASSERT leaves just this helper; the
    // calling test runs on.
    void write(const QByteArray& bytes)
    {
        QFile file(store.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened gives an empty array. That equals none of the broken contents,
    // so a journal that vanished fails the comparison too.
    QByteArray bytes() const
    {
        QFile file(store.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Call it after put() or write(), so that the window opens on the prepared file. Every entry
    // hook counts itself, and four of the five call save at once without any user input. An action
    // that went on despite an unreadable journal would therefore show up in dialogs_opened.
    void open()
    {
        UiPrompts prompts;
        prompts.warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + ": " + text;
        };
        // Information messages land in the same list, so a count of one warning also means that no
        // information box appeared beside it.
        prompts.information = prompts.warning;
        prompts.question = [](QWidget*, const QString&, const QString&) { return false; };
        prompts.warning_question = prompts.question;
        JournalDialogHooks hooks;
        hooks.refresh_trade = [](TradeRecord& t) { t.live_snapshot = {{"spot_price", 12.0}, {"as_of", "now"}}; };
        hooks.journal_note = [this](const TradeRecord&, QWidget*, const auto& save) {
            ++dialogs_opened;
            save(trade::JournalEntryRecord{}, nullptr);
        };
        hooks.stock_transaction = [this](const TradeRecord&, QWidget*, const auto& save) {
            ++dialogs_opened;
            save(Json{{"action", "sell"}, {"shares", 10.0}, {"price", 12.0}, {"fees", 0.0}, {"note", ""}}, nullptr);
        };
        hooks.add_option_leg = [this](const TradeRecord&, QWidget*, const auto& save) {
            ++dialogs_opened;
            save(std::make_pair(trade::OptionLegRecord{}, QString()), nullptr);
        };
        hooks.close_option_leg = [this](const TradeRecord&, QWidget*, const auto& save) {
            ++dialogs_opened;
            save(JournalDialogHooks::CloseLeg{0, 5.0, QString()}, nullptr);
        };
        hooks.trade_summary = [this](TradeStore&, const TradeRecord&, const UiSettings&, QWidget*) {
            ++dialogs_opened;
            return false;
        };
        dialog = std::make_unique<TradeJournalDialog>(store, UiSettings{}, QString(), nullptr, prompts, hooks);
        settle();
    }

    // Runs the event loop until no live refresh is running, for at most 8 seconds. A timeout is
    // recorded as a failure, but the caller continues.
    void settle()
    {
        ASSERT_TRUE(pump_until([&] { return !dialog->live_refresh_running(); }, 8000));
    }

    QLabel* problem_label() const { return dialog->findChild<QLabel*>(QStringLiteral("journalReadProblem")); }

    void click(const char* object_name)
    {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(object_name));
        ASSERT_NE(button, nullptr) << object_name;
        // click() runs the connected slots before it returns, but does nothing on a disabled
        // button, so the checks that follow have to prove that the action took place.
        button->click();
        settle();
    }

    // The window names the store's reason above an empty table, as plain text.
    void expect_problem_shown(const char* reason)
    {
        // isVisible() is true only if the parents are shown as well, and open() does not show the
        // dialog.
        dialog->show();
        QLabel* label = problem_label();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->text().contains(QString::fromLatin1(reason))) << label->text().toStdString();
        EXPECT_EQ(dialog->read_problem(), label->text());
        EXPECT_EQ(dialog->table()->model()->rowCount(), 0);
        EXPECT_EQ(dialog->headline()->text(), "The journal cannot be read.");
        EXPECT_EQ(dialog->metric_label(0)->text(), "0");
    }
};

}  // namespace

TEST(JournalReadProblem, OpeningAndReloadingShowTheStoresReasonAndKeepTheFile)
{
    for (const Broken& broken : kBroken) {
        SCOPED_TRACE(broken.name);
        Window w;
        w.write(broken.bytes);
        w.open();
        w.expect_problem_shown(broken.reason);
        w.click("journalReloadButton");
        w.expect_problem_shown(broken.reason);
        w.click("journalRefreshCurrentButton");
        w.expect_problem_shown(broken.reason);
        EXPECT_EQ(w.bytes(), broken.bytes);

        // Once the file is mended, Reload lists its trades and the note goes away.
        QFile::remove(w.store.path());
        // The broken file has been removed, so the store writes a new one with this single trade,
        // hence the one row expected below.
        w.put(stock("a1", "AAPL"));
        w.click("journalReloadButton");
        EXPECT_EQ(w.dialog->table()->model()->rowCount(), 1);
        // The dialog is already on show from expect_problem_shown, so this tests the label itself
        // and not a hidden window.
        EXPECT_FALSE(w.problem_label()->isVisible());
        EXPECT_TRUE(w.dialog->read_problem().isEmpty());
    }
}

// Two broken contents times five actions make ten runs, each with its own Window. The journal is
// good when the window opens and breaks behind its back, so an action passes only if it notices
// the file's present state instead of relying on the trades already loaded.
TEST(JournalReadProblem, AJournalThatBreaksWhileOpenIsSaidSoByEveryAction)
{
    // The title is the expected start of the warning, and trade is the id to select first: the leg
    // actions use the option trade o1, the others the stock trade a1.
    struct Action {
        const char* name;
        const char* title;
        const char* trade;
        std::function<void(TradeJournalDialog&)> run;
    };
    const Action actions[] = {
        {"journal", "Journal Entry", "a1", [](TradeJournalDialog& d) { d.add_journal_entry(); }},
        {"stock", "Stock Transaction", "a1", [](TradeJournalDialog& d) { d.apply_stock_transaction(); }},
        {"add leg", "Add Option Leg", "o1", [](TradeJournalDialog& d) { d.add_option_leg(); }},
        {"close leg", "Close Option Leg", "o1", [](TradeJournalDialog& d) { d.close_option_leg(); }},
        {"summary", "Trade Summary", "a1", [](TradeJournalDialog& d) { d.open_trade_summary(); }},
    };
    for (const Broken& broken : kBroken) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(broken.name) + " / " + action.name);
            Window w;
            w.put(stock("a1", "AAPL"));
            w.put(option("o1", "SPY"));
            w.open();
            w.dialog->select_trade_id(QString::fromLatin1(action.trade));
            // No refresh may still be at work when the file is replaced below, or its effects
            // could mix with those of the action.
            w.settle();
            ASSERT_TRUE(w.dialog->current_trade().has_value());
            EXPECT_TRUE(w.dialog->read_problem().isEmpty());

            w.write(broken.bytes);
            w.warnings.clear();
            action.run(*w.dialog);
            EXPECT_EQ(w.dialogs_opened, 0);
            ASSERT_EQ(w.warnings.size(), 1);
            const QString& warning = w.warnings.first();
            EXPECT_TRUE(warning.startsWith(QString::fromLatin1(action.title) + ": ")) << warning.toStdString();
            EXPECT_TRUE(warning.contains("cannot be read")) << warning.toStdString();
            EXPECT_TRUE(warning.contains(QString::fromLatin1(broken.reason))) << warning.toStdString();
            EXPECT_FALSE(warning.contains(GONE)) << warning.toStdString();
            EXPECT_FALSE(w.dialog->read_problem().isEmpty());
            EXPECT_EQ(w.bytes(), broken.bytes);
        }
    }
}

// Here the table lists a trade before the file breaks, so the refresh has to empty it as well:
// expect_problem_shown demands zero rows.
TEST(JournalReadProblem, RefreshCurrentAfterTheFileBrokeShowsTheReason)
{
    for (const Broken& broken : kBroken) {
        SCOPED_TRACE(broken.name);
        Window w;
        w.put(stock("a1", "AAPL"));
        w.open();
        ASSERT_TRUE(w.dialog->current_trade().has_value());
        w.write(broken.bytes);
        w.click("journalRefreshCurrentButton");
        w.expect_problem_shown(broken.reason);
        EXPECT_EQ(w.bytes(), broken.bytes);
    }
}

// A trade that is really gone from a readable journal still says so.
TEST(JournalReadProblem, ADeletedTradeIsStillCalledGone)
{
    Window w;
    w.put(stock("a1", "AAPL"));
    w.put(stock("b1", "MSFT"));
    w.open();
    w.dialog->select_trade_id("a1");
    // b1 is read before the save replaces the whole list, which leaves a1 selected in the dialog
    // but absent from the file.
    w.store.save_trades({*w.store.get_trade("b1")});
    w.warnings.clear();
    w.dialog->add_journal_entry();
    ASSERT_EQ(w.warnings.size(), 1);
    EXPECT_TRUE(w.warnings.first().contains(GONE)) << w.warnings.first().toStdString();
    EXPECT_TRUE(w.dialog->read_problem().isEmpty());
}
