// The journal window on a real X server (Xvfb, xcb), 1366 x 768 at UI size 1.4: every entry action
// leaves the page, the table and the action's button where they were. On X the window loses and
// regains the focus around each dialog, which the offscreen platform does not model; a page that
// scrolled there put the next click on another trade's row.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "support/event_pump.h"
#include "support/fake_quote_server.h"
#include "support/option_leg_record.h"
#include "support/recorded_market.h"
#include "support/scoped_env.h"
#include "support/x_display.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace kestrava;

using trade::TradeRecord;

using test_support::pump_for;
using test_support::pump_until;

namespace {

TradeRecord stock_trade(const QString& id, const char* symbol, int day)
{
    TradeRecord t;
    t.trade_id = id;
    t.asset_type = "stock";
    t.symbol = symbol;
    t.opened_at = QStringLiteral("2025-04-%1T14:00:00Z").arg(day, 2, 10, QLatin1Char('0'));
    t.stock_quantity = 200;
    t.stock_entry_price = 50;
    t.live_snapshot = Json{{"spot_price", 52.0}, {"as_of", "2025-05-30"}};
    return t;
}

TradeRecord option_trade(const QString& id, const char* symbol, int day)
{
    TradeRecord t;
    t.trade_id = id;
    t.asset_type = "option";
    t.symbol = symbol;
    t.opened_at = QStringLiteral("2025-04-%1T15:00:00Z").arg(day, 2, 10, QLatin1Char('0'));
    t.strategy_template = "Long Call";
    t.option_legs = {test_support::option_leg("buy", 1, "call", 150, "2030-01-18", 5.20)};
    t.live_snapshot = Json{{"spot_price", 155.0}, {"option_marks", {6.0}}, {"as_of", "2025-05-30"}};
    return t;
}

// Once the modal dialog that a click opens is up and has the focus, `act` on it. A dialog that
// never gets the focus is acted on all the same after a few seconds.
void when_dialog_opens(std::function<void(QDialog&)> act)
{
    auto* timer = new QTimer();
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || (!dialog->isActiveWindow() && ++*waited < 250)) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        pump_for(100);
        act(*dialog);
    });
    timer->start(20);
}

