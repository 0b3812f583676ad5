#include "shared/widgets/font_warmup.h"

#include "shared/app_style.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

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
