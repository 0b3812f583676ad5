/*
 * Checks a status strip that turns a clock reading, and optionally a sample of option rows, into a
 * session name, a data quality and a colour level. Nothing here waits on real time: a test hands
 * the widget a clock callback, moves the time it returns, calls refresh_now and then reads the
 * status, the labels, the tooltip or the number of signals. Times are written as New York or
 * Chicago wall time and converted to UTC before the widget sees them. Setting a symbol or a sample
 * takes effect within the call, so its result is read straight afterwards.
 */
#include "market/widgets/market_data_status_widget.h"

#include <QLabel>
#include <QPixmap>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "shared/theme.h"

using market::MarketDataStatusWidget;
using option_chain::MarketDataStatus;
using shared::UiSettings;

namespace {

UiSettings settings(const char* theme)
{
    UiSettings s;
    s.theme = QString::fromLatin1(theme);
    return s;
}

// Daylight saving is taken into account: 12:00 on 2026-03-11 becomes 16:00 UTC, but 12:00 on
// 2026-11-27 becomes 17:00 UTC.
QDateTime ny(int y, int m, int d, int hh, int mm)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone("America/New_York")).toUTC();
}

// A strip whose clock the test moves.
struct Strip {
    // The widget receives the address of ui and a callback that reads now through this. The
    // members must therefore stay declared in the order now, ui, widget, and a Strip has to remain
    // where it was built. A new value in now shows when the widget next asks for the time.
    explicit Strip(QDateTime start, const char* theme = "dark_graphite", const QString& zone = "America/New_York",
                   double refresh = 60)
        : now(std::move(start)), ui(settings(theme)), widget(nullptr, zone, refresh, &ui, [this] { return now; })
    {}
    QDateTime now;
    UiSettings ui;
    MarketDataStatusWidget widget;
};

// Expirations cycle through the months: with 8 of them, row 0 falls in 2026-01, row 7 in 2026-08
// and row 8 in 2026-01 again. Keep expirations between 1 and 9, since 0 would divide by zero and
// 10 would produce the month "010". The quotes are tight: 0.08 wide around a middle of 2.00, or
// 4%.
std::vector<Json> liquid_rows(int count, int expirations)
{
    std::vector<Json> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(Json{{"expiration", "2026-0" + std::to_string(1 + i % expirations) + "-20"},
                            {"bid", 1.96},
                            {"ask", 2.04},
                            {"delta", 0.5},
                            {"volume", 100},
                            {"openInterest", 500}});
    }
    return rows;
}

}  // namespace

TEST(MarketDataStatusWidget, ShowsTheSessionAtClockTimes)
{
    struct Case {
        QDateTime when;
        const char* session;
        const char* quality;
        const char* level;
    };
    // Chicago runs one hour behind New York, so the first two rows sit on either side of the end
    // of the feed gap. The gap outranks the closed-market quality: the session is "Market Closed"
    // in both, yet the quality goes from "Poor" to "Good (Last Close)". 2026-04-03 is Good Friday
    // and 2026-11-27 is the day after Thanksgiving.
    const Case cases[] = {
        {ny(2026, 3, 11, 2, 59), "Market Closed", "Poor", "bad"},             // 01:59 Chicago: feed gap
        {ny(2026, 3, 11, 3, 0), "Market Closed", "Good (Last Close)", "ok"},  // 02:00 Chicago: gap over
        {ny(2026, 3, 11, 3, 30), "Market Closed", "Good (Last Close)", "ok"},
        {ny(2026, 3, 11, 7, 0), "Pre-Market", "OK", "warn"},
        {ny(2026, 3, 11, 9, 45), "Market Open", "Populating", "warn"},
        {ny(2026, 3, 11, 12, 0), "Market Open", "Very Good", "good"},
        {ny(2026, 3, 11, 17, 0), "After Hours", "OK", "warn"},
        {ny(2026, 3, 12, 0, 45), "Market Closed", "Poor", "bad"},  // 23:45 Chicago
        {ny(2026, 3, 14, 12, 0), "Weekend (Market Closed)", "Good (Last Close)", "ok"},
        {ny(2026, 4, 3, 12, 0), "Holiday (Market Closed)", "Good (Last Close)", "ok"},
        {ny(2026, 11, 27, 12, 0), "Market Open (Early Close Day)", "Very Good", "good"},
    };
    for (const Case& c : cases) {
        // No refresh is requested here, so the status must already exist once the constructor
        // returns.
        Strip strip(c.when);
        const auto& status = strip.widget.last_status();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->session, c.session) << c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(status->quality, c.quality) << c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(status->level, c.level) << c.when.toString(Qt::ISODate).toStdString();
        const QString color = strip.widget.level_color(c.level);
        EXPECT_EQ(strip.widget.dot_label()->styleSheet(), "color: " + color + "; font-weight: 700;");
        // The four-argument arg call fills its markers in a single pass, so a percent sign inside
        // a value could not be mistaken for another marker.
        EXPECT_EQ(strip.widget.text_label()->text(),
                  QString("<span style=\"font-weight:700\">%1</span> <span style=\"color:%2\">\u2014</span> "
                          "<span style=\"color:%3; font-weight:700\">Data: %4</span>")
                      .arg(c.session, shared::theme_palette("dark_graphite").value("muted"), color, c.quality));
    }
}