QPushButton* ok_of(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

template <typename T>
T* part(QObject& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

// Where things are, in window coordinates: the page's and the table's scroll values, the top of
// the trade card and the button pressed.
struct Position {
    int page = 0;
    int table = 0;
    int card_y = 0;
    int button_y = 0;
};

class JournalWalk {
public:
    JournalWalk() : store_(dir_.filePath(QStringLiteral("trade_journal.json")))
    {
        // The header's market panels fill in from recorded answers and the window wears the
        // program's style, so that the page is as tall as on a desktop.
        test_support::serve_recorded_market(quotes_, test_support::quote_fixtures_dir(), true);
        env_.set("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(quotes_.base_url()));
        // The newest row is an option trade, so the stock trade below it is selected second.
        for (int day = 28; day >= 10; --day) {
            const QString n = QString::number(day);
            TradeRecord option = option_trade(QStringLiteral("o") + n, "QQQ", day);
            TradeRecord stock = stock_trade(QStringLiteral("s") + n, "AAPL", day);
            store_.upsert_trade(option);
            store_.upsert_trade(stock);
        }
        ui_.scale = 1.4;
        apply_app_style(qApp, ui_);
        UiPrompts prompts;
        prompts.warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings_ << title + QStringLiteral(": ") + text;
        };
        prompts.information = prompts.warning;
        JournalDialogHooks hooks = JournalDialogHooks::standard(prompts, 1.4);
        // The refresh after an action stores a fresh snapshot without asking the network, and
        // answers as late as a quote service does: after the window has the focus again.
        hooks.refresh_trade = [](TradeRecord& trade) {
            QThread::msleep(600);
            trade.live_snapshot = trade.is_option() ? Json{{"spot_price", 156.0}, {"option_marks", {6.1, 1.0}}}
                                                    : Json{{"spot_price", 53.0}};
        };
        dialog_ = std::make_unique<TradeJournalDialog>(store_, ui_, QString(), nullptr, prompts, hooks);
        dialog_->show();
        dialog_->activateWindow();
        pump_until([this] { return dialog_->isActiveWindow(); }, 5000);
        settle();
        page_ = part<QScrollArea>(*dialog_, "journalScroll");
    }

    TradeJournalDialog& dialog() { return *dialog_; }
    const QStringList& warnings() const { return warnings_; }
    QScrollArea* page() const { return page_; }

    void settle()
    {
        pump_until([this] { return !dialog_->live_refresh_running(); }, 10000);
        pump_for(400);
        pump_until([this] { return !dialog_->live_refresh_running(); }, 10000);
    }

    // Selects the row of `trade_id` as a click on it does: the table takes the focus and scrolls
    // the row into view.
    void click_row(const QString& trade_id)
    {
        QTableView* table = dialog_->table();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data(Qt::UserRole).toString() == trade_id) {
                table->setFocus(Qt::MouseFocusReason);
                table->setCurrentIndex(table->model()->index(row, 1));
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no row for " << trade_id.toStdString();
    }

    Position position_of(const QWidget* pressed) const
    {
        const QWidget* card = dialog_->action_button(0)->parentWidget();
        return {page_->verticalScrollBar()->value(), dialog_->table()->verticalScrollBar()->value(),
                card->mapTo(dialog_.get(), QPoint(0, 0)).y(), pressed->mapTo(dialog_.get(), QPoint(0, 0)).y()};
    }

    // Opens a dialog with `open` (a click on `pressed`, which takes the focus as a click does), lets
    // `act` fill in and accept it, and waits for the window to settle; the positions before and
    // after, printed.
    std::pair<Position, Position> press(QWidget* pressed, const char* what, const std::function<void()>& open,
                                        std::function<void(QDialog&)> act)
    {
        const Position before = position_of(pressed);
        pressed->setFocus(Qt::MouseFocusReason);
        when_dialog_opens(std::move(act));
        open();
        // The focus goes back to the window, as a window manager gives it back once a dialog closes.
        dialog_->activateWindow();
        pump_until([this] { return dialog_->isActiveWindow(); }, 5000);
        settle();
        const Position after = position_of(pressed);
        const QWidget* focus = QApplication::focusWidget();
        const auto* focused_button = qobject_cast<const QPushButton*>(focus);
        std::printf("%s: y %d -> %d, page %d -> %d, table %d -> %d, card %d -> %d, focus on %s %s\n", what,
                    before.button_y, after.button_y, before.page, after.page, before.table, after.table, before.card_y,
                    after.card_y, focus ? focus->metaObject()->className() : "none",
                    focused_button ? qPrintable(focused_button->text()) : "");
        std::fflush(stdout);
        return {before, after};
    }

    std::pair<Position, Position> press(QPushButton* button, std::function<void(QDialog&)> act)
    {
        const std::string what = button->text().toStdString();
        return press(
            button, what.c_str(), [button] { button->click(); }, std::move(act));
    }

private:
    test_support::FakeQuoteServer quotes_;
    ScopedEnv env_;
    QTemporaryDir dir_;
    TradeStore store_;
    UiSettings ui_;
    QStringList warnings_;
    std::unique_ptr<TradeJournalDialog> dialog_;
    QScrollArea* page_ = nullptr;
};

// The page, the table and the card stayed where they were; with `button_too`, the button as well
// (a card whose texts change their number of lines moves its buttons with them).
void expect_kept(const std::pair<Position, Position>& moved, const char* what, bool button_too)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(moved.second.page, moved.first.page);
    EXPECT_EQ(moved.second.table, moved.first.table);
    EXPECT_EQ(moved.second.card_y, moved.first.card_y);
    if (button_too) {
        EXPECT_EQ(moved.second.button_y, moved.first.button_y);
    }
}

}  // namespace

