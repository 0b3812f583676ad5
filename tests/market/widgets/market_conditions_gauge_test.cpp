/*
 * Follows the market gauge card from its dashes through a background load to two lines of scores
 * and the dialog that explains them. A fake client supplies synthetic histories. The card's load
 * is started by the first show, by refresh() or by a click without a reading, and events must be
 * pumped until it ends; a payload request can also load within the call. The last tests cover the
 * wording of the explanation and how the two lines paint and wrap. Those that change the
 * application's style sheet put it back, since every widget shares it.
 */
#include "market/widgets/market_conditions_gauge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

#include "market/market_flag.h"
#include "market/widgets/market_conditions_why_dialog.h"
#include "support/fake_quote_client.h"
#include "support/held_return.h"

using market::MarketConditionsGaugeCard;
using shared::UiSettings;

namespace {

const QString kDash = QStringLiteral("\u2014");

// The cards receive a pointer to the settings, so the tests keep the returned value in a local
// declared before the card, which then outlives it.
UiSettings settings(const char* theme = "dark_graphite", double scale = 1.0)
{
    UiSettings s;
    s.theme = QString::fromLatin1(theme);
    s.scale = scale;
    return s;
}

// 260 closes along a straight drift with a small wave on top. With base 40 and drift 0.001 they
// run from 40 to about 50.7.
std::vector<double> synthetic(double base, double drift)
{
    std::vector<double> v;
    for (int i = 0; i < 260; ++i) {
        v.push_back(base * (1.0 + drift * i + 0.01 * std::sin(i / 4.0)));
    }
    return v;
}

// Gives the symbols of the universe a rising history, each starting 30 above the one before (40,
// 70, 100 and so on). ^VIX falls slowly instead, and without it the fake has no ^VIX data at all.
std::shared_ptr<test_support::FakeQuoteClient> fake_market(bool with_vix = true)
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    double base = 40.0;
    for (const auto& symbol : market::market_flag_universe()) {
        if (symbol == "^VIX" && !with_vix) {
            continue;
        }
        const double drift = symbol == "^VIX" ? -0.0005 : 0.001;
        // The date given here is the one that the tests expect after "As of".
        fake->set_history(symbol, test_support::make_daily_history(symbol, QDate(2025, 1, 31), synthetic(base, drift)));
        base += 30.0;
    }
    return fake;
}

// Pumps events until the card is idle, but for at least 100 ms: right after show() the load may be
// scheduled and not yet begun, and is_loading() would be false too early. After 20 seconds it
// returns without a failure, so callers check the result themselves.
void wait_until_loaded(MarketConditionsGaugeCard& card)
{
    QElapsedTimer t;
    t.start();
    while (!t.hasExpired(20000)) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!card.is_loading() && t.hasExpired(100)) {
            break;
        }
    }
}

// Sends a press without a release, which is enough because the card reacts to the press.
// sendEvent() delivers it directly, so the effect can be checked on the next line.
void click(QWidget& w, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

}  // namespace

