#include "kestrava/ui/kit/deferred_icon_style.h"

#include "image_plugins.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace {

QImage argb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The overflow arrows and every other standard icon look as the base style draws them, at every
// size and in either direction.
TEST(DeferredIconStyle, IconsAreTheBaseStylesOwn)
{
    std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("fusion")));
    kestrava::DeferredIconStyle style(QStyleFactory::create(QStringLiteral("fusion")));
    const QStyle::StandardPixmap icons[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                            QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_ArrowBack,
                                            QStyle::SP_DialogOkButton};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        for (const QStyle::StandardPixmap which : icons) {
            const QIcon expected = reference->standardIcon(which, &option);
            const QIcon icon = style.standardIcon(which, &option);
            ASSERT_FALSE(expected.isNull()) << which;
            EXPECT_FALSE(icon.isNull()) << which;
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes()) << which;
            for (const int side : {8, 16, 24, 32}) {
                const QSize size(side, side);
                EXPECT_EQ(icon.actualSize(size), expected.actualSize(size)) << which << " " << side;
                EXPECT_EQ(argb(icon.pixmap(size)), argb(expected.pixmap(size))) << which << " " << side;
                EXPECT_EQ(argb(icon.pixmap(size, QIcon::Disabled)), argb(expected.pixmap(size, QIcon::Disabled)))
                    << which << " " << side;
            }
        }
    }
}

// A copy of the icon kept after its style is gone draws nothing rather than failing.
TEST(DeferredIconStyle, AnIconOutlivingItsStyleIsEmpty)
{
    QIcon icon;
    {
        kestrava::DeferredIconStyle style(QStyleFactory::create(QStringLiteral("fusion")));
        icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    }
    EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    EXPECT_TRUE(icon.isNull());
}

// In a fresh process: a window with a menu bar loads no image-format plugin until the menu bar
// runs out of room and shows its overflow arrow, which then is the base style's.
TEST(DeferredIconStyleDeathTest, AMenuBarLoadsItsArrowOnlyWhenItShowsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestrava::install_deferred_icon_style(qApp);
            kestrava::install_deferred_icon_style(qApp);  // once is enough; again changes nothing
            QMainWindow window;
            for (const char* title : {"&File", "&Positions", "&Reports", "&Settings", "&Help"}) {
                window.menuBar()->addMenu(QString::fromLatin1(title));
            }
            window.resize(640, 480);
            window.show();
            QApplication::processEvents();
            const bool quiet = !image_format_plugin_loaded();
            auto* arrow = window.menuBar()->findChild<QToolButton*>();
            const bool hidden = arrow != nullptr && !arrow->isVisible();
            window.resize(60, 480);
            window.menuBar()->resize(60, window.menuBar()->height());
            QApplication::processEvents();
            const bool shown = arrow != nullptr && arrow->isVisible() && !arrow->grab().isNull() &&
                               !arrow->icon().pixmap(QSize(16, 16)).isNull();
            std::_Exit(quiet && hidden && shown ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