TEST(MarketDataStatusWidget, TooltipNamesTheEscapedSymbolTimeNoteAndSource)
{
    Strip strip(ny(2026, 3, 11, 12, 0));
    const QString muted = shared::theme_palette("dark_graphite").value("muted");
    EXPECT_EQ(strip.widget.toolTip(),
              "Market Open / Data: Very Good<br><span style='color:" + muted +
                  "'>ET time:</span> Wed 2026-03-11 12:00 PM<br><span style='color:" + muted +
                  QString::fromUtf8("'>Note:</span> Regular US market session (9:30am\u20134:00pm ET)."));

    // The stored symbol is trimmed and upper-cased but keeps its raw characters. Escaping happens
    // where the tooltip is built, because the tooltip is rich text.
    strip.widget.set_symbol("  <b>aapl</b> & co ");
    ASSERT_TRUE(strip.widget.symbol());
    EXPECT_EQ(*strip.widget.symbol(), "<B>AAPL</B> & CO");
    EXPECT_TRUE(
        strip.widget.toolTip().startsWith(QString::fromUtf8("&lt;B&gt;AAPL&lt;/B&gt; &amp; CO \u2014 Market Open")))
        << strip.widget.toolTip().toStdString();

    strip.widget.set_chain_quality_sample(liquid_rows(10, 6), Json{{"provider_source_label", "yfinance & <co>"}});
    EXPECT_TRUE(strip.widget.toolTip().endsWith("'>Source:</span> yfinance &amp; &lt;co&gt;"))
        << strip.widget.toolTip().toStdString();
    // The strip is never shown in this test, so isVisible would be false for any child.
    // isVisibleTo asks whether the label would appear if the strip did.
    EXPECT_TRUE(strip.widget.feed_label()->isVisibleTo(&strip.widget));
    // The label shows the raw name because its format is plain text; escaping here would put
    // "&amp;" on screen.
    EXPECT_EQ(strip.widget.feed_label()->text(), "Feed: yfinance & <co>");
    EXPECT_EQ(strip.widget.feed_label()->textFormat(), Qt::PlainText);

    // A symbol of blanks counts as none, and changing to it also removes the source of the earlier
    // sample from the tooltip and the feed label.
    strip.widget.set_symbol("   ");
    EXPECT_FALSE(strip.widget.symbol());
    EXPECT_TRUE(strip.widget.toolTip().startsWith("Market Open / Data:"));
    EXPECT_FALSE(strip.widget.toolTip().contains("Source:"));
    EXPECT_FALSE(strip.widget.feed_label()->isVisibleTo(&strip.widget));
}

