// The application sheet's editor arrows, drawn offscreen: a spin box, a date pop-up and a combo
// box must show arrow pixels in their button areas under dark and light themes at every UI size.
#include "shared/app_style.h"
#include "support/pixel_count.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using shared::AppStyleRules;
using shared::build_app_style_sheet;
using shared::UiSettings;

namespace {

// Pixels of an arrow drawn at the smallest UI size that keep the image's own tone.
constexpr int ARROW_PIXELS = 3;

// Pixels of the strip at the right edge of `widget` that are close to `arrow`.
int arrow_pixels(QWidget* widget, int strip_width, const QColor& arrow)
{
    const QImage image = widget->grab().toImage();
    const int from = image.width() - static_cast<int>(strip_width * image.devicePixelRatio());
    const QRect strip(QPoint(std::max(0, from), 0), image.rect().bottomRight());
    return test_support::count_pixels_near(image, arrow, strip, 40);
}

class StyleArrowsTest : public ::testing::Test {
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

}  // namespace

TEST_F(StyleArrowsTest, EveryImageTheSheetNamesIsBundled)
{
    const QString sheet = build_app_style_sheet(UiSettings{"light_ocean", 1.0}, AppStyleRules::Application, false) +
                          build_app_style_sheet(UiSettings{"dark_slate", 1.0}, AppStyleRules::Application, false);
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    int seen = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++seen) {
        const QString path = it.next().captured(1);
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    EXPECT_EQ(seen, 2 * 4);
}

TEST_F(StyleArrowsTest, SpinDateAndComboArrowsAreDrawn)
{
    struct Case {
        const char* theme;
        double scale;
        QColor arrow;  // the tone of the bundled image
    };
    const Case cases[] = {
        {"dark_graphite", 1.0, QColor("#d5dce6")},
        {"dark_forest", 1.4, QColor("#d5dce6")},
        {"light_warm", 1.0, QColor("#3b4552")},
        {"dark_night", 1.4, QColor("#3b4552")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + std::to_string(c.scale));
        qApp->setStyleSheet(build_app_style_sheet(UiSettings{c.theme, c.scale}, AppStyleRules::Application, false));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* spin = new QSpinBox(&window);
        spin->setRange(0, 10);
        spin->setValue(5);  // both arrows live
        auto* date = new QDateEdit(&window);
        date->setCalendarPopup(true);
        auto* combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("Alpha"));
        layout->addWidget(spin);
        layout->addWidget(date);
        layout->addWidget(combo);
        window.resize(260, 200);
        window.show();
        const int strip = shared::scaled_px(18, c.scale);
        EXPECT_GE(arrow_pixels(spin, strip, c.arrow), 2 * ARROW_PIXELS) << "spin box";
        EXPECT_GE(arrow_pixels(date, strip, c.arrow), ARROW_PIXELS) << "date pop-up";
        EXPECT_GE(arrow_pixels(combo, strip, c.arrow), ARROW_PIXELS) << "combo box";
    }
}

TEST_F(StyleArrowsTest, AnArrowAtItsLimitIsGreyedOut)
{
    qApp->setStyleSheet(build_app_style_sheet(UiSettings{"dark_graphite", 1.0}, AppStyleRules::Application, false));
    QSpinBox spin;
    spin.setRange(0, 10);
    spin.setValue(10);
    spin.resize(200, 32);
    spin.show();
    const QColor live("#d5dce6");
    const QColor grey("#8b95a3");
    // Up is at its limit: only the down arrow keeps the live tone.
    const int live_pixels = arrow_pixels(&spin, 18, live);
    const int grey_pixels = arrow_pixels(&spin, 18, grey);
    EXPECT_GE(grey_pixels, ARROW_PIXELS);
    EXPECT_GE(live_pixels, ARROW_PIXELS);
    spin.setEnabled(false);
    EXPECT_EQ(arrow_pixels(&spin, 18, live), 0);
    EXPECT_GE(arrow_pixels(&spin, 18, grey), 2 * ARROW_PIXELS);
}
