/*
 * Drives a RefreshStatusBanner through running, progress, warning, success and reset, then reads
 * the outcome from its badge, labels and action button. The fixture builds a new banner in a shown
 * window for each test, so no state carries over between tests. Spinner frames and the delayed
 * hide advance only while events are processed, so the tests that depend on time pump the event
 * loop; a check placed right after a call sees what that call set directly.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "shared/theme.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "support/event_pump.h"

using kestrava::RefreshStatusBanner;

using test_support::pump_for;
using test_support::pump_until;

namespace {

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        shared::UiSettings settings;
        settings.theme = QStringLiteral("dark_slate");
        banner = new RefreshStatusBanner(settings, window.get());
        // Qt shows a parent's children along with it unless they were explicitly hidden, so a
        // banner that is still invisible after this has hidden itself. The window must be shown at
        // all because isVisible() is false while an ancestor is hidden.
        window->show();
    }
    bool shown() const { return banner->isVisible(); }

    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it is never deleted here and is valid only
    // as long as the window.
    RefreshStatusBanner* banner = nullptr;
};

}  // namespace

TEST_F(BannerTest, NewBannerIsHiddenWithAnAccentLiveBadge)
{
    EXPECT_FALSE(shown());
    EXPECT_EQ(banner->objectName(), "detailCard");
    EXPECT_EQ(banner->badge()->text(), "LIVE");
    // Must be the same key as in SetUp, since the style sheets below are compared with this
    // palette character by character.
    const shared::ThemePalette palette = shared::theme_palette("dark_slate");
    EXPECT_EQ(banner->badge()->styleSheet(),
              "QLabel { background-color: " + palette.value("accent") +
                  "; color: #ffffff; font-weight: 700; border-radius: 9px; padding: 3px 8px;}");
    EXPECT_EQ(banner->styleSheet(), "QFrame#detailCard { border-left: 4px solid " + palette.value("accent") +
                                        "; background-color: " + palette.value("card") + "; border-radius: 10px;}");
    EXPECT_TRUE(banner->title_label()->text().isEmpty());
    EXPECT_TRUE(banner->detail_label()->text().isEmpty());
    EXPECT_EQ(banner->detail_label()->objectName(), "subtitleLabel");
    EXPECT_EQ(banner->action_button()->property("kind").toString(), "secondary");
    EXPECT_TRUE(banner->action_button()->text().isEmpty());
    // isVisibleTo asks whether the button would show if the banner did; plain isVisible() would be
    // false here merely because the banner is hidden.
    EXPECT_FALSE(banner->action_button()->isVisibleTo(banner));
}

TEST_F(BannerTest, NewsPaperColoursForTheNightKey)
{
    shared::UiSettings settings;
    settings.theme = QStringLiteral("dark_night");
    RefreshStatusBanner night(settings);
    // The expected card colour comes from the palette returned for an unrecognised key, so the
    // test repeats no colour value.
    EXPECT_TRUE(night.styleSheet().contains(shared::theme_palette("unknown-theme").value("card")));
}

TEST_F(BannerTest, RunningSpinsThroughTheFramesAndRestarts)
{
    // The title is the frame text, two spaces and the trimmed label. A blank label falls back to
    // "Refreshing", which is why the word appears twice.
    banner->set_running("   ");
    EXPECT_TRUE(shown());
    EXPECT_EQ(banner->title_label()->text(), "Refreshing  Refreshing");
    EXPECT_TRUE(banner->detail_label()->text().isEmpty());
    EXPECT_TRUE(banner->is_spinning());

    banner->set_running(" Live marks ", " 0 of 3 complete ");
    EXPECT_EQ(banner->title_label()->text(), "Refreshing  Live marks");
    EXPECT_EQ(banner->detail_label()->text(), "0 of 3 complete");
    // The frames carry zero to three dots and then wrap; the label after them stays put.
    ASSERT_TRUE(pump_until([&] { return banner->title_label()->text() == "Refreshing.  Live marks"; }, 2000));
    ASSERT_TRUE(pump_until([&] { return banner->title_label()->text() == "Refreshing..  Live marks"; }, 2000));
    ASSERT_TRUE(pump_until([&] { return banner->title_label()->text() == "Refreshing...  Live marks"; }, 2000));
    ASSERT_TRUE(pump_until([&] { return banner->title_label()->text() == "Refreshing  Live marks"; }, 2000));

    banner->set_running("Live marks");
    EXPECT_EQ(banner->title_label()->text(), "Refreshing  Live marks") << "starts again at the first frame";
}

TEST_F(BannerTest, ProgressTexts)
{
    banner->set_running("Live marks");
    // Out of range counts are clamped: -2 of 0 reads "0 of 0 complete".
    banner->set_progress(-2, 0);
    EXPECT_EQ(banner->detail_label()->text(), "0 of 0 complete");
    banner->set_progress(4, 9, "  MSFT  ");
    EXPECT_EQ(banner->detail_label()->text(), "4 of 9 complete: MSFT");
    EXPECT_TRUE(banner->is_spinning());
    // The detail survives the spinner's ticks.
    ASSERT_TRUE(pump_until([&] { return banner->title_label()->text().startsWith("Refreshing."); }, 2000));
    // The wait above ends only once a dot has appeared, so at least one tick has run since
    // set_progress.
    EXPECT_EQ(banner->detail_label()->text(), "4 of 9 complete: MSFT");
}

TEST_F(BannerTest, ProgressAfterWarningKeepsTheIssueAndShowsTheBanner)
{
    banner->set_warning(" Refresh failed. ", " AAPL: no price ");
    EXPECT_EQ(banner->badge()->text(), "ISSUE");
    EXPECT_TRUE(banner->badge()->styleSheet().contains("#b45309"));
    EXPECT_EQ(banner->title_label()->text(), "Refresh failed.");
    // Hidden on purpose, so that the next check proves set_progress itself brings the banner back.
    banner->hide();
    banner->set_progress(1, 2, "AAPL");
    EXPECT_TRUE(shown());
    EXPECT_EQ(banner->badge()->text(), "ISSUE");
    EXPECT_EQ(banner->title_label()->text(), "Refresh failed.");
    EXPECT_EQ(banner->detail_label()->text(), "1 of 2 complete: AAPL");
    // Progress updates the detail only; it does not turn a warning back into a running state.
    EXPECT_FALSE(banner->is_spinning());
}

TEST_F(BannerTest, SuccessHidesAfterItsDelayUnlessSomethingFollows)
{
    banner->set_running("Live marks");
    banner->set_success("  ", "Stored values are now current.");
    EXPECT_EQ(banner->badge()->text(), "DONE");
    EXPECT_TRUE(banner->badge()->styleSheet().contains("#166534"));
    // Unlike set_running, a blank success title stays empty and gets no fallback text.
    EXPECT_TRUE(banner->title_label()->text().isEmpty());
    EXPECT_FALSE(banner->is_spinning());
    EXPECT_TRUE(shown());
    // Progress during the pending hide changes the detail but does not cancel the hide, as the
    // wait below confirms.
    banner->set_progress(2, 2);
    EXPECT_EQ(banner->detail_label()->text(), "2 of 2 complete");
    pump_for(1500);
    EXPECT_TRUE(shown()) << "not before 1800 ms";
    ASSERT_TRUE(pump_until([&] { return !shown(); }, 2000));
    EXPECT_EQ(banner->badge()->text(), "DONE") << "hiding keeps the texts";
    EXPECT_EQ(banner->detail_label()->text(), "2 of 2 complete");
    pump_for(300);
    EXPECT_FALSE(shown()) << "never shows again by itself";

    // A warning or a new run cancels a pending hide.
    banner->set_success("Refreshed 1 trade.");
    banner->set_warning("Refresh failed.", "x");
    banner->set_success("Refreshed 1 trade.");
    banner->set_running("Live marks");
    EXPECT_FALSE(banner->hide_pending());
    banner->set_warning("Refresh failed.", "x");
    // Longer than the 1800 ms delay, so a hide left over from either success above would have
    // fired by now.
    pump_for(2000);
    EXPECT_TRUE(shown());
}

TEST_F(BannerTest, ResetHidesAndClearsEverything)
{
    int clicks = 0;
    banner->set_running("Live marks", "0 of 2 complete");
    banner->set_action("Retry", [&clicks] { ++clicks; });
    banner->reset();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(banner->is_spinning());
    EXPECT_TRUE(banner->title_label()->text().isEmpty());
    EXPECT_TRUE(banner->detail_label()->text().isEmpty());
    EXPECT_FALSE(banner->action_button()->isVisibleTo(banner));
    EXPECT_TRUE(banner->action_button()->text().isEmpty());
    // click() also works on a hidden button, so a count of zero shows that reset dropped the
    // callback and did not just hide the button.
    banner->action_button()->click();
    EXPECT_EQ(clicks, 0);

    // Leaves the badge at ISSUE before the reset, so the next run has to show LIVE again.
    banner->set_warning("x");
    banner->reset();
    banner->set_running("again");
    EXPECT_EQ(banner->badge()->text(), "LIVE");
}

TEST_F(BannerTest, ActionIsReplacedNotAdded)
{
    // The callbacks hold references to these locals, while the banner lives until the fixture is
    // torn down; no click may reach them after the test body ends.
    int first = 0;
    int second = 0;
    banner->set_action("  Retry  ", [&first] { ++first; });
    EXPECT_TRUE(banner->action_button()->isVisibleTo(banner));
    EXPECT_EQ(banner->action_button()->text(), "Retry");
    banner->set_action("Open log", [&second] { ++second; });
    // One click must run only the latest callback; if connections piled up, first would become 1
    // as well.
    banner->action_button()->click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    banner->set_running("Live marks");
    banner->set_success("done");
    EXPECT_TRUE(banner->action_button()->isVisibleTo(banner)) << "an action stays through state changes";

    // An action needs both a non-blank text and a callback. Here the text is blank, and further
    // down the callback is null; either one hides the button.
    banner->set_action("   ", [&first] { ++first; });
    EXPECT_FALSE(banner->action_button()->isVisibleTo(banner));
    banner->set_action("Retry", nullptr);
    EXPECT_FALSE(banner->action_button()->isVisibleTo(banner));
    // Called twice to show that clearing is harmless when no action is left.
    banner->clear_action();
    banner->clear_action();
    banner->action_button()->click();
    // The sum is still the single click on "Open log", so neither the rejected actions nor the
    // click after clearing ran anything.
    EXPECT_EQ(first + second, 1);
}

TEST_F(BannerTest, FailureTextsAndItemLabelsAreShownAsPlainText)
{
    const QString title = QStringLiteral("Refresh failed for <b>AAPL</b>");
    const QString detail = QStringLiteral("<img src='x'>HTTP 500 &amp; <a href='http://evil'>retry</a>");
    banner->set_warning(title, detail);
    // A QLabel guesses the format by default and would render such tags as rich text. The format
    // has to be checked directly, because text() returns the string as it was set, however it is
    // drawn.
    for (QLabel* label : {banner->title_label(), banner->detail_label()}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(banner->title_label()->text(), title);
    EXPECT_EQ(banner->detail_label()->text(), detail);
}
