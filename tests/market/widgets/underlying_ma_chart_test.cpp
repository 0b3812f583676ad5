/*
 * Checks the moving-average panel in two ways: closes are handed straight to its movement bar, or
 * a symbol is loaded through a fake client or a local HTTP server. Label texts are compared with
 * their rich-text markup, so the colour of a rise or fall is tested along with the numbers. One
 * 91-bar series with a known high, low and last close backs the detailed summary checks. Other
 * tests cover what a failed load, a clear and a silent server leave behind, and how the labels
 * wrap in a narrow window.
 */
#include "market/widgets/underlying_ma_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <qcustomplot.h>

#include "market/widgets/chart_widget.h"
#include "quote/http_quote_client.h"
#include "shared/app_style.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"

using market::UnderlyingMovingAverageChart;
using shared::UiSettings;

namespace {

// Stands in a movement label for a value that cannot be computed.
const QString kDash = QStringLiteral("\u2014");

UiSettings dark()
{
    UiSettings s;
    s.theme = QStringLiteral("dark_graphite");
    s.scale = 1.0;
    return s;
}

UiSettings light()
{
    UiSettings s;
    s.theme = QStringLiteral("light_day");
    s.scale = 1.0;
    return s;
}

std::vector<QString> label_texts(const UnderlyingMovingAverageChart& panel)
{
    std::vector<QString> out;
    for (QLabel* l : panel.movement_labels()) {
        out.push_back(l->text());
    }
    return out;
}

// The seven labels as they read without data, in panel order. The same order gives the indexes
// used below: 0 is Today, 1 Prev, 2 7D, 3 15D, 4 30D, 5 60D and 6 90D.
std::vector<QString> missing_texts()
{
    std::vector<QString> out;
    for (const char* n : {"Today", "Prev", "7D", "15D", "30D", "60D", "90D"}) {
        out.push_back(QString::fromLatin1(n) + QStringLiteral(": ") + kDash);
    }
    return out;
}

// Element i is start + step * i, so the last one is start + step * (n - 1): ramp(90, 100, 0.1)
// ends at 108.9.
std::vector<double> ramp(int n, double start, double step)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(start + step * i);
    }
    return v;
}

// 91 closes: 100 ninety bars back, a high of 110, a low of 95, last 103.5.
std::vector<double> summary_series()
{
    std::vector<double> c(91, 100.0);
    c[30] = 110.0;
    c[60] = 95.0;
    c[90] = 103.5;
    return c;
}

// Consecutive calendar days, weekends included, oldest first and ending at last. With 91 days,
// index 30 lies 60 days before 2025-01-31, on 2024-12-02, and index 60 falls on 2025-01-01; the
// summary test expects these two dates for the high and the low.
std::vector<QDateTime> days(int n, QDate last = QDate(2025, 1, 31))
{
    std::vector<QDateTime> out;
    for (int i = n - 1; i >= 0; --i) {
        out.push_back(QDateTime(last.addDays(-i), QTime(0, 0), QTimeZone("America/New_York")));
    }
    return out;
}

}  // namespace