TEST(MarketDataStatusWidget, StatusChangedOnlyOnChangeAndAfterEverySetter)
{
    Strip strip(ny(2026, 3, 11, 12, 0));
    int emitted = 0;
    // Connected after construction, so the first status, computed in the constructor, is not
    // counted.
    QObject::connect(&strip.widget, &MarketDataStatusWidget::status_changed,
                     [&emitted](const MarketDataStatus&) { ++emitted; });
    strip.widget.refresh_now();
    EXPECT_EQ(emitted, 0);
    // The regular session excludes its closing minute: 16:00 already counts as after hours, which
    // makes this the first real change.
    strip.now = ny(2026, 3, 11, 16, 0);
    strip.widget.refresh_now();
    EXPECT_EQ(emitted, 1);
    // A setter emits even when the value is the same, so two identical calls raise the count from
    // 1 to 3.
    strip.widget.set_symbol("SPY");
    strip.widget.set_symbol("SPY");
    EXPECT_EQ(emitted, 3);
    strip.widget.clear_chain_quality_sample();
    EXPECT_EQ(emitted, 4);
    // The feed-gap window opens and closes.
    strip.now = QDateTime(QDate(2026, 3, 11), QTime(23, 29, 59), QTimeZone("America/Chicago")).toUTC();
    // Fifth signal: after hours has become a closed market, one second before the gap starts. The
    // step to 23:30:00 brings the sixth and the end of the gap at 02:00 the seventh.
    strip.widget.refresh_now();
    strip.now = strip.now.addSecs(1);
    strip.widget.refresh_now();
    EXPECT_EQ(strip.widget.last_status()->quality, "Poor");
    strip.now = QDateTime(QDate(2026, 3, 12), QTime(2, 0), QTimeZone("America/Chicago")).toUTC();
    strip.widget.refresh_now();
    EXPECT_EQ(strip.widget.last_status()->quality, "Good (Last Close)");
    EXPECT_EQ(emitted, 7);
}

TEST(MarketDataStatusWidget, ChainSampleBlendsOutsideTheFeedGap)
{
    Strip strip(ny(2026, 3, 11, 7, 0));  // pre-market: at best "OK"
    std::vector<Json> rows = liquid_rows(300, 8);
    strip.widget.set_chain_quality_sample(rows);
    ASSERT_TRUE(strip.widget.chain_sample());
    // At most 240 of the 300 rows are examined.
    EXPECT_EQ(strip.widget.chain_sample()->rows_sampled, 240);
    EXPECT_EQ(strip.widget.last_status()->quality, "OK");
    EXPECT_TRUE(strip.widget.last_status()->detail.contains(" Sample check: Top issue: "));
    EXPECT_EQ(strip.widget.provider_label(), "");

    // Rows with feed tags name the feed when the statistics do not.
    for (auto& row : rows) {
        row["_data_source"] = "robinhood";
    }
    // A label of blanks counts as missing, so the name comes from the tag on the rows and is shown
    // capitalised.
    strip.widget.set_chain_quality_sample(rows, Json{{"provider_source_label", "  "}});
    EXPECT_EQ(strip.widget.provider_label(), "Robinhood");

    // Inside the feed gap the sample is kept but not applied.
    strip.now = ny(2026, 3, 12, 1, 0);
    strip.widget.refresh_now();
    EXPECT_EQ(strip.widget.last_status()->quality, "Poor");
    EXPECT_FALSE(strip.widget.last_status()->detail.contains("Sample check"));
    EXPECT_TRUE(strip.widget.chain_sample());

    // The loader's own result names its feed through its statistics.
    option_chain::ChainResult chain;
    chain.symbol = "QQQ";
    // Default statistics are enough to name a feed: the label expected below is "yfinance"
    // although no row carries a tag.
    chain.load_stats = option_chain::ChainLoadStats();
    option_chain::OptionChainRow row;
    row.type = "C";
    row.expiration = "2026-03-20";
    row.bid = 1.0;
    row.ask = 1.1;
    chain.rows = {row};
    strip.widget.set_chain_quality_sample(chain);
    EXPECT_EQ(strip.widget.provider_label(), "yfinance");
    EXPECT_EQ(strip.widget.chain_sample()->rows_total, 1);
}

