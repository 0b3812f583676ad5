/*
 * Opens the real standard message boxes and lets a timer answer them. Each prompt blocks in its
 * own event loop until a button is pressed, so `BoxAnswer` has to be armed before the call; it
 * then inspects the box and clicks from inside that loop. The tests compare the returned choice
 * and the recorded title, text format and size.
 */
#include "kestrava/ui/update/update_prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

// Answers the next modal box by clicking the button with `button_text`, after saving a picture
// of it under `picture` in $KESTRAVA_SCREENSHOT_DIR when that is set; records the box's title and
// whether its texts are plain.
struct BoxAnswer {
    QString title;
    bool plain_text = false;
    QSize size;

    void arm(const QString& button_text, const QString& picture)
    {
        // The timer holds a bare `this`, so the object must live until it has fired. The 50 ms
        // give the box time to open; if none is active by then, nothing is recorded or clicked.
        QTimer::singleShot(50, [this, button_text, picture] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            // Everything is read before the click, which closes the box.
            title = box->windowTitle();
            plain_text = box->textFormat() == Qt::PlainText;
            size = box->size();
            const QString shots = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                box->grab().save(shots + QLatin1Char('/') + picture);
            }
            for (QAbstractButton* b : box->buttons()) {
                // The label has to match exactly; with no match the box stays open and the prompt
                // does not return.
                if (b->text() == button_text) {
                    b->click();
                }
            }
        });
    }
};

}  // namespace

TEST(UpdatePrompts, StandardChoiceIsTrueOnlyForTheAcceptButton)
{
    const kestrava::UpdatePrompts prompts = kestrava::UpdatePrompts::standard();
    const QString text = "A Kestrava update is ready to install.\n\nTarget version: 1.1.30\n\n"
                         "Install it now? The app will close while the installer runs.";
    BoxAnswer answer;
    answer.arm("Install Now", "update-install-prompt.png");
    EXPECT_TRUE(prompts.choice(nullptr, "Update Ready", text, "Install Now", "Later"));
    EXPECT_EQ(answer.title, "Update Ready");
    EXPECT_TRUE(answer.plain_text);
    // Keeps the box within a screen of 1024 by 600.
    EXPECT_LE(answer.size.width(), 1024);
    EXPECT_LE(answer.size.height(), 600);

    answer.arm("Later", "update-download-prompt.png");
    EXPECT_FALSE(prompts.choice(nullptr, "Update Available",
                                "A new version of Kestrava is available.\n\nCurrent version: 1.1.21\nLatest version: "
                                "1.1.30\n\nDownload it now and install it next time Kestrava opens?",
                                "Download Update", "Later"));
    EXPECT_EQ(answer.title, "Update Available");
}

TEST(UpdatePrompts, NoticesShowMarkupAsText)
{
    const kestrava::UpdatePrompts prompts = kestrava::UpdatePrompts::standard();
    BoxAnswer answer;
    answer.arm("OK", "update-failed-notice.png");
    prompts.warning(nullptr, "Update Failed",
                    "The previous Kestrava update did not complete successfully.\n\nPlease download the latest update "
                    "from:\nhttps://example.test\n\nDetails: <b>Update package digest mismatch.</b>");
    EXPECT_EQ(answer.title, "Update Failed");
    EXPECT_TRUE(answer.plain_text);
}
