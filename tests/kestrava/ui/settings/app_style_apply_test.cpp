#include "kestrava/ui/settings/app_style_apply.h"

#include "shared/widgets/app_style_apply.h"
#include "shared/app_style.h"
#include "shared/theme.h"

#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ApplyAppStyle, InstallsTheWholeSheetAndStylesWidgets)
{
    const QString before = qApp->styleSheet();
    const kestrava::UiSettings settings{"light_day", 1.25};
    kestrava::apply_app_style(qApp, settings);
    EXPECT_EQ(qApp->styleSheet(), shared::build_app_style_sheet(settings, shared::AppStyleRules::Application));

    // A checked secondary button takes the accent fill; an eyebrow label the accent colour.
    QPushButton button;
    button.setProperty("kind", "secondary");
    button.setCheckable(true);
    button.resize(80, 30);
    button.setChecked(true);
    const QImage checked = button.grab().toImage();
    EXPECT_EQ(QColor(checked.pixel(40, 15)).name(), "#2563eb");
    QLabel eyebrow("E");
    eyebrow.setObjectName("eyebrowLabel");
    eyebrow.ensurePolished();
    EXPECT_EQ(eyebrow.palette().color(QPalette::WindowText).name(), "#2563eb");
    EXPECT_EQ(eyebrow.font().pointSize(), 11);

    // Links in rich-text labels take the theme's accent, readable on dark themes too.
    kestrava::apply_app_style(qApp, kestrava::UiSettings{"dark_graphite", 1.0});
    const QString dark_accent = shared::theme_palette("dark_graphite").value("accent");
    EXPECT_EQ(qApp->palette().color(QPalette::Link).name(), dark_accent);
    EXPECT_EQ(qApp->palette().color(QPalette::LinkVisited).name(), dark_accent);
    kestrava::apply_app_style(qApp, settings);

    // Applying again replaces the sheet whole; nothing accumulates.
    kestrava::apply_app_style(qApp, settings);
    EXPECT_EQ(qApp->styleSheet(), shared::build_app_style_sheet(settings, shared::AppStyleRules::Application));
    shared::apply_app_style(qApp, settings);
    EXPECT_FALSE(qApp->styleSheet().contains("heroPanel"));
    kestrava::apply_app_style(nullptr, settings);  // no application: nothing happens
    qApp->setStyleSheet(before);
}
