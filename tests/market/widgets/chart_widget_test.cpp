/*
 * Draws price charts from made-up daily closes and checks what ends up on the plot: the graphs and
 * their colours, the legend's columns and place, the tick labels and the pixels of a saved PNG.
 * Dates, closes and averages come from helpers with fixed formulas, so every run sees the same
 * data. The tests read the result through canvas(). Several keep that pointer over later plot
 * calls, so the widget has to go on drawing on the same plot object.
 */
#include "market/widgets/chart_widget.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <qcustomplot.h>

using market::ChartWidget;
using shared::UiSettings;

namespace {

// Walks back from Friday 2025-01-31 collecting weekdays, then reverses them, so the result is
// ascending and ends on that date. For n = 6 it starts on Friday the 24th, because the 25th and
// 26th are a weekend. Holidays are not left out.
std::vector<QDateTime> trading_days(int n)
{
    std::vector<QDateTime> out;
    QDate d(2025, 1, 31);
    std::vector<QDate> days;
    while (static_cast<int>(days.size()) < n) {
        if (d.dayOfWeek() <= 5) {
            days.push_back(d);
        }
        d = d.addDays(-1);
    }
    for (int i = n - 1; i >= 0; --i) {
        out.push_back(QDateTime(days[static_cast<size_t>(i)], QTime(0, 0), QTimeZone("America/New_York")));
    }
    return out;
}

// A slow rise with a swing of 3 around it, starting at exactly 100. A longer wave begins with the
// same values as a shorter one.
std::vector<double> wave(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(100.0 + 0.08 * i + 3.0 * std::sin(i / 9.0));
    }
    return v;
}

// Trailing mean with one output per input. The first w - 1 entries stay NaN because their window
// is not full: with w = 20 the first mean is at index 19 and covers 0 to 19. A series shorter than
// w gives NaN throughout.
std::vector<double> sma(const std::vector<double>& v, int w)
{
    std::vector<double> out(v.size(), std::nan(""));
    for (size_t i = static_cast<size_t>(w) - 1; i < v.size(); ++i) {
        double s = 0;
        for (size_t j = i + 1 - static_cast<size_t>(w); j <= i; ++j) {
            s += v[j];
        }
        out[i] = s / w;
    }
    return out;
}

int legend_columns(QCustomPlot* plot)
{
    return plot->legend->visible() ? plot->legend->columnCount() : 0;
}

// Compares each channel on its own, since blending shifts a drawn colour. A line at 0.95 opacity
// over white turns the red of #10b981 from 16 into about 28, just inside the tolerance of 12.
bool has_pixel_near(const QImage& img, const QColor& c, int tolerance = 12)
{
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(ChartWidget, ThemeColours)
{
    ChartWidget plain;
    EXPECT_EQ(plain.close_line_color().name(), "#7db7ff");
    EXPECT_EQ(plain.fill_color().name(), "#60a5fa");
    UiSettings night;
    night.theme = QStringLiteral("dark_night");
    ChartWidget paper(nullptr, &night);
    EXPECT_EQ(paper.close_line_color().name(), "#2563eb");
    EXPECT_EQ(paper.fill_color().name(), "#93c5fd");
    EXPECT_EQ(ChartWidget::ma_line_color("MA20").name(), "#f59e0b");
    EXPECT_EQ(ChartWidget::ma_line_color("MA50").name(), "#10b981");
    EXPECT_EQ(ChartWidget::ma_line_color("MA200").name(), "#ef4444");
    // The lookup is case-sensitive: "ma20" gets the grey that other unknown labels get, not the
    // colour of "MA20".
    EXPECT_EQ(ChartWidget::ma_line_color("ma20").name(), "#94a3b8");
}

TEST(ChartWidget, PriceSeriesWithFill)
{
    ChartWidget chart;
    const auto xs = trading_days(30);
    chart.plot_price_series(xs, wave(30), QStringLiteral("SPY"));
    QCustomPlot* plot = chart.canvas();
    ASSERT_EQ(plot->graphCount(), 3);  // fill baseline, fill, line
    EXPECT_EQ(plot->graph(2)->pen().color().name(), "#7db7ff");
    EXPECT_EQ(plot->graph(2)->pen().capStyle(), Qt::RoundCap);
    EXPECT_NEAR(plot->graph(1)->brush().color().alphaF(), 0.18, 0.01);
    EXPECT_FALSE(plot->legend->visible());

    // Empty input keeps the picture.
    chart.plot_price_series({}, {}, QStringLiteral("x"));
    EXPECT_EQ(plot->graphCount(), 3);
    // A first close that is not a number leaves the fill out.
    auto with_nan = wave(30);
    with_nan[0] = std::nan("");
    chart.plot_price_series(xs, with_nan, QStringLiteral("SPY"));
    // Down from three graphs to the line alone, so a plot call also removes the graphs of the one
    // before.
    EXPECT_EQ(plot->graphCount(), 1);
    // 30 dates against 29 closes: unequal lengths throw, while two empty inputs are ignored.
    EXPECT_THROW(chart.plot_price_series(xs, wave(29), QStringLiteral("SPY")), std::invalid_argument);
}

TEST(ChartWidget, LegendColumns)
{
    ChartWidget chart;
    const auto xs = trading_days(20);
    const auto close = wave(20);
    QCustomPlot* plot = chart.canvas();

    chart.plot_price_with_mas(xs, close, {}, QStringLiteral("t"));
    EXPECT_EQ(plot->legend->itemCount(), 1);
    EXPECT_EQ(legend_columns(plot), 1);

    chart.plot_price_with_mas(xs, close, {{"MA20", close}, {"MA50", close}}, QStringLiteral("t"));
    EXPECT_EQ(plot->legend->itemCount(), 3);
    // One column for the close and one for each average: 1 + 2 = 3.
    EXPECT_EQ(legend_columns(plot), 3);

    // One empty entry is left out of the drawing but still counts for the columns.
    chart.plot_price_with_mas(xs, close, {{"MA20", close}, {"MA50", {}}, {"MA200", close}}, QStringLiteral("t"));
    EXPECT_EQ(plot->legend->itemCount(), 3);
    // Three entries make 1 + 3 = 4 columns although three items are drawn. The wrap limit is read
    // here because three items cannot show a limit of four by the columns they fill.
    EXPECT_EQ(plot->legend->wrap(), 4);

    ChartWidget::MaLines five;
    for (const char* l : {"a", "b", "c", "d", "e"}) {
        five.push_back({QString::fromLatin1(l), close});
    }
    chart.plot_price_with_mas(xs, close, five, QStringLiteral("t"));
    // Five entries would make 1 + 5 = 6, but the limit stops at four and the rest go to a further
    // row.
    EXPECT_EQ(plot->legend->wrap(), 4);
    EXPECT_EQ(plot->graph(1)->pen().color().name(), "#94a3b8");
    EXPECT_NEAR(plot->graph(1)->pen().color().alphaF(), 0.95, 0.01);
}

// The legend stands in the upper left corner above the plot area, never over the curves, plot
// after plot; a plain series afterwards draws neither legend nor its row.
TEST(ChartWidget, TheLegendStandsAboveThePlotArea)
{
    ChartWidget chart;
    chart.resize(500, 220);
    chart.show();
    const auto xs = trading_days(126);
    const auto close = wave(126);
    QCustomPlot* plot = chart.canvas();
    // The second round repeats the plot on the same widget, so a legend or layout row left over
    // from the first would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        chart.plot_price_with_mas(xs, close, {{"MA20", sma(close, 20)}, {"MA50", sma(close, 50)}},
                                  QStringLiteral("SPY \u2013 last 6 months (Close + MAs)"));
        // The rectangles read below come from the layout, which has to be worked out now and not
        // at a later repaint.
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(plot->legend->visible());
        const QRect legend = plot->legend->outerRect();
        const QRect area = plot->axisRect()->rect();
        EXPECT_FALSE(legend.intersects(area));
        // QRect::bottom() is the last row inside the rectangle, so equality here would still mean
        // one shared row. The intersects() check above rules that out.
        EXPECT_LE(legend.bottom(), area.top());
        EXPECT_LT(legend.left(), plot->width() / 4);
        EXPECT_GE(area.height(), 100);
    }
    chart.plot_price_series(xs, close, QStringLiteral("SPY"));
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(plot->legend->visible());
    EXPECT_EQ(plot->plotLayout()->rowCount(), 2);  // the title and the plot area
}

