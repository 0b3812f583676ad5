#include "shared/widgets/backing_store_prefault.h"

#include <QBackingStore>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Paints itself one colour and counts its paints.
class SolidWidget : public QWidget {
public:
    explicit SolidWidget(QColor colour) : colour_(colour) {}
    using QWidget::create;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), colour_);
        ++paints;
    }

private:
    QColor colour_;
};

void wait_for_paint(const SolidWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    while (widget.paints == 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace

// The pixels made ready before the window shows are the ones its first paint fills, corner to
// corner, whether the window keeps its size or changes it before it shows.
TEST(BackingStorePrefault, TheFirstPaintFillsTheWholeWindow)
{
    struct Case {
        const char* name;
        QSize shown;  // the window's size when it shows; the store was made at 320 x 200
    };
    for (const Case& c :
         {Case{"same size", QSize(320, 200)}, Case{"grown", QSize(480, 260)}, Case{"shrunk", QSize(200, 120)}}) {
        SCOPED_TRACE(c.name);
        SolidWidget window(QColor(200, 30, 40));
        window.resize(320, 200);
        window.create();
        shared::prefault_backing_store(&window);
        ASSERT_NE(window.backingStore(), nullptr);
        EXPECT_EQ(window.backingStore()->size(), QSize(320, 200));
        EXPECT_EQ(window.paints, 0) << "made ready without a paint";

        window.resize(c.shown);
        window.show();
        wait_for_paint(window);
        ASSERT_GT(window.paints, 0);
        const auto* image = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->size(), c.shown * window.devicePixelRatio());
        for (const QPoint at : {QPoint(0, 0), QPoint(image->width() / 2, image->height() / 2),
                                QPoint(image->width() - 1, image->height() - 1)}) {
            EXPECT_EQ(image->pixelColor(at), QColor(200, 30, 40)) << at.x() << "," << at.y();
        }
    }
}

// A window not yet created is left as it is: no platform window is made for it.
TEST(BackingStorePrefault, LeavesAWindowNotYetCreated)
{
    QWidget window;
    window.resize(100, 80);
    shared::prefault_backing_store(&window);
    EXPECT_EQ(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
}
