/*
 * Checks the payoff chart and cycle diagram renderers, and the entry points that choose between
 * them, by decoding the PNG bytes and looking at pixels. Picture sizes tell which renderer and
 * format ran, and counts of exact fill colours show which areas were drawn. Thin marker lines are
 * looked up at the column computed for their price. Input that cannot be drawn is expected to give
 * empty bytes, except for price and profit lists of different lengths, which throw.
 */
#include "trade/payoff_curve.h"
#include "trade/snapshot_plan.h"
#include "trade/widgets/cycle_diagram_renderer.h"
#include "trade/widgets/payoff_chart_renderer.h"
#include "trade/widgets/trade_snapshot_render.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace trade;

namespace {

// Bytes that do not load record a failure and return a null image. Its size is 0 by 0, so later
// size checks fail too instead of crashing.
QImage decode(const QByteArray& png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

// Counts exact matches only, so blended pixels at smoothed edges are left out. That suits flat
// fills and thick lines; thin markers need the tolerance of the column search.
int count_color(const QImage& image, const char* hex)
{
    const QRgb wanted = QColor(QString::fromLatin1(hex)).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixel(x, y) == wanted ? 1 : 0;
        }
    }
    return n;
}

PayoffChartInput chart_of(std::vector<double> xs, std::vector<double> ys, FigureSize size = PAYOFF_FIGSIZE)
{
    PayoffChartInput chart;
    chart.xs = std::move(xs);
    chart.ys = std::move(ys);
    chart.title = "Test Snapshot";
    chart.subtitle = "SPY entry-shape preview from current review terms";
    chart.spot = 100.0;
    chart.strikes = {95.0, 105.0};
    // Read from the chart's own lists, because the parameters have already been moved from at this
    // point. Doing this before the two moves into the chart would find no data.
    chart.breakevens = infer_breakevens(chart.xs, chart.ys);
    chart.figsize = size;
    return chart;
}

SnapshotCycleSpec cycle_spec(std::vector<SnapshotOutcome> outcomes)
{
    // Filled by position: title, subtitle, setup title and lines, focus title and lines, outcomes,
    // footer. The second setup line is deliberately blank, so each picture also has to cope with
    // an empty line.
    return {"Wheel Snapshot",   "SPY wheel view in covered-call phase.",   "Current Phase",     {"Spot ~ $100.00", ""},
            "What Matters Now", {"The stock position is the anchor now."}, std::move(outcomes), "Footer."};
}

// The most pixels of one colour (each channel within `tolerance`) in any pixel column within two
// pixels of `x`, between `top` and `bottom`.
int column_color_run(const QImage& image, double x, int top, int bottom, const char* hex, int tolerance = 48)
{
    const QColor wanted(QString::fromLatin1(hex));
    int best = 0;
    // Rounding and smoothing can shift a marker sideways, hence five columns: for x = 307.7 they
    // are 306 to 310. Matching pixels need not be adjacent, so a dashed line counts by its inked
    // part.
    for (int column = static_cast<int>(std::lround(x)) - 2; column <= static_cast<int>(std::lround(x)) + 2; ++column) {
        int n = 0;
        for (int y = top; y <= bottom; ++y) {
            const QColor c = image.pixelColor(column, y);
            n += std::abs(c.red() - wanted.red()) <= tolerance && std::abs(c.green() - wanted.green()) <= tolerance &&
                         std::abs(c.blue() - wanted.blue()) <= tolerance
                     ? 1
                     : 0;
        }
        // Taking the best column instead of the sum keeps a line spread over two columns from
        // counting twice.
        best = std::max(best, n);
    }
    return best;
}

}  // namespace

