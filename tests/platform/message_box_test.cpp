#include "platform/message_box.h"

#include <gtest/gtest.h>

TEST(MessageBox, LinuxHasNoSystemBoxSoTheCallerWritesTheMessage)
{
    // False tells the start-up code to write the message to standard error itself.
    EXPECT_FALSE(platform::show_error_message_box(QStringLiteral("Title"), QStringLiteral("Text")));
}