TEST(UnderlyingMaChart, LayoutAndScale)
{
    UiSettings s = dark();
    s.scale = 1.25;
    UnderlyingMovingAverageChart panel(nullptr, &s);
    auto* outer = qobject_cast<QVBoxLayout*>(panel.layout());
    ASSERT_NE(outer, nullptr);
    // The unscaled margin is 8, and 8 * 1.25 = 10. The title's 10 points would be 12.5 and come
    // out as 12.
    EXPECT_EQ(outer->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(outer->spacing(), 5);
    ASSERT_EQ(outer->count(), 4);
    EXPECT_EQ(outer->itemAt(0)->widget(), panel.title_label());
    EXPECT_EQ(outer->itemAt(1)->widget(), panel.summary_label());
    EXPECT_EQ(outer->itemAt(3)->widget(), panel.chart());
    EXPECT_EQ(outer->stretch(3), 1);
    EXPECT_EQ(panel.title_label()->text(), QStringLiteral("Underlying \u2013 Moving Averages"));
    EXPECT_EQ(panel.title_label()->font().pointSize(), 12);
    EXPECT_TRUE(panel.title_label()->font().bold());
    EXPECT_EQ(panel.movement_labels()[0]->font().pointSize(), 11);
    // Before the first update a label is a bare dash; the period name appears only once closes,
    // even an empty list, have been passed in.
    EXPECT_EQ(panel.movement_labels()[0]->text(), kDash);
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());
    EXPECT_TRUE(panel.chart()->hide_x_tick_labels());
    EXPECT_TRUE(panel.latest_snapshot().empty());

    UiSettings zero = dark();
    // A scale of 0 must not shrink anything to nothing: the margins and the title font come out at
    // their unscaled sizes.
    zero.scale = 0.0;
    UnderlyingMovingAverageChart unscaled(nullptr, &zero);
    EXPECT_EQ(unscaled.layout()->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(unscaled.title_label()->font().pointSize(), 10);
}

TEST(UnderlyingMaChart, ColoursByTheme)
{
    // Null settings are allowed and give the same bright colours as dark_graphite.
    UnderlyingMovingAverageChart d(nullptr, nullptr);
    EXPECT_EQ(d.pos_color(), "#7ee787");
    EXPECT_EQ(d.neg_color(), "#ff7b72");
    UiSettings night;
    // Despite its name this theme uses the darker pair that light_day also gets, so the colours
    // cannot be derived from a "dark" prefix.
    night.theme = QStringLiteral("dark_night");
    UnderlyingMovingAverageChart n(nullptr, &night);
    EXPECT_EQ(n.pos_color(), "#0a7d12");
    EXPECT_EQ(n.neg_color(), "#b00020");
}

TEST(UnderlyingMaChart, MovementLabels)
{
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);

    panel.update_movement_bar_from_close({});
    EXPECT_EQ(label_texts(panel), missing_texts());

    // Today compares the last close with the one before it: 101.5 - 100 = 1.50, or +1.50 %. Prev
    // needs a third close and 7D an eighth, so both stay at the dash.
    panel.update_movement_bar_from_close({100.0, 101.5});
    EXPECT_EQ(panel.movement_labels()[0]->text(),
              QStringLiteral("Today: <span style='color:#7ee787'>101.50</span> <span style='color:#7ee787'>\u25B21.50"
                             "</span> (<span style='color:#7ee787'>+1.50%</span>)"));
    EXPECT_EQ(panel.movement_labels()[1]->text(), QStringLiteral("Prev: ") + kDash);
    EXPECT_EQ(panel.movement_labels()[2]->text(), QStringLiteral("7D: ") + kDash);

    // A fall from 110 to 101.5 over seven bars shows the older close, the move and the percentage.
    std::vector<double> c = {110.0, 104, 103, 102, 101, 100, 100, 101.5};
    // Eight closes are just enough for 7D: 101.5 - 110 = -8.50, and -8.50 / 110 = -7.73 %. The
    // price shown is the older close, unlike Today, which shows the latest. 15D would need sixteen
    // closes.
    panel.update_movement_bar_from_close(c);
    EXPECT_EQ(panel.movement_labels()[2]->text(),
              QStringLiteral("7D: <span style='color:#ff7b72'>110.00</span> <span style='color:#ff7b72'>\u25BC8.50"
                             "</span> (<span style='color:#ff7b72'>-7.73%</span>)"));
    EXPECT_EQ(panel.movement_labels()[3]->text(), QStringLiteral("15D: ") + kDash);

    // A zero baseline and an unchanged close.
    panel.update_movement_bar_from_close({0.0, 5.0, 5.0});
    EXPECT_EQ(panel.movement_labels()[0]->text(),
              QStringLiteral("Today: <span style='color:#7ee787'>5.00</span> <span style='color:#7ee787'>\u25B20.00"
                             "</span> (<span style='color:#7ee787'>+0.00%</span>)"));
    EXPECT_EQ(panel.movement_labels()[1]->text(), QStringLiteral("Prev: ") + kDash);

    UiSettings l = light();
    UnderlyingMovingAverageChart light_panel(nullptr, &l);
    light_panel.update_movement_bar_from_close(c);
    EXPECT_TRUE(light_panel.movement_labels()[2]->text().contains(QStringLiteral("#b00020")));
}

