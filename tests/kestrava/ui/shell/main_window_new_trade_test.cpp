/*
 * Drives the entry dialog from the menu and from the home screen's signal, and checks that the
 * window swaps its home screen only after a trade was saved. Both runs block in a modal dialog, so
 * each queues a zero-delay timer first that finds the dialog as the active modal widget and
 * answers it. The pointer to the original screen is kept for comparison.
 */
#include "kestrava/ui/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "support/fake_quote_client.h"

namespace {

// The metric values once the screen shows the journal's figures.
QStringList home_metric_values(const kestrava::HomeScreen* screen)
{
    QElapsedTimer clock;
    clock.start();
    // Handles events so that the figures can arrive, for up to 10 seconds; after that the labels
    // are returned as they stand and the caller's comparison decides.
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

QAction* new_trade_action(kestrava::MainWindow& win)
{
    for (QAction* top : win.menuBar()->actions()) {
        for (QAction* a : top->menu()->actions()) {
            if (a->text() == QStringLiteral("New Trade") + QChar(0x2026)) {
                return a;
            }
        }
    }
    return nullptr;
}

}  // namespace

TEST(MainWindowNewTrade, HomeIsRebuiltOnlyWhenTheEntryEndsAccepted)
{
    test_support::ScopedDefaultQuoteClient quotes(std::make_shared<test_support::FakeQuoteClient>());
    kestrava::MainWindow win(kestrava::UiSettings{});
    // Starts from an empty journal, so one saved trade gives a count of exactly 1 below.
    win.store()->save_trades({});
    QPointer<kestrava::HomeScreen> first = win.home_screen();

    bool modal = false;
    QTimer::singleShot(0, [&modal] {
        if (auto* dialog = qobject_cast<kestrava::TradeEntryDialog*>(QApplication::activeModalWidget())) {
            modal = dialog->isModal();
            dialog->reject();
        }
    });
    QAction* action = new_trade_action(win);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(win.home_screen(), first.data());

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<kestrava::TradeEntryDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QLineEdit*>(QStringLiteral("symbolEdit"))->setText(QStringLiteral("AAPL"));
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("stockEntryPrice"))->setValue(150.0);
            dialog->save_trade();
            // A save that is refused leaves the dialog open; rejecting it ends the modal loop, so
            // the test fails on its checks instead of hanging.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        }
    });
    emit win.home_screen()->new_trade_requested();
    EXPECT_NE(win.home_screen(), first.data());
    ASSERT_EQ(win.store()->load_trades().size(), 1u);
    EXPECT_EQ(home_metric_values(win.home_screen()).value(0), QStringLiteral("1"));
    win.store()->save_trades({});
}
