/*
 * Checks the widget and the dialog that show a trade's picture, by state and size and not by
 * pixels. A payload with legs, or a whole trade, goes in through a setter; what comes out is
 * either a full-size pixmap with a scaled copy in the label, or no pixmap and a line of text.
 * Several tests show a picture first, so that a later fallback has something to clear. The dialog
 * tests look at the same widget inside its window: size limits, default mode and Close button.
 */
#include "trade/widgets/trade_snapshot_widget.h"

#include "shared/theme.h"
#include "trade/widgets/trade_snapshot_render.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace trade;

namespace {

std::vector<SnapshotLeg> long_call()
{
    return {SnapshotLeg::option("BUY", "CALL", 100, "2025-06-20", 1, 2.5)};
}

QString label_text(const TradeSnapshotWidget& w)
{
    return w.label()->text();
}

// Both must be there: w.pixmap() is the full-size original, the label's pixmap the copy scaled to
// fit.
bool shows_picture(const TradeSnapshotWidget& w)
{
    return !w.pixmap().isNull() && !w.label()->pixmap().isNull();
}

}  // namespace

TEST(TradeSnapshotWidget, StartsWithTextInThemeColours)
{
    TradeSnapshotWidget compact;
    EXPECT_EQ(label_text(compact), "Trade snapshot unavailable.");
    EXPECT_TRUE(compact.pixmap().isNull());
    EXPECT_EQ(compact.label()->minimumHeight(), 220);
    TradeSnapshotWidget full(nullptr, std::nullopt, false);
    EXPECT_EQ(full.label()->minimumHeight(), 320);

    const shared::ThemePalette graphite = shared::theme_palette("dark_graphite");
    const QString sheet = compact.label()->styleSheet();
    EXPECT_EQ(sheet, "QLabel { background: " + graphite.value("surface") + "; border: 1px solid " +
                         graphite.value("border") + "; border-radius: 8px; color: " + graphite.value("muted") +
                         "; padding: 6px;}");
    // An unknown theme name falls back to dark_night, while passing no settings gave dark_graphite
    // above.
    TradeSnapshotWidget unknown_theme(nullptr, shared::UiSettings{"no_such_theme", 1.0});
    EXPECT_TRUE(unknown_theme.label()->styleSheet().contains(shared::theme_palette("dark_night").value("surface")));
}

TEST(TradeSnapshotWidget, ShowsScaledPictureAndFollowsResizes)
{
    TradeSnapshotWidget w(nullptr, std::nullopt, false);
    w.resize(600, 400);
    // A visible widget gets its resize events at once; a hidden one has them put off until it is
    // shown, and the label sizes read below would be stale.
    w.show();
    w.set_payload_snapshot(Json{{"spot", 100}}, long_call());
    ASSERT_TRUE(shows_picture(w));
    EXPECT_EQ(w.pixmap().size(), QSize(740, 495));
    EXPECT_TRUE(label_text(w).isEmpty());
    const QSize first = w.label()->pixmap().size();
    EXPECT_LE(first.width(), w.label()->contentsRect().width());
    EXPECT_LE(first.height(), w.label()->contentsRect().height());

    w.resize(1200, 900);
    const QSize grown = w.label()->pixmap().size();
    EXPECT_GT(grown.width(), first.width());
    // Width is the limit here: under 300 wide means about 200 high at most, where rounding by one
    // pixel moves the ratio by roughly 0.01, inside the 0.02 allowed below.
    w.resize(300, 330);
    const QSize shrunk = w.label()->pixmap().size();
    EXPECT_LT(shrunk.width(), first.width());
    // Proportions stay those of the full-size picture.
    EXPECT_NEAR(double(shrunk.width()) / shrunk.height(), 740.0 / 495.0, 0.02);
    EXPECT_EQ(w.pixmap().size(), QSize(740, 495));
}

TEST(TradeSnapshotWidget, FallbackTexts)
{
    TradeSnapshotWidget w;
    w.resize(500, 300);
    w.set_payload_snapshot(nullptr, {});
    EXPECT_EQ(label_text(w), "Trade snapshot unavailable for this setup.");
    EXPECT_TRUE(w.pixmap().isNull());

    // A picture goes in first, so that the null checks after the broken PNG prove it was removed.
    w.set_payload_snapshot(Json{{"spot", 100}}, long_call());
    ASSERT_TRUE(shows_picture(w));
    w.apply_png(QByteArray("not a png"), "Fallback.");
    EXPECT_EQ(label_text(w), "Fallback.");
    EXPECT_TRUE(w.pixmap().isNull());
    EXPECT_TRUE(w.label()->pixmap().isNull());

    // An absent trade is told apart from one without legs: each has its own text.
    w.set_trade_snapshot(std::nullopt);
    EXPECT_EQ(label_text(w), "Trade snapshot unavailable.");
    w.set_trade_snapshot(OptionTrade{});
    EXPECT_EQ(label_text(w), "Trade snapshot unavailable for this trade.");

    w.clear("Something else");
    EXPECT_EQ(label_text(w), "Something else");
}