TEST(UnderlyingMaChart, NinetyDaySummaryThresholds)
{
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    // Ninety closes reach back only 89 bars. The 90D label and the summary both need a 91st.
    panel.update_movement_bar_from_close(ramp(90, 100, 0.1));
    EXPECT_EQ(panel.movement_labels()[6]->text(), QStringLiteral("90D: ") + kDash);
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());

    panel.update_movement_bar_from_close(summary_series(), days(91));
    EXPECT_TRUE(
        panel.movement_labels()[6]->text().startsWith(QStringLiteral("90D: <span style='color:#7ee787'>100.00")));
    // Each percentage has its own base. The spread 110 - 95 = 15 is taken from the low (15.79 %),
    // and the fall of 6.50 from the high (-5.91 %). The distances of the high and low are taken
    // from the last close: 6.5 / 103.5 = 6.28 % and -8.5 / 103.5 = -8.21 %. One arg() call fills
    // both %1 places with the muted colour.
    QString expected =
        QStringLiteral(
            "<b>Ticker</b> has trended <b>moderately upward</b> <span style='color:#7ee787'>3.50</span> points "
            "(<span style='color:#7ee787'>+3.50%</span>) over the past 90 days showing a <b>moderate spread</b> of "
            "approximatly <span style='color:%1'>15.00</span> points (<span style='color:%1'>15.79%</span>) and "
            "<span style='color:#ff7b72'>-6.50</span> points (<span style='color:#ff7b72'>-5.91%</span>) off the "
            "high.<br><b>90D High:</b> <span style='color:#7ee787'>110.00</span> on 2024-12-02 "
            "(<span style='color:#7ee787'>+6.28%</span>)  <b>90D Low:</b> <span style='color:#ff7b72'>95.00</span> on "
            "2025-01-01 (<span style='color:#ff7b72'>-8.21%</span>)")
            .arg(panel.muted_color());
    EXPECT_EQ(panel.summary_label()->text(), expected.replace(QStringLiteral("Ticker"), QStringLiteral("TICKER")));

    // Dates of another length: no dates shown.
    panel.update_movement_bar_from_close(summary_series(), days(90));
    EXPECT_FALSE(panel.summary_label()->text().contains(QStringLiteral(" on ")));
    EXPECT_TRUE(panel.summary_label()->text().contains(QStringLiteral("110.00</span> (")));

    // 24/25 kinds of thresholds for words: trend 0.74 % sideways, 0.75 % upward, 2 % moderately, 6 % strongly.
    struct Case {
        double last;
        const char* words;
    };
    // The first close is 100, so the last one reads directly as a percentage move. The limits
    // count as inside the stronger word, and 99.25 shows that the same 0.75 % limit holds for a
    // fall.
    const Case cases[] = {{100.74, "slightly sideways"}, {100.75, "slightly upward"}, {99.25, "slightly downward"},
                          {102.0, "moderately upward"},  {106.0, "strongly upward"},  {100.0, "slightly sideways"}};
    for (const auto& c : cases) {
        std::vector<double> closes(91, 100.0);
        closes[90] = c.last;
        panel.update_movement_bar_from_close(closes);
        EXPECT_TRUE(panel.summary_label()->text().contains(QString::fromLatin1(c.words))) << c.last;
    }
    // Spread words: exactly 15 % is moderate, exactly 35 % wide.
    std::vector<double> spread(91, 100.0);
    // The low stays at 100, so a high of 115 is a spread of exactly 15 %, and 135 one of exactly
    // 35 %. The last close is still 100, so the trend plays no part.
    spread[10] = 115.0;
    panel.update_movement_bar_from_close(spread);
    EXPECT_TRUE(panel.summary_label()->text().contains(QStringLiteral("<b>moderate spread</b>")));
    spread[10] = 135.0;
    panel.update_movement_bar_from_close(spread);
    EXPECT_TRUE(panel.summary_label()->text().contains(QStringLiteral("<b>wide spread</b>")));
    // A zero close 90 bars back empties the line.
    std::vector<double> zero_start(91, 100.0);
    // Index 0 is the bar 90 back from the last one, the base of the trend percentage, and nothing
    // can be divided by it when it is zero.
    zero_start[0] = 0.0;
    panel.update_movement_bar_from_close(zero_start);
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());
}

