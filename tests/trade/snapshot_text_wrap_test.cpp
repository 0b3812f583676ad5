#include "trade/snapshot_text_wrap.h"

#include <gtest/gtest.h>

using namespace trade;

TEST(SnapshotTextWrap, GreedyLines)
{
    const struct {
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"Below short call", 12, {"Below short", "call"}},
        {"Short call can decay away", 14, {"Short call can", "decay away"}},
        {"Prepare for covered-call phase", 14, {"Prepare for", "covered-call", "phase"}},
        {"covered-call phase", 10, {"covered-", "call phase"}},
        {"Supercalifragilistic", 8, {"Supercal", "ifragili", "stic"}},
        {"  lead  and   gaps  ", 20, {"  lead  and   gaps"}},
        {"", 10, {}},
        {"   ", 10, {}},
        {"a\tb\nc", 10, {"a b c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
    }
}