TEST(MarketDataStatusWidget, RefreshPeriodThemeAndZone)
{
    // Periods have a floor of 10 seconds, so 5 becomes 10000 ms. Fractions of a second are cut off
    // rather than rounded: 30.9 gives 30000 ms, not 31000.
    EXPECT_EQ(Strip(ny(2026, 3, 11, 12, 0), "dark_graphite", "America/New_York", 5).widget.refresh_timer()->interval(),
              10000);
    Strip slow(ny(2026, 3, 11, 12, 0), "dark_graphite", "America/New_York", 30.9);
    EXPECT_EQ(slow.widget.refresh_timer()->interval(), 30000);
    EXPECT_TRUE(slow.widget.refresh_timer()->isActive());

    EXPECT_EQ(Strip(ny(2026, 3, 11, 12, 0), "dark_graphite").widget.level_color("good"), "#7ee787");
    EXPECT_EQ(Strip(ny(2026, 3, 11, 12, 0), "dark_night").widget.level_color("good"), "#2e7d32");
    EXPECT_EQ(Strip(ny(2026, 3, 11, 12, 0), "light_day").widget.level_color("bad"), "#c62828");
    // A level name the palette logic does not know falls back to the theme's muted colour.
    EXPECT_EQ(Strip(ny(2026, 3, 11, 12, 0), "light_day").widget.level_color("other"),
              shared::theme_palette("light_day").value("muted"));

    // An unknown zone runs the session clock on UTC: 12:00 New York is 16:00 UTC, after hours.
    Strip utc(ny(2026, 3, 11, 12, 0), "dark_graphite", "Nowhere/Zone");
    EXPECT_EQ(utc.widget.last_status()->session, "After Hours");
}

TEST(MarketDataStatusWidget, Screenshots)
{
    struct Shot {
        QDateTime when;
        const char* theme;
        const char* name;
        bool sample;
    };
    const Shot shots[] = {
        {ny(2026, 3, 11, 12, 0), "dark_graphite", "open-dark", true},
        {ny(2026, 3, 11, 9, 45), "light_day", "populating-light", false},
        {ny(2026, 3, 12, 1, 0), "dark_graphite", "feedgap-dark", false},
        {ny(2026, 3, 14, 11, 0), "light_day", "weekend-light", true},
    };
    for (const Shot& s : shots) {
        // Declared before frame so that it is destroyed after it: the strip is a child of frame
        // and holds a pointer to these settings.
        UiSettings ui = settings(s.theme);
        QWidget frame;
        frame.setStyleSheet(
            QString("QWidget { background: %1; color: %2; }")
                .arg(shared::theme_palette(s.theme).value("background"), shared::theme_palette(s.theme).value("text")));
        auto* layout = new QVBoxLayout(&frame);
        const QDateTime when = s.when;
        auto* strip = new MarketDataStatusWidget(&frame, "America/New_York", 60, &ui, [when] { return when; });
        strip->set_symbol("qqq");
        if (s.sample) {
            strip->set_chain_quality_sample(liquid_rows(400, 8), Json{{"provider_source_label", "yfinance"}});
        }
        layout->addWidget(strip);
        frame.resize(560, 40);
        frame.show();
        const QPixmap picture = frame.grab();
        EXPECT_FALSE(picture.isNull()) << s.name;
        // Pictures are written when this variable names a directory. Without it the test still
        // checks that the strip renders and fits a width of 560.
        const QString dir = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(picture.save(QString("%1/chain-strip-%2.png").arg(dir, s.name)));
        }
        EXPECT_LE(strip->sizeHint().width(), 560);
    }
}
