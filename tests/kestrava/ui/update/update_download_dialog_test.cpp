#include "kestrava/ui/update/update_download_dialog.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "support/event_pump.h"

using test_support::pump_until;

// The coordinator hides the dialog, then deletes it later. A progress tick in between would set a
// value, and a modal progress dialog's setValue runs the event loop, which may carry out that
// deletion while setValue still uses the dialog.
TEST(UpdateDownloadDialog, FollowsTheProgressWhileShownAndNotOnceHidden)
{
    QWidget window;
    window.show();
    auto* dialog = new kestrava::UpdateDownloadDialog(&window, QStringLiteral("Kestrava"));
    int asked = 0;
    std::int64_t received = 0;
    dialog->follow([&] {
        ++asked;
        received += 4096;
        return std::pair<std::int64_t, std::int64_t>{received, 1 << 20};
    });
    dialog->show();
    ASSERT_TRUE(pump_until([&] { return dialog->value() > 0; }, 3000));
    EXPECT_EQ(dialog->maximum(), 1000);
    EXPECT_TRUE(dialog->labelText().contains(" MB of 1.0 MB")) << dialog->labelText().toStdString();

    dialog->hide();
    const int asked_when_hidden = asked;
    const int value_when_hidden = dialog->value();
    test_support::pump_for(350);
    EXPECT_EQ(asked, asked_when_hidden);
    EXPECT_EQ(dialog->value(), value_when_hidden);
    delete dialog;
}