TEST(MarketConditionsGauge, InitialLinesAndLayout)
{
    const UiSettings s = settings("dark_graphite", 1.25);
    MarketConditionsGaugeCard card(nullptr, &s);
    // A single arg() replaces every %1, so one dash fills all the places.
    EXPECT_EQ(card.line1()->text(),
              QStringLiteral("Market Flag: <b>Regime %1 | Composite %1</b>  |  Advisory %1").arg(kDash));
    EXPECT_EQ(
        card.line2()->text(),
        QStringLiteral("Trend %1 | Vol %1 | Shock %1 | Breadth %1 | As of %1  |  <b>Click for Why</b>").arg(kDash));
    EXPECT_EQ(card.layout()->contentsMargins(), QMargins(12, 8, 12, 8));
    EXPECT_EQ(card.layout()->spacing(), 3);
    // The labels let mouse events through, so a click on the text reaches the card beneath.
    EXPECT_TRUE(card.line1()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Return opens the explanation, so the card has to be able to take the keyboard focus.
    EXPECT_EQ(card.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(card.latest_market_flag_payload().dump(),
              R"({"available":false,"error_text":"Market flag has not loaded yet."})");
}

TEST(MarketConditionsGauge, LevelColours)
{
    const UiSettings light = settings("light_day");
    MarketConditionsGaugeCard card(nullptr, &light);
    // Three bands: 62 and above is good, 40 and below is bad, and 41 to 61 lies between. The
    // checks sit on both sides of each limit.
    EXPECT_EQ(card.level_color(62), "#1f7a3e");
    EXPECT_EQ(card.level_color(40), "#9f2d2d");
    EXPECT_EQ(card.level_color(41), "#8a5a00");
    EXPECT_EQ(card.level_color(61), "#8a5a00");
    const UiSettings night = settings("dark_night");
    // Despite its name, dark_night expects the same colour as light_day, while dark_slate gets a
    // brighter green.
    EXPECT_EQ(MarketConditionsGaugeCard(nullptr, &night).level_color(62), "#1f7a3e");
    const UiSettings dark = settings("dark_slate");
    EXPECT_EQ(MarketConditionsGaugeCard(nullptr, &dark).level_color(62), "#7ee787");
}

TEST(MarketConditionsGauge, BackgroundLoadShowsTheTwoLinesAndOpensTheExplanation)
{
    const UiSettings s = settings("dark_graphite", 0.8);
    MarketConditionsGaugeCard card(nullptr, &s);
    auto fake = fake_market();
    card.set_quote_client(fake);
    QString title;
    QSize size;
    QString text;
    int opened = 0;
    // The runner takes the place of showing the dialog, so the test does not stop in it. The
    // dialog is valid only during the call, so what is checked later is copied out here.
    card.set_why_dialog_runner([&](market::MarketConditionsWhyDialog& dialog) {
        ++opened;
        title = dialog.windowTitle();
        size = dialog.size();
        text = dialog.text_view()->toPlainText();
    });

    card.show();  // the first show schedules the load
    wait_until_loaded(card);
    ASSERT_TRUE(card.latest_result().has_value());
    // One load makes 16 history requests. The same count at the end of the test shows that neither
    // showing the card again nor opening the dialog or reading the payload fetched anything.
    EXPECT_EQ(fake->call_count(test_support::FakeQuoteClient::Op::History), 16);

    const auto& r = *card.latest_result();
    EXPECT_EQ(card.line1()->text(),
              QStringLiteral("Market Flag: <b><span style='color:%1;'>%2</span>  |  Composite %3/100</b>  |  %4")
                  .arg(card.level_color(r.composite_score), QString::fromStdString(r.regime))
                  .arg(r.composite_score)
                  .arg(QString::fromStdString(r.advisory)));
    const QString line2 = card.line2()->text();
    // The plus sign fits the data: the last step adds 0.001 of drift and loses about 0.00055 to
    // the wave, so the series ends on a rise.
    EXPECT_TRUE(line2.startsWith(QStringLiteral("Dow <span style='color:#059669;'>+"))) << line2.toStdString();
    EXPECT_TRUE(line2.contains(QStringLiteral("  |  Nasdaq <span")));
    EXPECT_TRUE(line2.contains(QStringLiteral("  |  S&amp;P 500 <span")));  // escaped for rich text
    EXPECT_TRUE(
        line2.contains(QStringLiteral("Trend %1  |  Vol %2  |  Shock %3  |  Breadth %4  |  As of 2025-01-31</span>")
                           .arg(r.trend_score)
                           .arg(r.volatility_score)
                           .arg(r.shock_score)
                           .arg(r.breadth_score)));
    EXPECT_TRUE(line2.endsWith(QStringLiteral("</span>  |  <b>Click for Why</b>")));

    // Hiding and showing again loads nothing more.
    card.hide();
    card.show();
    // Gives a load scheduled by the second show the chance to start, as otherwise the check below
    // could pass too early.
    QApplication::processEvents();
    EXPECT_FALSE(card.is_loading());

    // Right click opens nothing; a left click and Return open the explanation.
    click(card, Qt::RightButton);
    EXPECT_EQ(opened, 0);
    click(card);
    EXPECT_EQ(opened, 1);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&card, &ret);
    EXPECT_EQ(opened, 2);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&card, &other);
    EXPECT_EQ(opened, 2);
    // A held Return's repeats open it no more: closing it hands the focus back to the card. On X
    // they may come as releases and fresh presses stamped with the same time.
    test_support::hold_return(&card, 5);
    EXPECT_EQ(opened, 2);
    // Here the key goes up and down again between the repeats, so the auto-repeat flag alone would
    // not be enough to recognise them.
    test_support::hold_return_as_x_sends(&card, 5);
    EXPECT_EQ(opened, 2);

    EXPECT_EQ(title, "Market Conditions - Why");
    // 720 by 520 at scale 0.8. The dialog built at 1.25 further down gives 900 by 650 from the
    // same base.
    EXPECT_EQ(size, QSize(576, 416));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Overall Regime: %1 (%2/100)\nAdvisory: %3\nAs of: 2025-01-31\n\nSubscores (0-100):\n")
            .arg(QString::fromStdString(r.regime))
            .arg(r.composite_score)
            .arg(QString::fromStdString(r.advisory))));
    EXPECT_TRUE(text.contains(QStringLiteral("Data Behind The Scores:\n- Trend regime score: ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Note: this is advisement for awareness, not a trade blocker.")));

    // The payload is rescored from the held snapshots without another fetch.
    const Json flag = card.latest_market_flag_payload();
    EXPECT_EQ(flag["available"], true);
    EXPECT_EQ(flag["composite_score"], r.composite_score);
    EXPECT_EQ(fake->call_count(test_support::FakeQuoteClient::Op::History), 16);
}

