// The journal window's record dialogs while another copy of the program keeps the journal: the
// save's reason is shown over the dialog, which stays open with what the user typed, and its next
// OK, once the other copy let go, saves it once.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/journal/journal_trade_actions.h"
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "support/modal_press.h"
#include "support/option_leg_record.h"
#include "support/outside_lock.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace kestrava;
using trade::TradeRecord;

namespace {

const QString TYPED = QStringLiteral("Typed while the other copy was saving.");

// A plain stock holding of 100 shares at 10.0, for the note and the stock transaction cases.
TradeRecord stock_trade()
{
    TradeRecord t;
    t.trade_id = QStringLiteral("s1");
    t.symbol = QStringLiteral("AAPL");
    t.opened_at = QStringLiteral("2025-01-03T10:00:00Z");
    t.stock_quantity = 100.0;
    t.stock_entry_price = 10.0;
    return t;
}

// Holds one open leg, so that the closing dialog has something to close; the added leg differs
// from it by its strike, 160 against 150.
TradeRecord option_trade()
{
    TradeRecord t;
    t.trade_id = QStringLiteral("o1");
    t.asset_type = QStringLiteral("option");
    t.symbol = QStringLiteral("AAPL");
    t.opened_at = QStringLiteral("2025-01-03T10:00:00Z");
    t.option_legs = {test_support::option_leg("buy", 1, "call", 150, "2030-01-18", 3.0)};
    return t;
}

// One call of a prompt. The widget in over is only compared by address after the run, never
// dereferenced, because the dialog has closed by then.
struct Warning {
    QString title;
    QString text;
    QWidget* over = nullptr;
};

// One row per record dialog. The steps shared by all of them, typing the note and pressing the
// buttons, stay in the test body; a row adds only what its own dialog needs.
struct Case {
    const char* name;
    QString title;  // of the action's warnings
    TradeRecord trade;
    // Opens the action's dialog and answers it until it is closed.
    std::function<void(JournalTradeActions&, const TradeRecord&, const std::function<bool(QDialog&, int)>&)> run;
    std::function<void(QDialog&)> fill;  // beside the note
};

// Turns a member function of the actions into a Case::run. The answering object has to exist
// before the action is called, since the action doesn't return while its modal dialog is open. The
// dialog type can't be deduced from the action and is named by the caller.
template <class Dialog>
auto answered(void (JournalTradeActions::*action)(const TradeRecord*))
{
    return [action](JournalTradeActions& actions, const TradeRecord& trade,
                    const std::function<bool(QDialog&, int)>& press) {
        const test_support::ModalPress<Dialog> answer([&press](Dialog& d, int n) { return press(d, n); });
        (actions.*action)(&trade);
    };
}

}  // namespace