TEST(UnderlyingMaChart, SymbolInSummaryIsEscaped)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    // The symbol contains markup on purpose. The summary is rich text, so an unescaped symbol
    // would be read as a bold tag instead of being shown.
    fake->set_history("<B>X", test_support::make_daily_history("<B>X", QDate(2025, 1, 31), summary_series()));
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(fake);
    panel.show_for_symbol(QStringLiteral("<b>x"));
    // The symbol is asked as given; the fake knows it only in upper case, so nothing loads...
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());
    fake->set_history("<b>x", test_support::make_daily_history("<b>x", QDate(2025, 1, 31), summary_series()));
    panel.show_for_symbol(QStringLiteral("<b>x"));
    // The symbol is put in upper case first and escaped second; the other order would also change
    // the entities, to "&LT;".
    EXPECT_TRUE(panel.summary_label()->text().startsWith(QStringLiteral("<b>&lt;B&gt;X</b> has trended")));
}

TEST(UnderlyingMaChart, ShowForSymbolLoadsBarsSummaryChartAndSnapshot)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    // Runs from 400 to 524.5. The close 90 bars back is 479.5, so the rise is 45 points or about
    // 9.4 %, well past the 6 % that "strongly" needs.
    std::vector<double> closes = ramp(250, 400.0, 0.5);
    fake->set_history("SPY", test_support::make_daily_history("SPY", QDate(2025, 1, 31), closes));
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(fake);
    panel.show_for_symbol(QStringLiteral("SPY"));

    // A year of daily bars.
    ASSERT_EQ(fake->calls().size(), 1u);
    EXPECT_EQ(fake->calls()[0].symbol, "SPY");
    EXPECT_EQ(fake->calls()[0].request.period, "1y");
    EXPECT_EQ(fake->calls()[0].request.interval, "1d");
    EXPECT_TRUE(panel.movement_labels()[0]->text().startsWith(QStringLiteral("Today: <span")));
    EXPECT_TRUE(panel.movement_labels()[6]->text().startsWith(QStringLiteral("90D: <span")));
    EXPECT_TRUE(panel.summary_label()->text().startsWith(QStringLiteral("<b>SPY</b> has trended <b>strongly upward")));

    QCustomPlot* plot = panel.chart()->canvas();
    ASSERT_EQ(plot->graphCount(), 4);  // Close, MA20, MA50, MA200
    EXPECT_EQ(plot->graph(0)->name(), "Close");
    // Only the last 126 of the 250 bars are drawn. The snapshot's 200-bar average below still has
    // a value, so it rests on more history than the chart shows.
    EXPECT_EQ(plot->graph(0)->data()->size(), 126);
    EXPECT_EQ(plot->graph(3)->name(), "MA200");
    EXPECT_EQ(plot->legend->itemCount(), 4);

    // Blanks around the asked symbol are ignored. A symbol other than the loaded one gets an empty
    // object, never the data of another, and no argument means the last load.
    const Json snap = panel.latest_snapshot(QStringLiteral(" SPY "));
    EXPECT_EQ(snap["symbol"], "SPY");
    EXPECT_DOUBLE_EQ(snap["last_close"].get<double>(), closes.back());
    EXPECT_FALSE(snap["ma200"].is_null());
    EXPECT_TRUE(panel.latest_snapshot(QStringLiteral("QQQ")).empty());
    EXPECT_EQ(panel.latest_snapshot(), snap);
}

