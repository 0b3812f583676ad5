/*
 * Pins how a trade thesis is turned into a sentence and how it is read from and written to JSON.
 * build_thesis_summary joins direction, timeline, expected move, tags and note into one text, and
 * thesis_move_phrase supplies the move part. thesis_fields_from_payload accepts loosely typed
 * stored values and normalises them into ThesisFields, which thesis_payload_json writes back with
 * a summary supplied by the caller.
 */
#include "kestrava/entry/thesis_summary.h"

#include <gtest/gtest.h>

using kestrava::ThesisFields;

namespace {

ThesisFields make(const char* direction, double low, double high, const char* unit, const char* mode, int low_days,
                  int high_days, QStringList tags = {}, const char* note = "")
{
    ThesisFields f;
    f.direction = QString::fromUtf8(direction);
    f.move_low = low;
    f.move_high = high;
    f.move_unit = QString::fromUtf8(unit);
    f.timeline_mode = QString::fromUtf8(mode);
    f.timeline_low_days = low_days;
    f.timeline_high_days = high_days;
    f.tags = std::move(tags);
    f.note = QString::fromUtf8(note);
    return f;
}

}  // namespace

TEST(ThesisSummary, Sentences)
{
    struct Case {
        ThesisFields fields;
        const char* expected;
    };
    // A high day count below the low one is raised to it, so 10 and 5 read as "the next 10 days".
    // The move is left out when its high end is 0, even with a low of 5; a low of 0 or equal ends
    // give a single figure. Trailing full stops are stripped from the note and one is added, so
    // "..." ends as "." and "setup!" as "setup!.". Tags come out in an order of their own, not the
    // order given.
    const Case cases[] = {
        {ThesisFields{}, "I am bullish on this setup over roughly 7-14 days."},
        {make("Bearish", 5, 10, "%", "range", 30, 30),
         "I am bearish on this setup over the next 30 days, with an expected move of about 5.00% to 10.00%."},
        {make("Neutral / Range", 0, 3, "$", "undetermined", 7, 14),
         "I expect this trade to stay range-bound with timing still undetermined, with an expected move of about "
         "3.00$."},
        {make("Volatile / Big Move", 4, 4, "%", "long_hold", 7, 14, {"hedge", "breakout", "earnings"},
              "Exit below the 50-day average..."),
         "I expect a larger move in either direction as a long-hold, with an expected move of about 4.00%. Thesis "
         "tags: "
         "Breakout, Earnings, Hedge. Exit below the 50-day average."},
        {make("Bullish", 0, 0, "%", "range", 1, 1), "I am bullish on this setup over the next 1 day."},
        {make("Bullish", 0, 0, "%", "range", 2, 2), "I am bullish on this setup over the next 2 days."},
        {make("Bullish", 0, 0, "%", "range", 10, 5), "I am bullish on this setup over the next 10 days."},
        {make("Bullish", 5, 0, "%", "range", 7, 14), "I am bullish on this setup over roughly 7-14 days."},
        {make("Bullish", 0, 0, "%", "range", 7, 14, {}, "..."), "I am bullish on this setup over roughly 7-14 days. ."},
        {make("Bullish", 0, 0, "%", "range", 7, 14, {}, "Stop at 45 ."),
         "I am bullish on this setup over roughly 7-14 days. Stop at 45 ."},
        {make("Bullish", 0, 0, "%", "range", 7, 14, {}, "Strong setup!"),
         "I am bullish on this setup over roughly 7-14 days. Strong setup!."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrava::build_thesis_summary(c.fields).toStdString(), c.expected);
    }
}

TEST(ThesisSummary, MovePhrases)
{
    // The ends are printed as entered, without sorting: 10 and 5 stay in that order. A gap of 0.01
    // is still a range, and 1000 gets no thousands separator.
    EXPECT_EQ(kestrava::thesis_move_phrase(make("Bullish", 10, 5, "%", "range", 7, 14)),
              QStringLiteral("10.00% to 5.00%"));
    EXPECT_EQ(kestrava::thesis_move_phrase(make("Bullish", 4.0, 4.01, "%", "range", 7, 14)),
              QStringLiteral("4.00% to 4.01%"));
    EXPECT_EQ(kestrava::thesis_move_phrase(make("Bullish", 0, 1000, "%", "range", 7, 14)), QStringLiteral("1000.00%"));
}

TEST(ThesisPayload, LoadsLenientlyAndWritesTheTenKeys)
{
    // Unconvertible numbers take the key's default instead of failing.
    const Json stored = {{"direction_label", " Bearish "},
                         {"move_low", "abc"},
                         {"move_high", "2.5"},
                         {"move_unit", "EUR"},
                         {"timeline_low_days", 30},
                         {"timeline_high_days", Json::array()},
                         {"timeline_mode", "Long Hold"},
                         {"tags", {"breakout", " earnings ", "nope"}},
                         {"note", "  n  "},
                         {"extra", 1}};
    const ThesisFields f = kestrava::thesis_fields_from_payload(stored);
    EXPECT_EQ(f.direction, QStringLiteral("Bearish"));
    EXPECT_EQ(f.move_low, 0.0);
    EXPECT_EQ(f.move_high, 2.5);
    EXPECT_EQ(f.move_unit, QStringLiteral("EUR"));  // the form falls back to "%"
    EXPECT_EQ(f.timeline_low_days, 30);
    // The array cannot be converted, so the high end takes its default of 14; that is below the
    // low end of 30 and is raised to 30.
    EXPECT_EQ(f.timeline_high_days, 30);
    // The stored label "Long Hold" is normalised to the key form that the summary and the written
    // payload use.
    EXPECT_EQ(f.timeline_mode, QStringLiteral("long_hold"));
    EXPECT_EQ(f.note, QStringLiteral("n"));

    const ThesisFields defaults = kestrava::thesis_fields_from_payload(Json::object());
    EXPECT_EQ(defaults.timeline_low_days, 7);
    EXPECT_EQ(defaults.timeline_high_days, 14);
    EXPECT_EQ(kestrava::thesis_fields_from_payload({{"timeline_low_days", "oops"}}).timeline_low_days, 7);
    // "nan" is text that a number parser may accept, yet it has to end up as the default, since a
    // NaN would fail every later ordering comparison.
    EXPECT_EQ(kestrava::thesis_fields_from_payload({{"move_low", "nan"}}).move_low, 0.0);

    // Reuses the loaded fields, so the output also shows what loading did to the tags: " earnings
    // " was trimmed and "nope" was dropped.
    ThesisFields out = f;
    out.direction = "Bearish";
    out.timeline_low_days = 10;
    out.timeline_high_days = 5;
    const Json payload = kestrava::thesis_payload_json(out, "text");
    // Comparing the dumped text fixes key order and number form as well as values: 0.0 stays a
    // decimal and the unknown "extra" key is gone. The high day count of 5 is raised to 10 on
    // writing too.
    EXPECT_EQ(payload.dump(), R"({"direction_label":"Bearish","move_low":0.0,"move_high":2.5,"move_unit":"EUR",)"
                              R"("timeline_mode":"long_hold","timeline_low_days":10,"timeline_high_days":10,)"
                              R"("tags":["breakout","earnings"],"note":"n","summary":"text"})");
}
