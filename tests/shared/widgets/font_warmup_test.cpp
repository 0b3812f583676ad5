#include "shared/widgets/font_warmup.h"

#include "shared/app_style.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

// In a fresh process of its own, so that the font system starts here and not in an earlier test:
// the GUI thread measures text, in the application's font and the style sheet's, while the
// warm-up fills the font database and looks up their fallbacks beside it. Neither may wait on the
// other for good, and the text measures as it does once everything is filled.
TEST(FontWarmupDeathTest, TheGuiThreadMeasuresTextWhileTheDatabaseFills)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::shared_future<void> configuration = shared::start_font_configuration();
            std::future<void> database = shared::start_font_database(configuration);
            const QString text = QStringLiteral("Closed P/L +$2,278,389");
            QFont styled;
            styled.setFamilies(shared::app_font_families());
            const int during = QFontMetrics(QFont()).horizontalAdvance(text);
            const int styled_during = QFontMetrics(styled).horizontalAdvance(text);
            const bool ended =
                !database.valid() || database.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            const int after = QFontMetrics(QFont()).horizontalAdvance(text);
            const int styled_after = QFontMetrics(styled).horizontalAdvance(text);
            const bool listed = !QFontDatabase::families().isEmpty();
            std::_Exit(ended && database.valid() && listed && during > 0 && during == after && styled_during > 0 &&
                               styled_during == styled_after
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// The glyph warm-up still attached to `window`, if any.
int warm_ups_of(const QWidget& window)
{
    int count = 0;
    for (const QObject* child : window.children()) {
        count += child->isWidgetType() ? 0 : 1;
    }
    return count;
}

}  // namespace

// The warm-up waits for the window's first paint and its content, then runs through its fonts
// between events and goes: a timer of its own left ticking would keep the GUI thread busy for the
// program's life.
TEST(GlyphWarmup, StartsOncePaintedAndFilledAndEnds)
{
    for (const bool content_first : {false, true}) {
        QWidget window;
        window.resize(200, 100);
        const int before = warm_ups_of(window);
        auto* warm_up = new shared::GlyphWarmUp(&window, shared::app_style_font_sizes(1.0));
        if (content_first) {
            warm_up->content_ready();
        }
        window.show();
        window.repaint();
        const auto settle = [&window, before](qint64 ms) {
            QElapsedTimer waited;
            waited.start();
            while (warm_ups_of(window) > before && waited.elapsed() < ms) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        };
        if (!content_first) {
            settle(300);
            ASSERT_EQ(warm_ups_of(window), before + 1) << "it started before the window's content was in";
            warm_up->content_ready();
        }
        settle(5000);
        EXPECT_EQ(warm_ups_of(window), before) << "the warm-up did not end";
    }
}