TEST(MarketConditionsGauge, UnreachableServiceShowsTheFailureLine)
{
    const UiSettings s = settings();
    MarketConditionsGaugeCard card(nullptr, &s);
    auto fake = std::make_shared<test_support::FakeQuoteClient>();  // knows no symbol
    card.set_quote_client(fake);
    int opened = 0;
    card.set_why_dialog_runner([&](market::MarketConditionsWhyDialog&) { ++opened; });
    // Starts the load without the card ever being shown.
    card.refresh();
    wait_until_loaded(card);
    EXPECT_FALSE(card.latest_result().has_value());
    EXPECT_EQ(card.line1()->text(),
              QStringLiteral("Market Flag: <b>Regime %1 | Composite %1</b>  |  Market gauge unavailable").arg(kDash));
    EXPECT_EQ(
        card.line2()->text(),
        QStringLiteral("<span style='color:%1;'>Market flag snapshots unavailable.</span>  |  <b>Click for Why</b>")
            .arg(shared::theme_palette("dark_graphite").value("muted")));
    EXPECT_EQ(card.latest_market_flag_payload()["available"], false);

    // A click without a reading starts a new load instead of a dialog.
    click(card);
    EXPECT_EQ(opened, 0);
    // Nothing has been pumped since the click, so the card enters its loading state within the
    // click itself.
    EXPECT_TRUE(card.is_loading());
    EXPECT_TRUE(card.line1()->text().endsWith(QStringLiteral("Loading market conditions...")));
    // Lets the load started by the click finish before the card and the locals it uses go away.
    wait_until_loaded(card);
}

TEST(MarketConditionsGauge, MissingVixScoresVolatilityAsNeutral)
{
    const UiSettings s = settings();
    MarketConditionsGaugeCard card(nullptr, &s);
    card.set_quote_client(fake_market(false));
    card.refresh();
    wait_until_loaded(card);
    ASSERT_TRUE(card.latest_result().has_value());
    // One missing symbol costs only its own score, which becomes the middle value 50. The reading
    // as a whole stays available, unlike in the test where no symbol has data.
    EXPECT_EQ(card.latest_result()->volatility_score, 50);
    EXPECT_TRUE(card.line2()->text().contains(QStringLiteral("Vol 50"))) << card.line2()->text().toStdString();
    EXPECT_EQ(card.latest_market_flag_payload()["available"], true);
}

TEST(MarketConditionsGauge, ComputeIfMissingLoadsSynchronously)
{
    const UiSettings s = settings();
    MarketConditionsGaugeCard card(nullptr, &s);
    auto empty = std::make_shared<test_support::FakeQuoteClient>();
    card.set_quote_client(empty);
    const QString before = card.line1()->text();
    // With true the load runs inside the call, so there is no wait before the result is read.
    const Json unavailable = card.latest_market_flag_payload(true);
    EXPECT_EQ(unavailable.dump(), R"({"available":false,"error_text":"Market flag snapshots unavailable."})");
    // A failed load on this path leaves the lines as they were, while a failed refresh() writes
    // the failure line.
    EXPECT_EQ(card.line1()->text(), before);

    card.set_quote_client(fake_market());
    const Json flag = card.latest_market_flag_payload(true);
    ASSERT_EQ(flag["available"], true);
    // A successful one does update the card: the result is kept and the first line shows the new
    // score.
    ASSERT_TRUE(card.latest_result().has_value());
    EXPECT_EQ(card.latest_result()->composite_score, flag["composite_score"]);
    EXPECT_TRUE(card.line1()->text().contains(QStringLiteral("Composite ")));
}