TEST(PayoffChartRenderer, SizesAndAreas)
{
    const std::vector<double> xs = {60, 80, 100, 120, 140};
    // A loss of 250 up to 100, then a rise of 100 per point: the line crosses zero at 102.5, which
    // gives both a profit and a loss area.
    const std::vector<double> ys = {-250, -250, -250, 1750, 3750};
    const struct {
        FigureSize size;
        int width;
        int height;
    } sizes[] = {{PAYOFF_FIGSIZE, 640, 426}, {PAYOFF_FULL_FIGSIZE, 740, 495}};
    for (const auto& s : sizes) {
        const QImage image = decode(render_payoff_snapshot_png(chart_of(xs, ys, s.size)));
        EXPECT_EQ(image.width(), s.width);
        EXPECT_EQ(image.height(), s.height);
        EXPECT_GT(count_color(image, "#dff6ea"), 100);  // profit area
        EXPECT_GT(count_color(image, "#fde8e7"), 100);  // loss area
        EXPECT_GT(count_color(image, "#2457c5"), 100);  // the curve
    }
    // Never below zero: no loss area at all.
    const QImage gains = decode(render_payoff_snapshot_png(chart_of(xs, {0, 10, 20, 30, 40})));
    EXPECT_GT(count_color(gains, "#dff6ea"), 100);
    // The lowest value is exactly 0, and touching the zero line must not colour any loss.
    EXPECT_EQ(count_color(gains, "#fde8e7"), 0);
    // A flat line still draws.
    EXPECT_FALSE(render_payoff_snapshot_png(chart_of(xs, {5, 5, 5, 5, 5})).isEmpty());
}

TEST(PayoffChartRenderer, NothingToDrawAndBadInput)
{
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({}, {})).isEmpty());
    // A missing list means nothing to draw even though the lengths differ; the exception below
    // needs two lists that both hold values.
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({1, 2}, {})).isEmpty());
    EXPECT_THROW(render_payoff_snapshot_png(chart_of({1, 2, 3}, {1, 2})), std::invalid_argument);
}

TEST(CycleDiagramRenderer, SizesAndTones)
{
    // Only the first three outcomes get a box. Their tones give the first three fills checked
    // below; the other two belong to the setup and focus boxes.
    const std::vector<SnapshotOutcome> outcomes = {{"Below short call", {"Call can expire"}, "green"},
                                                   {"Near short call", {"Upside is getting capped"}, "amber"},
                                                   {"Hard drop", {"Stock dominates the risk"}, "red"},
                                                   {"Never drawn", {"fourth"}, "violet"}};
    const QImage full = decode(render_cycle_snapshot_png(cycle_spec(outcomes)));
    EXPECT_EQ(full.size(), QSize(800, 560));
    for (const char* fill : {"#dff6ea", "#fff4d6", "#fde8e7", "#e8f0ff", "#f1eafe"}) {
        EXPECT_GT(count_color(full, fill), 1000) << fill;
    }
    const QImage compact = decode(render_cycle_snapshot_png(cycle_spec(outcomes), CYCLE_COMPACT_FIGSIZE));
    EXPECT_EQ(compact.size(), QSize(700, 490));

    // No outcomes: setup and focus boxes only.
    const QImage bare = decode(render_cycle_snapshot_png(cycle_spec({})));
    EXPECT_EQ(count_color(bare, "#dff6ea"), 0);
    EXPECT_GT(count_color(bare, "#f1eafe"), 1000);
    // An unknown tone is drawn in the neutral blue, more of it than the setup box alone.
    const QImage neutral = decode(render_cycle_snapshot_png(cycle_spec({{"Odd", {}, "violet"}})));
    // The setup box already uses this blue, so the plain count proves nothing; only the surplus
    // over the picture without outcomes shows the extra box.
    EXPECT_GT(count_color(neutral, "#e8f0ff"), count_color(bare, "#e8f0ff") + 1000);
}

TEST(SnapshotRender, PayloadAndTradeEntries)
{
    const std::vector<SnapshotLeg> legs = {SnapshotLeg::option("BUY", "CALL", 100, "2025-06-20", 1, 2.5)};
    // The last argument defaults to the compact format. Passing false gives the full one: 740 by
    // 495 instead of 640 by 426 for the chart, and 800 by 560 instead of 700 by 490 for the cycle
    // diagram.
    const QImage compact = decode(build_payload_snapshot_png(Json{{"spot", 100}}, legs));
    EXPECT_EQ(compact.size(), QSize(640, 426));
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"spot", 100}}, legs, 1, false)).size(), QSize(740, 495));
    // The strategy key alone selects the cycle diagram, and no spot is needed for it.
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"strategy_key", "pmcc"}}, legs, 1, false)).size(),
              QSize(800, 560));
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"strategy_key", "pmcc"}}, legs)).size(), QSize(700, 490));
    EXPECT_TRUE(build_payload_snapshot_png(Json::object(), {}).isEmpty());
    OptionTrade t;
    EXPECT_TRUE(build_trade_snapshot_png(t).isEmpty());
}