TEST(UnderlyingMaChart, FailedLoadClearsThePreviousSymbol)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_history("SPY", test_support::make_daily_history("SPY", QDate(2025, 1, 31), ramp(200, 400.0, 0.5)));
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(fake);
    panel.show_for_symbol(QStringLiteral("SPY"));
    ASSERT_FALSE(panel.summary_label()->text().isEmpty());

    // The fake has no history for this symbol, so the load fails. The panel must still move on to
    // the new name and drop SPY's figures, or old prices would stand under the wrong symbol.
    panel.show_for_symbol(QStringLiteral("NOPE"));
    EXPECT_EQ(panel.symbol(), "NOPE");
    EXPECT_EQ(label_texts(panel), missing_texts());
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());
    EXPECT_EQ(panel.chart()->canvas()->graphCount(), 0);
    EXPECT_TRUE(panel.latest_snapshot(QStringLiteral("NOPE")).empty());
    // The last successful load is still what the same symbol gives.
    EXPECT_EQ(panel.latest_snapshot(QStringLiteral("SPY"))["symbol"], "SPY");
}

TEST(UnderlyingMaChart, ShortSeriesAndClear)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 31), ramp(80, 150.0, 0.2)));
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(fake);
    panel.show_for_symbol(QStringLiteral("AAPL"));
    QCustomPlot* plot = panel.chart()->canvas();
    ASSERT_EQ(plot->graphCount(), 4);
    // Eighty bars are fewer than the 126 the chart can show, so all of them are drawn.
    EXPECT_EQ(plot->graph(0)->data()->size(), 80);
    bool ok = false;
    plot->graph(3)->getValueRange(ok);
    // getValueRange reports through its argument whether it found a usable value.
    EXPECT_FALSE(ok);  // MA200 is all NaN but still drawn as a series
    EXPECT_TRUE(panel.summary_label()->text().isEmpty());
    // A 60D label needs 61 closes and a 90D label 91, so with 80 the first is filled while the
    // summary above stays empty.
    EXPECT_TRUE(panel.movement_labels()[5]->text().startsWith(QStringLiteral("60D: <span")));

    // The title keeps the symbol as given.
    fake->set_history("aapl", test_support::make_daily_history("aapl", QDate(2025, 1, 31), ramp(80, 150.0, 0.2)));
    panel.show_for_symbol(QStringLiteral("aapl"));
    // The title is the top element of the plot's own layout. It is looked up after the second
    // load, so that it is the one belonging to "aapl".
    auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("aapl \u2013 last 6 months (Close + MAs)"));
    EXPECT_TRUE(title->font().bold());

    const QString today = panel.movement_labels()[0]->text();
    panel.clear();
    // clear() empties the snapshot and the chart but leaves the movement labels as they were. A
    // failed load does the reverse with the labels, setting them to dashes, and keeps the last
    // good snapshot.
    EXPECT_TRUE(panel.latest_snapshot().empty());
    EXPECT_EQ(panel.movement_labels()[0]->text(), today);
    EXPECT_EQ(plot->graphCount(), 0);
}

TEST(UnderlyingMaChart, SymbolServedByTheFakeQuoteServer)
{
    test_support::FakeQuoteServer server;
    // 91 bars: 100 ninety bars back, a high of 110, a low of 95, last 103.5.
    server.serve_history("QQQ", test_support::make_daily_history("QQQ", QDate(2025, 1, 31), summary_series()));
    auto client = std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 2000, 5000});
    UiSettings s = light();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(client);
    panel.show_for_symbol(QStringLiteral("QQQ"));

    // One load costs a single HTTP request, with the bars for labels, summary and chart all taken
    // from it.
    EXPECT_EQ(server.request_count("/v8/finance/chart/QQQ"), 1);
    EXPECT_EQ(panel.movement_labels()[0]->text(),
              QStringLiteral("Today: <span style='color:#0a7d12'>103.50</span> <span style='color:#0a7d12'>\u25B23.50"
                             "</span> (<span style='color:#0a7d12'>+3.50%</span>)"));
    // Prev shows the close before the last and its own change from the bar before that: 100 to
    // 100, hence a rise of 0.00.
    EXPECT_EQ(panel.movement_labels()[1]->text(), QStringLiteral("Prev: <span style='color:#0a7d12'>100.00</span> "
                                                                 "<span style='color:#0a7d12'>\u25B20.00</span> "
                                                                 "(<span style='color:#0a7d12'>+0.00%</span>)"));
    EXPECT_EQ(panel.movement_labels()[6]->text(),
              QStringLiteral("90D: <span style='color:#0a7d12'>100.00</span> <span style='color:#0a7d12'>\u25B23.50"
                             "</span> (<span style='color:#0a7d12'>+3.50%</span>)"));
    const QString summary = panel.summary_label()->text();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("<b>QQQ</b> has trended <b>moderately upward</b> "
                                                  "<span style='color:#0a7d12'>3.50</span> points")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("showing a <b>moderate spread</b> of approximatly")));
    EXPECT_TRUE(summary.contains(QStringLiteral("<span style='color:#b00020'>-6.50</span> points "
                                                "(<span style='color:#b00020'>-5.91%</span>) off the high.")));
    EXPECT_TRUE(summary.contains(QStringLiteral("<b>90D High:</b> <span style='color:#0a7d12'>110.00</span> on ")));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("(<span style='color:#b00020'>-8.21%</span>)")));
    EXPECT_EQ(panel.chart()->canvas()->graphCount(), 4);
    // The snapshot is found in spite of the lower case, so the symbol comparison ignores case as
    // well as blanks.
    EXPECT_EQ(panel.latest_snapshot(QStringLiteral("qqq"))["last_close"], 103.5);
}

