#pragma once
// Screens of the sizes every window must fit. A test that opens windows on them runs itself again,
// once per size, in a child process whose offscreen platform has one screen of that size, the one
// every window opens on, as on a small laptop. The test programs' main gives the child that
// screen when KESTRAVA_TEST_SCREEN names a size ("1366x768").
//
//   if (const auto screen = test_support::test_screen_size()) {
//       ...open the windows, check them with gtest's macros...
//       return;
//   }
//   for (const QSize size : test_support::FIT_SCREEN_SIZES) {
//       const auto run = test_support::rerun_on_screen(size);
//       EXPECT_TRUE(run.passed) << run.output.toStdString();
//   }
#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace test_support {

inline constexpr QSize FIT_SCREEN_SIZES[] = {{1366, 768}, {1024, 600}};

// The size KESTRAVA_TEST_SCREEN names: set in a child of rerun_on_screen, none otherwise.
std::optional<QSize> test_screen_size();

// The offscreen platform's configuration ("configfile") with one screen of `size` at (0, 0).
QByteArray offscreen_screen_configuration(QSize size);

struct ScreenRun {
    bool passed = false;
    QString output;  // the child's whole output, for the failure message
};

// Runs the current test again, alone, in a child process on a screen of `size`.
ScreenRun rerun_on_screen(QSize size);

}  // namespace test_support