TEST(TradeSnapshotWidget, RenderingErrorShowsFallbackInsteadOfEscaping)
{
    TradeSnapshotWidget w;
    w.resize(500, 300);
    w.set_payload_snapshot(Json{{"spot", 100}}, long_call());
    ASSERT_TRUE(shows_picture(w));
    // A quantity that is no whole number makes the renderer fail.
    const std::vector<SnapshotLeg> bad = {SnapshotLeg::option("BUY", "CALL", 100, "2025-06-20", "2.5", 2.5)};
    // The error has to end inside the setter, and the old picture has to go with it; otherwise a
    // chart of the earlier legs would stay up as if it belonged to the new ones.
    EXPECT_NO_THROW(w.set_payload_snapshot(Json{{"spot", 100}}, bad));
    EXPECT_EQ(label_text(w), "Trade snapshot unavailable for this setup.");
    EXPECT_TRUE(w.pixmap().isNull());
    // A payload that is an array, not an object, takes the same way out.
    EXPECT_NO_THROW(w.set_payload_snapshot(Json::array({1, 2}), long_call()));
    EXPECT_EQ(label_text(w), "Trade snapshot unavailable for this setup.");
}

TEST(TradeSnapshotWidget, TradeSetterDrawsOpenExposure)
{
    OptionTrade t;
    t.underlying_symbol = "SPY";
    OptionLeg leg;
    leg.expiration = QDate(2025, 6, 20);
    leg.strike = 100;
    leg.right = "CALL";
    leg.side = "BUY";
    leg.open_close = "OPEN";
    leg.quantity = 1;
    leg.price = 5.0;
    t.legs = {leg};
    TradeSnapshotWidget w(nullptr, std::nullopt, true);
    w.resize(500, 300);
    w.set_trade_snapshot(t, 100);
    ASSERT_TRUE(shows_picture(w));
    EXPECT_EQ(w.pixmap().size(), QSize(640, 426));
}

TEST(TradeSnapshotDialog, LayoutAndClose)
{
    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    // The sheet is application-wide, so it is set just before the dialog builds its buttons and
    // put back right after; other tests keep the earlier style.
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    TradeSnapshotDialog dialog;
    qApp->setStyleSheet(sheet_before);
    EXPECT_EQ(dialog.windowTitle(), "Trade Snapshot");
    EXPECT_FALSE(dialog.snapshot_widget()->compact());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 900 x 700, or less where the screen is smaller.
    EXPECT_LE(dialog.width(), std::min(900, area.width()));
    EXPECT_LE(dialog.height(), std::min(700, area.height()));
    // On a screen 1920 wide the width must lie between 720 and 900; on one 800 wide, between 400
    // and 800.
    EXPECT_GE(dialog.width(), std::min(720, area.width() / 2));
    TradeSnapshotDialog small(nullptr, std::nullopt, true);
    EXPECT_TRUE(small.snapshot_widget()->compact());
    EXPECT_LE(small.width(), 720);

    dialog.set_payload_snapshot(Json{{"spot", 100}}, long_call());
    EXPECT_FALSE(dialog.snapshot_widget()->pixmap().isNull());
    dialog.set_trade_snapshot(std::nullopt);
    EXPECT_EQ(dialog.snapshot_widget()->label()->text(), "Trade snapshot unavailable.");

    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Close)->icon().isNull());  // no dark icon on dark themes
    dialog.show();
    buttons->button(QDialogButtonBox::Close)->click();
    // Rejected is 0, which is a dialog's result from the start, so the visibility check is the one
    // that proves the click closed it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TradeSnapshotDialog, FitsSmallScreens)
{
    // The full-size dialog keeps its Close button within 1024 x 600.
    TradeSnapshotDialog dialog;
    dialog.resize(1024, 600);
    // The layout's minimum limits how small the window can get, so this hint, not the size just
    // set, tells whether the dialog fits.
    EXPECT_LE(dialog.minimumSizeHint().height(), 600);
    EXPECT_LE(dialog.minimumSizeHint().width(), 1024);
}
