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

#include <chrono>
#include <future>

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
// corner, whether the window keeps its size or changes it before it shows, and whether the faults
// were taken on this thread or are still being taken on another as it paints.
TEST(BackingStorePrefault, TheFirstPaintFillsTheWholeWindow)
{
    struct Case {
        const char* name;
        QSize shown;  // the window's size when it shows; the store was made at 320 x 200
        bool background;
    };
    for (const Case& c : {Case{"same size", QSize(320, 200), false}, Case{"grown", QSize(480, 260), false},
                          Case{"shrunk", QSize(200, 120), false}, Case{"same size, beside", QSize(320, 200), true},
                          Case{"grown, beside", QSize(480, 260), true}}) {
        SCOPED_TRACE(c.name);
        SolidWidget window(QColor(200, 30, 40));
        window.resize(320, 200);
        window.create();
        std::future<void> faulted;
        if (c.background) {
            faulted = shared::prefault_backing_store_in_background(&window);
            EXPECT_TRUE(faulted.valid());
        } else {
            shared::prefault_backing_store(&window);
        }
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
        if (faulted.valid()) {
            EXPECT_EQ(faulted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        }
    }
}

// A window not yet created is left as it is: no platform window is made for it.
TEST(BackingStorePrefault, LeavesAWindowNotYetCreated)
{
    QWidget window;
    window.resize(100, 80);
    shared::prefault_backing_store(&window);
    EXPECT_FALSE(shared::prefault_backing_store_in_background(&window).valid());
    EXPECT_EQ(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
}