TEST(MarketConditionsWhy, TextBands)
{
    market::MarketConditionsGaugeResult r;
    r.regime = "Balanced";
    r.trend_score = 67;
    r.volatility_score = 80;
    r.shock_score = 40;
    r.breadth_score = 66;
    r.composite_score = 55;
    r.advisory = "Mixed backdrop; avoid over-concentrating directional assumptions.";
    const QString text = market::market_conditions_why_text(r);
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], "Overall Regime: Balanced (55/100)");
    // The tests below address lines by index, and these hold because the date is empty. With a
    // date, an "As of" line would move everything after the advisory down by one.
    EXPECT_EQ(lines[2], "");  // no "As of" line for an empty date
    // The limit for the trend lies between 66 and 67: this is Bullish, and the 66 tried further
    // down is Neutral.
    EXPECT_EQ(lines[4], "- Trend Regime: 67 (Bullish)");
    EXPECT_EQ(lines[5], "- Volatility Regime: 80 (Calm)");
    EXPECT_EQ(lines[6], "- Directional Shock: 40 (Extreme)");
    EXPECT_EQ(lines[7], "- Breadth/Participation: 66 (Mixed)");
    EXPECT_EQ(lines[10],
              "The broad trend is mostly supportive and indexes are generally acting healthy. Volatility looks "
              "calm-to-normal, which usually means a more orderly tape. Recent price moves have been forceful, with "
              "higher shock risk. Participation is uneven across market groups.");
    EXPECT_EQ(lines[11], "Overall this is balanced/mixed. Be selective, keep expectations realistic, and let setup "
                         "quality drive decisions.");
    EXPECT_EQ(lines[13], "Data Behind The Scores:");
    EXPECT_EQ(lines[14], "");  // no why lines

    r.trend_score = 66;
    // The composite stays at 55 while the regime changes, so the closing advice must be chosen by
    // the regime's name and not by the score.
    r.regime = "Risk-Off";
    const QStringList off = market::market_conditions_why_text(r).split(QLatin1Char('\n'));
    EXPECT_EQ(off[4], "- Trend Regime: 66 (Neutral)");
    EXPECT_TRUE(off[10].startsWith("The broad trend is mixed, with no clear directional edge."));
    EXPECT_EQ(off[11],
              "Overall this leans defensive. Favor cleaner risk control, smaller sizing, and tighter management.");

    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    // With icons forced on, the check for a missing icon means something; on the test platform it
    // would otherwise pass by itself.
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    market::MarketConditionsWhyDialog dialog(r, 1.25);
    // Put back before the first ASSERT, which would leave the test at once and pass the changed
    // sheet on to later tests.
    qApp->setStyleSheet(sheet_before);
    EXPECT_EQ(dialog.size(), QSize(900, 650));
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), "Close");
    EXPECT_TRUE(box->buttons().front()->icon().isNull());  // no dark icon on the dark themes
    EXPECT_TRUE(dialog.text_view()->isReadOnly());
}

TEST(MarketConditionsGauge, LinesPaintNoStripOverTheTile)
{
    // The application style gives every widget the window colour; the tile's two lines must
    // still show the tile's own surface behind them.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #000000; }"));
    const UiSettings s = settings("light_sand");
    MarketConditionsGaugeCard card(nullptr, &s);
    card.resize(900, 80);
    const QImage image = card.grab().toImage();
    const QColor surface(shared::theme_palette("light_sand").value("surface", "#ffffff"));
    for (QLabel* line : {card.line1(), card.line2()}) {
        // A point three pixels from the right end at mid-height, beyond the short initial text, so
        // it shows the background and not a letter.
        const QPoint right_end = line->mapTo(&card, QPoint(line->width() - 3, line->height() / 2));
        EXPECT_EQ(image.pixelColor(right_end).name(), surface.name()) << line->text().toStdString();
    }
    // The checks above are EXPECTs and do not leave the test, so this line is reached even when a
    // colour is wrong.
    qApp->setStyleSheet(before);
}

TEST(MarketConditionsGauge, LongLinesWrapInsteadOfBeingCut)
{
    const UiSettings s = settings("dark_graphite", 1.0);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns the card through the parent and deletes it. The settings are declared before
    // the window and so outlive both.
    auto* card = new MarketConditionsGaugeCard(&window, &s);
    layout->addWidget(card);
    // The stretch takes the spare height of the 400-pixel window. Without it the card could be
    // pulled taller than it asks for, which would hide a height that is too small for the wrapped
    // text.
    layout->addStretch(1);
    // The widths of the tile beside the market status on a 1024-pixel screen, and narrower.
    for (const int width : {720, 480}) {
        SCOPED_TRACE(width);
        card->line1()->setText(QStringLiteral("Market Flag: <b>Balanced  |  Composite 45/100</b>  |  Mixed backdrop; "
                                              "avoid over-concentrating directional assumptions."));
        card->line2()->setText(QStringLiteral("Dow -3.94  |  Nasdaq +1.52  |  S&amp;P 500 -1.68  |  Trend 34  |  "
                                              "Vol 45  |  Shock 76  |  Breadth 61  |  As of 2026-12-17  |  "
                                              "<b>Click for Why</b>"));
        window.resize(width, 400);
        window.show();
        // Lets the layout run for the new width; until then the labels keep the geometry of the
        // round before.
        QApplication::processEvents();
        for (QLabel* line : {card->line1(), card->line2()}) {
            EXPECT_LE(line->geometry().right(), card->contentsRect().right());
            // A label lower than the height its text needs at this width would cut off the last
            // line.
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
            // Makes sure the texts really are too long for one line at this width, because the
            // height check above would prove little about wrapping otherwise.
            EXPECT_GT(line->heightForWidth(line->width()), line->fontMetrics().height());  // two lines or more
        }
    }
}