TEST(ChartWidget, TickLabelSwitchTakesEffectAtNextPlot)
{
    ChartWidget chart;
    const auto xs = trading_days(20);
    chart.plot_price_series(xs, wave(20), QStringLiteral("t"));
    EXPECT_TRUE(chart.canvas()->xAxis->tickLabels());
    chart.set_hide_x_tick_labels(true);
    // The setter leaves the drawn axis alone; the next plot call applies the switch.
    EXPECT_TRUE(chart.canvas()->xAxis->tickLabels());
    chart.plot_price_series(xs, wave(20), QStringLiteral("t"));
    EXPECT_FALSE(chart.canvas()->xAxis->tickLabels());
    chart.clear_axes();
    EXPECT_EQ(chart.canvas()->graphCount(), 0);
}

TEST(ChartWidget, RendersToPng)
{
    UiSettings s;
    s.theme = QStringLiteral("light_day");
    ChartWidget chart(nullptr, &s);
    const auto xs = trading_days(126);
    // 200 closes more than are shown. The window starts at index 200 and MA200 has values from
    // index 199, so all three averages cover the whole chart without a gap.
    const auto closes = wave(326);
    const std::vector<double> window(closes.end() - 126, closes.end());
    auto tail = [](const std::vector<double>& v) { return std::vector<double>(v.end() - 126, v.end()); };
    chart.set_hide_x_tick_labels(false);
    chart.plot_price_with_mas(
        xs, window,
        {{"MA20", tail(sma(closes, 20))}, {"MA50", tail(sma(closes, 50))}, {"MA200", tail(sma(closes, 200))}},
        QStringLiteral("SPY \u2013 last 6 months (Close + MAs)"));

    QTemporaryDir dir;
    // The temporary directory goes away with the test; setting the variable keeps the image for a
    // look at it.
    const QString path = qEnvironmentVariableIsEmpty("KESTRAVA_CHART_PNG") ? dir.filePath("chart.png")
                                                                           : qEnvironmentVariable("KESTRAVA_CHART_PNG");
    ASSERT_TRUE(chart.save_png(path, 500, 300));
    QImage img(path);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(500, 300));
    const QString surface = chart.palette_colors().value("surface", "#ffffff");
    // A point in the outer corner, away from title and curves, shows the plain background.
    EXPECT_EQ(img.pixelColor(2, 2).name(), QColor(surface).name());
    EXPECT_TRUE(has_pixel_near(img, chart.close_line_color()));
    EXPECT_TRUE(has_pixel_near(img, ChartWidget::ma_line_color("MA50")));
    EXPECT_TRUE(has_pixel_near(img, ChartWidget::ma_line_color("MA200")));
}
