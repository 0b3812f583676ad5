// The main window brought to the front at start and again a moment later: the second time leaves
// alone a window the user has opened meanwhile, and otherwise shows, restores and activates it.
#include "kestrava/ui/shell/window_forward.h"

#include "support/event_pump.h"

#include <QApplication>
#include <QDialog>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using kestrava::bring_window_forward;

namespace {

constexpr int AGAIN_AFTER_MS = 150;

// `earlier` stands for a window that was open before the main window came: made active again, it
// opens nothing.
TEST(WindowForward, AWindowOpenedBeforeTheSecondCallStaysInFront)
{
    struct Case {
        const char* what;
        // 50 ms after the first call; the window opened, if any.
        std::function<std::unique_ptr<QWidget>(QWidget& main, QWidget& earlier)> act;
        bool main_in_front;
    };
    const Case cases[] = {
        {"another window made active, none opened",
         [](QWidget&, QWidget& earlier) {
             earlier.activateWindow();
             return std::unique_ptr<QWidget>();
         },
         true},
        {"a dialog of the main window opened",
         [](QWidget& main, QWidget&) {
             auto dialog = std::make_unique<QDialog>(&main);
             dialog->show();
             return std::unique_ptr<QWidget>(std::move(dialog));
         },
         false},
        {"a window of its own opened",
         [](QWidget&, QWidget&) {
             auto window = std::make_unique<QWidget>();
             window->show();
             return window;
         },
         false},
        {"a tool tip shown",
         [](QWidget& main, QWidget& earlier) {
             earlier.activateWindow();
             QToolTip::showText(main.mapToGlobal(QPoint(5, 5)), QStringLiteral("tip"), &main);
             return std::unique_ptr<QWidget>();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget earlier;
        earlier.show();
        QWidget main;
        main.show();
        bring_window_forward(
            main, [] { return false; }, AGAIN_AFTER_MS);
        ASSERT_TRUE(test_support::pump_until([&] { return QApplication::activeWindow() == &main; }));
        test_support::pump_for(50);
        const std::unique_ptr<QWidget> opened = c.act(main, earlier);
        ASSERT_TRUE(test_support::pump_until([&] { return QApplication::activeWindow() != &main; }));
        test_support::pump_for(AGAIN_AFTER_MS * 2);
        EXPECT_EQ(QApplication::activeWindow() == &main, c.main_in_front);
        QToolTip::hideText();
    }
}

TEST(WindowForward, TheSecondCallRestoresAMinimizedWindowAndLeavesAClosingOneAlone)
{
    {
        QWidget main;
        main.show();
        bring_window_forward(
            main, [] { return false; }, AGAIN_AFTER_MS);
        main.showMinimized();
        test_support::pump_for(AGAIN_AFTER_MS * 2);
        EXPECT_FALSE(main.isMinimized());
        EXPECT_TRUE(main.isVisible());
    }
    {
        QWidget main;
        bool closing = false;
        main.show();
        bring_window_forward(
            main, [&closing] { return closing; }, AGAIN_AFTER_MS);
        closing = true;
        main.hide();
        test_support::pump_for(AGAIN_AFTER_MS * 2);
        EXPECT_FALSE(main.isVisible());
    }
}

}  // namespace
