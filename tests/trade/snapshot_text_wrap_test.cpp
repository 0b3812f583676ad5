/*
 * Checks two line wrappers: wrap_text limits lines by character count, wrap_text_to_width by a
 * width that a caller's function measures.
 */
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
    // "Short call can" is exactly 14 characters and stays whole, so the limit is inclusive. A
    // break may follow a hyphen, and a word longer than the width is cut. Leading and inner blanks
    // stay, trailing ones go, and tabs and newlines become spaces.
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
    }
}

TEST(SnapshotTextWrap, WrapToAMeasuredWidth)
{
    // One unit per character, three for a W.
    const auto advance = [](const QString& line) { return double(line.size() + 2 * line.count(QLatin1Char('W'))); };
    const struct {
        const char* text;
        double width;
        QStringList lines;
    } cases[] = {
        {"Main job: decide whether you still want the stock at that basis.",
         40,
         {"Main job: decide whether you still want", "the stock at that basis."}},
        {"short text", 40, {"short text"}},
        {"WWWWW wide", 10, {"WWW", "WW w", "ide"}},  // a word wider than the room is split
        {"", 10, {}},
    };
    // Three W's measure 9 and a fourth would make 12, past the limit of 10, so the word is cut
    // there. The first line of the long sentence measures 39, and "the" would take it to 43.
    for (const auto& c : cases) {
        const QStringList lines = wrap_text_to_width(c.text, c.width, advance);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const QString& line : lines) {
            EXPECT_LE(advance(line), c.width) << line.toStdString();
        }
    }
}