TEST(UnderlyingMaChart, SilentServerEndsTheLoadWithTheClientTimeOut)
{
    test_support::FakeQuoteServer server;
    server.script("/v8/finance/chart/SPY", {test_support::FakeQuoteServer::Response::hang()});
    auto client = std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 500, 800});
    UiSettings s = dark();
    UnderlyingMovingAverageChart panel(nullptr, &s);
    panel.set_quote_client(client);
    QElapsedTimer t;
    t.start();
    // The call blocks until the load has ended, so the timer around it measures the whole wait.
    // The 5 s limit is loose, to allow for a slow machine.
    panel.show_for_symbol(QStringLiteral("SPY"));
    EXPECT_LT(t.elapsed(), 5000);
    // A time-out leaves the panel as any failed load does, with dashes in the labels. No earlier
    // load succeeded, so there is no snapshot either.
    EXPECT_EQ(label_texts(panel), missing_texts());
    EXPECT_TRUE(panel.latest_snapshot().empty());
}

// Every movement label keeps its whole text: one row when the panel is wide, more rows when it is
// not; and the chart keeps a readable height however little room the panel is given.
TEST(UnderlyingMaChart, MovementLabelsAreNeverCutAndTheChartKeepsItsHeight)
{
    struct Case {
        double scale;
        int width;
        bool one_row;
    };
    // The last case is wider than the second and still has to wrap, because at scale 1.4 the label
    // texts grow with the font.
    const Case cases[] = {{1.0, 2000, true}, {1.0, 900, false}, {1.0, 420, false}, {1.4, 1300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.width));
        UiSettings s = dark();
        s.scale = c.scale;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new UnderlyingMovingAverageChart(&window, &s);
        layout->addWidget(panel);
        // With 120 closes all seven labels are filled, and prices of four digits before the point
        // (the last is 1862.75) make the texts long.
        panel->update_movement_bar_from_close(ramp(120, 1000.0, 7.25));
        window.resize(c.width, 100);  // far below what the panel needs: it takes its minimum height
        window.show();
        // Sizes and positions are final only after the window has been shown and its layout events
        // have run; measuring earlier would read default geometry.
        QApplication::processEvents();
        std::set<int> rows;
        for (QLabel* label : panel->movement_labels()) {
            // A label at least as wide as its size hint shows its whole text. The next check keeps
            // its right edge, in panel coordinates, inside the panel.
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_LE(label->mapTo(panel, QPoint(label->width(), 0)).x(), panel->width());
            // Labels in one row share the same top edge, so the number of distinct values is the
            // number of rows.
            rows.insert(label->mapTo(panel, QPoint(0, 0)).y());
        }
        EXPECT_EQ(rows.size() == 1, c.one_row) << rows.size();
        EXPECT_GE(panel->chart()->height(), shared::scaled_px(market::MA_CHART_MIN_HEIGHT, c.scale));
    }
}
