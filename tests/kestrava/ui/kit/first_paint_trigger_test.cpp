#include "kestrava/ui/kit/first_paint_trigger.h"

#include "support/event_pump.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using test_support::pump_for;
using test_support::pump_until;

class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

struct Runs {
    int count = 0;
    int paints_at_first = -1;
    qint64 ms_at_first = -1;
};

}  // namespace

// The work starts once, after the widget's first paint, however often it paints later.
TEST(FirstPaintTrigger, RunsOnceAfterTheFirstPaint)
{
    CountingWidget widget;
    widget.resize(200, 100);
    Runs runs;
    kestrava::FirstPaintTrigger trigger(
        &widget,
        [&] {
            if (runs.count++ == 0) {
                runs.paints_at_first = widget.paints;
            }
        },
        nullptr);
    widget.show();
    trigger.arm();
    EXPECT_TRUE(trigger.pending());
    ASSERT_TRUE(pump_until([&] { return runs.count > 0; }, 2000));
    EXPECT_GE(runs.paints_at_first, 1);
    EXPECT_FALSE(trigger.pending());
    widget.update();
    pump_for(1200);  // past the one-second fallback
    EXPECT_EQ(runs.count, 1);
    EXPECT_GE(widget.paints, 2);
}

// A widget that will not paint does not hold the work back: not visible, it starts on the next
// turn of the event loop; visible but never painting, after a second.
TEST(FirstPaintTrigger, RunsWithoutAPaintWhenNoneComes)
{
    struct Case {
        const char* name;
        bool shown;
        qint64 earliest_ms;
        qint64 latest_ms;
    };
    for (const Case& c : {Case{"never shown", false, 0, 500}, Case{"shown, paints held", true, 900, 3000}}) {
        SCOPED_TRACE(c.name);
        CountingWidget widget;
        widget.resize(200, 100);
        if (c.shown) {
            widget.setUpdatesEnabled(false);
            widget.show();
        }
        Runs runs;
        QElapsedTimer clock;
        kestrava::FirstPaintTrigger trigger(
            &widget,
            [&] {
                if (runs.count++ == 0) {
                    runs.ms_at_first = clock.elapsed();
                }
            },
            nullptr);
        clock.start();
        trigger.arm();
        ASSERT_TRUE(pump_until([&] { return runs.count > 0; }, 3000));
        EXPECT_GE(runs.ms_at_first, c.earliest_ms);
        EXPECT_LE(runs.ms_at_first, c.latest_ms);
        EXPECT_EQ(widget.paints, 0);
        pump_for(1200);
        EXPECT_EQ(runs.count, 1);
    }
}

// Cancelled work never starts, not even from the timers of that arming; armed again, it starts.
TEST(FirstPaintTrigger, CancelledWorkNeverStarts)
{
    CountingWidget widget;
    widget.resize(200, 100);
    int runs = 0;
    kestrava::FirstPaintTrigger trigger(
        &widget, [&] { ++runs; }, nullptr);
    widget.show();
    trigger.arm();
    trigger.cancel();
    EXPECT_FALSE(trigger.pending());
    pump_for(1200);
    EXPECT_EQ(runs, 0);
    EXPECT_GE(widget.paints, 1);

    trigger.arm();
    widget.update();
    ASSERT_TRUE(pump_until([&] { return runs > 0; }, 2000));
    pump_for(1200);
    EXPECT_EQ(runs, 1);
}