TEST(PayoffChartRenderer, AbsurdNumbersFallBackOrDrawEveryMarker)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The spot centres the price range and the premium shifts the whole curve, so one bad number
    // reaches every point. With a spot of 1e308 the prices stay finite, but multiplying by 100
    // shares overflows.
    const struct {
        const char* name;
        Json spot;
        Json qty;
        Json mid;
        bool draws;
    } cases[] = {
        {"NaN premium", 100.0, 1, nan, false},
        {"infinite premium", 100.0, 1, inf, false},
        {"negative infinite premium", 100.0, 1, -inf, false},
        {"spot of 1e308", 1e308, 1, 2.5, false},       // the P/L overflows to infinity
        {"spot of 1e260", 1e260, 1, 2.5, false},       // finite, beyond what a chart can scale to
        {"quantity of 1e18", 100.0, 1e18, 2.5, true},  // P/L in the 1e21: still drawn, every marker too
        {"plain trade", 100.0, 1, 2.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Strike 95 plus a premium of 2.5 puts the breakeven at 97.5 whatever the quantity, so
        // both drawable rows share the same marker positions.
        const std::vector<SnapshotLeg> legs = {SnapshotLeg::option("BUY", "CALL", 95.0, "2025-06-20", c.qty, c.mid)};
        const QByteArray png = build_payload_snapshot_png(Json{{"spot", c.spot}}, legs);
        if (!c.draws) {
            EXPECT_TRUE(png.isEmpty());
            continue;
        }
        const QImage image = decode(png);
        ASSERT_EQ(image.size(), QSize(640, 426));
        EXPECT_GT(count_color(image, "#2457c5"), 100);  // the curve
        // The plot area of the compact chart, and the pixel column of a price on it.
        const int left = 64;
        const int width = 640 - 64 - 19;
        const int top = 68;
        const int bottom = 426 - 85;
        // The axis runs from 60 to 140 across 557 pixels: 95 falls at about 307.7, 97.5 at 325.1
        // and 100 at 342.5. The five-column searches around them do not overlap, so one marker
        // cannot pass for another.
        const auto column = [&](double price) { return left + (price - 60.0) / (140.0 - 60.0) * width; };
        const int height = bottom - top;
        // The plot is 273 pixels high, so the strike needs more than 54 matching pixels and the
        // other two more than 91. The edge rows are left out of the search.
        EXPECT_GT(column_color_run(image, column(95.0), top + 1, bottom - 1, "#9ca3af"), height / 5) << "strike";
        EXPECT_GT(column_color_run(image, column(97.5), top + 1, bottom - 1, "#9a6700"), height / 3) << "breakeven";
        EXPECT_GT(column_color_run(image, column(100.0), top + 1, bottom - 1, "#4a566b"), height / 3) << "entry spot";
    }
}

TEST(PayoffChartRenderer, PointsThatCannotBeDrawnAreLeftOut)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only NaN and infinite P/L: no picture rather than axes without a curve.
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({60, 100, 140}, {nan, inf, -inf})).isEmpty());
    // Some finite points are drawn, the others leave gaps.
    const QImage partial =
        decode(render_payoff_snapshot_png(chart_of({60, 80, 100, 120, 140}, {-250, -250, inf, 1750, 3750})));
    // Without the value at 100, the pieces from 60 to 80 and from 120 to 140 still have two finite
    // neighbours each and can be drawn.
    EXPECT_GT(count_color(partial, "#2457c5"), 100);
    // A single price has no width to draw on.
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({100}, {5})).isEmpty());
}
