// Disabled editors under the application sheet, drawn offscreen: their text must leave the
// theme's text colour for its muted tone, as it does without a sheet.
#include "shared/app_style.h"
#include "shared/theme.h"
#include "support/pixel_count.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using shared::AppStyleRules;
using shared::build_app_style_sheet;
using shared::UiSettings;

namespace {

// Pixels of `widget` left of its button strip that are close to `tone`.
int pixels_near(QWidget* widget, const QColor& tone)
{
    const QImage image = widget->grab().toImage();
    // The 24 is in logical pixels but the grabbed image is in device pixels, so it is scaled
    // first: at a ratio of 2 the rightmost 48 columns are left out. This keeps the arrows of spin
    // boxes, the date edit and the combo box from being counted as text.
    const int strip = static_cast<int>(24 * image.devicePixelRatio());
    return test_support::count_pixels_near(image, tone, QRect(0, 0, image.width() - strip, image.height()), 30);
}

class StyleDisabledEditorsTest : public ::testing::Test {
protected:
    // The sheet belongs to the whole application, so without this reset it would restyle the
    // widgets of any test that runs later in the same process.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

}  // namespace

TEST_F(StyleDisabledEditorsTest, DisabledEditorsDrawTheirTextInTheMutedTone)
{
    for (const char* theme : {"dark_graphite", "light_warm", "dark_night"}) {
        SCOPED_TRACE(theme);
        const shared::ThemePalette p = shared::theme_palette(QString::fromLatin1(theme));
        const QColor text(p.value("text"));
        const QColor muted(p.value("muted"));
        qApp->setStyleSheet(build_app_style_sheet(UiSettings{theme, 1.0}, AppStyleRules::Application, false));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* spin = new QSpinBox(&window);
        // The range must come before the value: a new QSpinBox ends at 99 and would clamp 88888 to
        // it. The double spin box below has the same need.
        spin->setRange(0, 99999);
        spin->setValue(88888);
        auto* money = new QDoubleSpinBox(&window);
        money->setRange(0, 99999);
        money->setValue(8888.88);
        auto* date = new QDateEdit(QDate(2028, 8, 28), &window);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto* line = new QLineEdit(QStringLiteral("WWWWWWWW"), &window);
        auto* combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("WWWWWWWW"));
        const QList<QWidget*> editors = {spin, money, date, line, combo};
        for (QWidget* editor : editors) {
            layout->addWidget(editor);
        }
        window.resize(300, 260);
        window.show();
        for (QWidget* editor : editors) {
            SCOPED_TRACE(editor->metaObject()->className());
            // Counted while the editor is still enabled. Without this check an editor that drew no
            // text would pass the zero count after disabling. A failure here ends the whole test,
            // so later editors and themes are not tried.
            ASSERT_GT(pixels_near(editor, text), 0) << "no text drawn at all";
            editor->setEnabled(false);
            EXPECT_EQ(pixels_near(editor, text), 0);
            EXPECT_GT(pixels_near(editor, muted), 0);
        }
    }
}
