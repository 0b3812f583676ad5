#include "trade/payoff_curve.h"
#include "trade/snapshot_plan.h"
#include "trade/widgets/cycle_diagram_renderer.h"
#include "trade/widgets/payoff_chart_renderer.h"
#include "trade/widgets/trade_snapshot_render.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace trade;

namespace {

QImage decode(const QByteArray& png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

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
    chart.breakevens = infer_breakevens(chart.xs, chart.ys);
    chart.figsize = size;
    return chart;
}

SnapshotCycleSpec cycle_spec(std::vector<SnapshotOutcome> outcomes)
{
    return {"Wheel Snapshot", "SPY wheel view in covered-call phase.", "Current Phase", {"Spot ~ $100.00", ""},
            "What Matters Now", {"The stock position is the anchor now."}, std::move(outcomes), "Footer."};
}

}  // namespace

TEST(PayoffChartRenderer, SizesAndAreas)
{
    const std::vector<double> xs = {60, 80, 100, 120, 140};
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
    EXPECT_EQ(count_color(gains, "#fde8e7"), 0);
    // A flat line still draws.
    EXPECT_FALSE(render_payoff_snapshot_png(chart_of(xs, {5, 5, 5, 5, 5})).isEmpty());
}

TEST(PayoffChartRenderer, NothingToDrawAndBadInput)
{
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({}, {})).isEmpty());
    EXPECT_TRUE(render_payoff_snapshot_png(chart_of({1, 2}, {})).isEmpty());
    EXPECT_THROW(render_payoff_snapshot_png(chart_of({1, 2, 3}, {1, 2})), std::invalid_argument);
}

TEST(CycleDiagramRenderer, SizesAndTones)
{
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
    EXPECT_GT(count_color(neutral, "#e8f0ff"), count_color(bare, "#e8f0ff") + 1000);
}

TEST(SnapshotRender, PayloadAndTradeEntries)
{
    const std::vector<SnapshotLeg> legs = {SnapshotLeg::option("BUY", "CALL", 100, "2025-06-20", 1, 2.5)};
    const QImage compact = decode(build_payload_snapshot_png(Json{{"spot", 100}}, legs));
    EXPECT_EQ(compact.size(), QSize(640, 426));
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"spot", 100}}, legs, 1, false)).size(), QSize(740, 495));
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"strategy_key", "pmcc"}}, legs, 1, false)).size(), QSize(800, 560));
    EXPECT_EQ(decode(build_payload_snapshot_png(Json{{"strategy_key", "pmcc"}}, legs)).size(), QSize(700, 490));
    EXPECT_TRUE(build_payload_snapshot_png(Json::object(), {}).isEmpty());
    TradeRecord t;
    EXPECT_TRUE(build_trade_snapshot_png(t).isEmpty());
}