TEST(JournalUnderX, ThePageStaysPutThroughEveryAction)
{
    if (!test_support::XvfbDisplay::installed()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    test_support::XvfbDisplay display(1366, 768);
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    const test_support::ChildRun run =
        test_support::run_case_on_display(display.name(), QStringLiteral("JournalUnderX.DISABLED_OnTheXServer"));
    std::printf("%s", qPrintable(run.output));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << "the case did not run";
}

// Run by the case above on its X server.
TEST(JournalUnderX, DISABLED_OnTheXServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    JournalWalk walk;
    TradeJournalDialog& d = walk.dialog();
    ASSERT_TRUE(d.isActiveWindow());
    ASSERT_GT(walk.page()->verticalScrollBar()->maximum(), 0) << "the page has nothing to scroll";
    walk.click_row(QStringLiteral("s28"));
    ASSERT_EQ(d.current_trade()->trade_id, QStringLiteral("s28"));
    QPushButton* buy_sell = d.action_button(1);
    ASSERT_EQ(buy_sell->text(), QStringLiteral("Buy/Sell Stock"));
    ASSERT_EQ(walk.position_of(buy_sell).page, 0);

    // Three transactions in a row, each pressed where the button was before.
    struct Transaction {
        const char* action;
        double shares;
    };
    const auto transaction = [](Transaction t) {
        return [t](QDialog& dialog) {
            part<ChoiceButtonGroup>(dialog, "actionButtons")->set_current_value(QString::fromLatin1(t.action));
            part<QDoubleSpinBox>(dialog, "sharesSpin")->setValue(t.shares);
            ok_of(dialog)->click();
        };
    };
    for (const Transaction& t : {Transaction{"sell", 50}, Transaction{"buy", 20}, Transaction{"sell", 10}}) {
        expect_kept(walk.press(buy_sell, transaction(t)), t.action, true);
    }
    EXPECT_DOUBLE_EQ(*d.current_trade()->stock_quantity, 160.0);

    expect_kept(walk.press(d.action_button(0),
                           [](QDialog& dialog) {
                               part<QTextEdit>(dialog, "noteEdit")->setPlainText(QStringLiteral("Held through"));
                               ok_of(dialog)->click();
                           }),
                "journal note", true);

    // The trade summary opened from the table, its Edit Trade saved.
    expect_kept(walk.press(
                    d.table(), "edit", [&d] { d.open_trade_summary(); },
                    [](QDialog& summary) {
                        when_dialog_opens([](QDialog& editor) {
                            part<QLineEdit>(editor, "feesEdit")->setText(QStringLiteral("2.50"));
                            editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
                        });
                        part<QPushButton>(summary, "editTradeButton")->click();
                        summary.reject();
                    }),
                "edit", true);
    EXPECT_DOUBLE_EQ(d.current_trade()->fees, 2.5);

    // A transaction on a trade further down, with the table scrolled to it.
    walk.click_row(QStringLiteral("s14"));
    ASSERT_GT(d.table()->verticalScrollBar()->value(), 0);
    expect_kept(walk.press(buy_sell, transaction({"sell", 30})), "sell further down", true);
    EXPECT_EQ(d.current_trade()->trade_id, QStringLiteral("s14"));

    // An option trade: a leg added, then both legs closed; the last close disables Close Leg.
    walk.click_row(QStringLiteral("o27"));
    expect_kept(walk.press(d.action_button(2),
                           [](QDialog& dialog) {
                               part<QDoubleSpinBox>(dialog, "strikeSpin")->setValue(170);
                               part<QLineEdit>(dialog, "expirationEdit")->setText(QStringLiteral("2030-01-18"));
                               part<QDoubleSpinBox>(dialog, "entrySpin")->setValue(1.10);
                               ok_of(dialog)->click();
                           }),
                "add leg", false);
    ASSERT_EQ(d.current_trade()->option_legs.size(), 2);
    for (const char* which : {"close leg", "close last leg"}) {
        expect_kept(walk.press(d.action_button(3),
                               [](QDialog& dialog) {
                                   part<QDoubleSpinBox>(dialog, "exitSpin")->setValue(2.0);
                                   ok_of(dialog)->click();
                               }),
                    which, false);
    }
    EXPECT_TRUE(d.current_trade()->is_closed());
    EXPECT_TRUE(walk.warnings().isEmpty()) << walk.warnings().join(QLatin1Char('\n')).toStdString();
}