TEST(JournalBusySave, ARecordDialogKeepsWhatWasTypedUntilTheJournalIsFree)
{
    const std::vector<Case> cases = {
        {"journal entry", QStringLiteral("Journal Entry"), stock_trade(),
         answered<JournalNoteDialog>(&JournalTradeActions::add_journal_entry), [](QDialog&) {}},
        {"stock transaction", QStringLiteral("Stock Transaction"), stock_trade(),
         answered<StockTransactionDialog>(&JournalTradeActions::apply_stock_transaction),
         [](QDialog& d) {
             // The fields are found by object name, so renaming one in the dialog means changing
             // it here.
             d.findChild<QDoubleSpinBox*>(QStringLiteral("sharesSpin"))->setValue(25);
             d.findChild<QDoubleSpinBox*>(QStringLiteral("priceSpin"))->setValue(12.5);
         }},
        {"added leg", QStringLiteral("Add Option Leg"), option_trade(),
         answered<OptionLegDialog>(&JournalTradeActions::add_option_leg),
         [](QDialog& d) {
             d.findChild<QDoubleSpinBox*>(QStringLiteral("strikeSpin"))->setValue(160);
             d.findChild<QLineEdit*>(QStringLiteral("expirationEdit"))->setText(QStringLiteral("2030-01-18"));
             d.findChild<QDoubleSpinBox*>(QStringLiteral("entrySpin"))->setValue(2.5);
         }},
        {"closed leg", QStringLiteral("Close Option Leg"), option_trade(),
         answered<CloseOptionLegDialog>(&JournalTradeActions::close_option_leg),
         [](QDialog& d) { d.findChild<QDoubleSpinBox*>(QStringLiteral("exitSpin"))->setValue(1.25); }},
    };
    const test_support::ShortLockWait short_wait;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so no case sees the journal or the lock of the one
        // before.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
        TradeStore store(path, TradeStore::Clock(), PriceSearches::InBackground);
        TradeRecord stored = c.trade;
        store.upsert_trade(stored);
        const size_t entries_before = store.get_trade(c.trade.trade_id)->journal_entries.size();

        // Taken only after the trade is stored, as that save needs the journal free. The pointer
        // lets the warning handler release the lock while the dialog is still open.
        auto held = std::make_unique<test_support::OutsideLock>(path);
        ASSERT_TRUE(held->locked());
        std::vector<Warning> warnings;
        UiPrompts prompts;
        // Releasing the lock here fixes the order: the first OK meets the lock and warns, the
        // second finds the journal free. A further warning would reset an empty pointer, which
        // does nothing, but would still be counted.
        prompts.warning = [&](QWidget* over, const QString& title, const QString& text) {
            warnings.push_back({title, text, over});
            held.reset();  // the other copy has saved and lets go
        };
        // Critical messages land in the same list, so one of those also breaks the count of one
        // warning.
        prompts.critical = prompts.warning;
        QWidget window;
        JournalTradeActions actions(store, UiSettings{}, prompts, JournalDialogHooks::standard(prompts), &window);
        int saved = 0;
        QObject::connect(&actions, &JournalTradeActions::trade_saved, [&saved](const QString&) { ++saved; });

        std::vector<QString> shown;  // the note each press found in the dialog
        QDialog* dialog = nullptr;
        // Press 0 fills the dialog and meets the lock; press 1 changes nothing and saves, which
        // shows that the typed text survived. A press 2 comes only if the dialog is still open: it
        // cancels, so the test fails on its checks rather than waiting forever.
        c.run(actions, c.trade, [&](QDialog& d, int n) {
            if (n == 0) {
                d.findChild<QTextEdit*>(QStringLiteral("noteEdit"))->setPlainText(TYPED);
                c.fill(d);
            }
            dialog = &d;
            // Read before OK is clicked, since the click may close the dialog.
            shown.push_back(d.findChild<QTextEdit*>(QStringLiteral("noteEdit"))->toPlainText());
            QDialogButtonBox* buttons = d.findChild<QDialogButtonBox*>();
            if (n >= 2) {
                buttons->button(QDialogButtonBox::Cancel)->click();
                return false;
            }
            buttons->button(QDialogButtonBox::Ok)->click();
            return true;
        });

        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].title, c.title);
        EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("is being saved by another copy of Kestrava")))
            << warnings[0].text.toStdString();
        EXPECT_EQ(warnings[0].over, dialog) << "the reason is shown over the dialog";
        // Checks the number of presses along with the text: a dialog closed by the failed save
        // gives one entry, one that stays open after the second OK gives three.
        EXPECT_EQ(shown, std::vector<QString>({TYPED, TYPED})) << "the dialog closed or lost what was typed";
        const auto after = store.get_trade(c.trade.trade_id);
        ASSERT_TRUE(after.has_value());
        ASSERT_EQ(after->journal_entries.size(), entries_before + 1) << "saved once";
        EXPECT_EQ(after->journal_entries.back().note, TYPED);
        // The signal belongs to the save that succeeded; the refused one must not send it.
        EXPECT_EQ(saved, 1);
    }
}
