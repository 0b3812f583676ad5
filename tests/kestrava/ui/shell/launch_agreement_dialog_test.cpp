/*
 * Exercises the start-up agreement dialog from construction to its result code: scaled layout,
 * texts, logo fallback, the ways it can end, the update prompt, and its web and document buttons.
 * Each test builds its own dialog through make_dialog, which swaps the update prompt for one that
 * lets the dialog go on, and reaches the private widgets by object name. Where a click, key or
 * close has to end exec(), it is queued on a timer beforehand, because exec() blocks. Scoped
 * objects replace the site address and the URL opener and have to exist before the dialog uses
 * them.
 */
#include "kestrava/ui/shell/launch_agreement_dialog.h"

#include "shared/widgets/external_links.h"
#include "shared/widgets/legal_reader_dialogs.h"
#include "kestrava/app/app_identity.h"
#include "support/scoped_site_address.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using kestrava::LaunchAgreementDialog;
using kestrava::UiSettings;

namespace {

// Records addresses instead of opening a browser, for the lifetime of the fixture.
class RecordingOpener {
public:
    // The lambda captures this, so the recorder has to stay at one address while installed; a copy
    // or move would leave the opener writing into the first object.
    RecordingOpener()
    {
        previous_ = shared::set_external_url_opener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    ~RecordingOpener() { shared::set_external_url_opener(previous_); }
    QStringList opened;

private:
    shared::ExternalUrlOpener previous_;
};

// The caller owns the result and wraps it in a unique_ptr. The prompt answers true, which lets
// exec() go on; without it the tests would run whatever prompt the dialog has by default.
LaunchAgreementDialog* make_dialog(double scale)
{
    auto* d = new LaunchAgreementDialog(UiSettings{"dark_graphite", scale});
    d->set_startup_update_prompt([](QWidget*) { return true; });
    return d;
}

// The dialog keeps its widgets private; the tests find them by object name.
template <typename T>
T* named(const LaunchAgreementDialog& d, const char* name)
{
    T* found = d.findChild<T*>(QString::fromLatin1(name));
    // Throwing stops the test with the missing name in the message, where a null pointer would
    // crash at the first call on the widget.
    if (found == nullptr) {
        throw std::runtime_error(std::string("no child widget named ") + name);
    }
    return found;
}

QTextBrowser* notice(const LaunchAgreementDialog& d)
{
    return named<QTextBrowser>(d, "agreementNotice");
}

QPushButton* button(const LaunchAgreementDialog& d, const char* name)
{
    return named<QPushButton>(d, name);
}

}  // namespace

TEST(LaunchAgreementDialog, SizesFollowTheScale)
{
    struct Case {
        double scale;
        int width, height, margin, spacing, logo, notice;
    };
    // Scaled values drop their fraction: 10 x 1.25 = 12.5 gives a spacing of 12, and 16 x 1.15 =
    // 18.4 gives a margin of 18.
    const Case cases[] = {
        {1.0, 840, 620, 16, 10, 48, 340},
        {1.25, 1050, 775, 20, 12, 60, 425},
        {1.15, 965, 713, 18, 11, 55, 390},  // 840 x 1.15 and 340 x 1.15 fall just below 966 and 391
        {0.0, 840, 620, 16, 10, 48, 340},   // zero counts as 1.0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        std::unique_ptr<LaunchAgreementDialog> d(make_dialog(c.scale));
        EXPECT_EQ(d->size(), QSize(c.width, c.height));
        EXPECT_EQ(d->layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin));
        EXPECT_EQ(d->layout()->spacing(), c.spacing);
        EXPECT_EQ(notice(*d)->minimumHeight(), c.notice);
        // The logo heights are compared only when a picture was loaded;
        // LogoShippedBesideTheExecutable is the test that fails when it is absent. Equal minimum
        // and maximum pin the label to one height.
        if (!d->logo_label()->pixmap().isNull()) {
            EXPECT_EQ(d->logo_label()->maximumHeight(), c.logo);
            EXPECT_EQ(d->logo_label()->minimumHeight(), c.logo);
            EXPECT_EQ(d->logo_label()->pixmap().height(), c.logo);
        }
    }
}

TEST(LaunchAgreementDialog, ShowsIdentityNoticeAndButtons)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    EXPECT_EQ(d->windowTitle(), "Kestrava Agreements");
    EXPECT_EQ(named<QLabel>(*d, "versionLabel")->text(), "Desktop v1.1.21  |  build 0101021");
    EXPECT_EQ(named<QLabel>(*d, "versionLabel")->objectName(), "versionLabel");
    EXPECT_TRUE(notice(*d)->toHtml().contains("Kestrava"));
    EXPECT_TRUE(notice(*d)->toPlainText().contains("By clicking Agree and launching Kestrava"));
    EXPECT_EQ(button(*d, "agreeButton")->text(), "Agree");
    EXPECT_TRUE(button(*d, "agreeButton")->isDefault());
    ASSERT_NE(button(*d, "closeButton"), nullptr);
    EXPECT_EQ(button(*d, "closeButton")->text(), "Close");
    for (QPushButton* b :
         {button(*d, "eulaButton"), button(*d, "termsButton"), button(*d, "riskButton"), button(*d, "websiteButton")}) {
        EXPECT_EQ(b->property("kind").toString(), "secondary") << b->text().toStdString();
    }
    // An invalid value means the property is not set at all, which a comparison with an empty
    // string would not show.
    EXPECT_FALSE(button(*d, "exploreButton")->property("kind").isValid());
    EXPECT_EQ(button(*d, "exploreButton")->text(), "Explore Vantrelisk");
    QStringList names;
    for (QLabel* label : d->findChildren<QLabel*>()) {
        names << label->objectName();
    }
    for (const char* name : {"eyebrowLabel", "titleLabel", "versionLabel", "subtitleLabel", "sectionLabel"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    EXPECT_EQ(d->findChildren<QFrame*>("heroPanel").size(), 1);
    EXPECT_EQ(d->findChildren<QFrame*>("detailCard").size(), 2);
}

TEST(LaunchAgreementDialog, LogoShippedBesideTheExecutable)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    EXPECT_FALSE(d->logo_label()->pixmap().isNull()) << "brelmo_logo_smaller.png not found beside the executable";
    EXPECT_EQ(d->logo_label()->pixmap().height(), 48);
}

TEST(LaunchAgreementDialog, MissingOrBrokenLogoFallsBackToTheName)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // One path names a file that was never created, the other a file that exists but cannot be
    // decoded; both have to end in the text fallback.
    for (const QString& path : {dir.filePath("missing.png"), dir.filePath("broken.png")}) {
        kestrava::detail::set_launch_logo_path_for_tests(path);
        std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
        // The override outlives any one dialog, so it is cleared as soon as the constructor has
        // used it and before any check runs.
        kestrava::detail::set_launch_logo_path_for_tests(std::nullopt);
        EXPECT_TRUE(d->logo_label()->pixmap().isNull());
        EXPECT_EQ(d->logo_label()->text(), "Kestrava");
        EXPECT_EQ(d->logo_label()->objectName(), "titleLabel");
        // The fallback label borrows the name of the regular title label, so the dialog now has
        // two of them.
        EXPECT_EQ(d->findChildren<QLabel*>("titleLabel").size(), 2);
    }
}

TEST(LaunchAgreementDialog, AgreeAccepts)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.15));
    // Queued before exec(), which blocks; the timer fires inside the dialog's own event loop.
    // Passing d.get() as context drops the call if the dialog is gone by then.
    QTimer::singleShot(0, d.get(), [&] { button(*d, "agreeButton")->click(); });
    EXPECT_EQ(d->exec(), QDialog::Accepted);
}

TEST(LaunchAgreementDialog, CloseEscapeAndWindowCloseReject)
{
    {
        std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.15));
        QTimer::singleShot(0, d.get(), [&] { button(*d, "closeButton")->click(); });
        EXPECT_EQ(d->exec(), QDialog::Rejected);
    }
    {
        std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
        QTimer::singleShot(0, d.get(), [&] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(d.get(), &esc);
        });
        EXPECT_EQ(d->exec(), QDialog::Rejected);
    }
    {
        std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
        QTimer::singleShot(0, d.get(), [&] { d->close(); });
        EXPECT_EQ(d->exec(), QDialog::Rejected);
    }
}

TEST(LaunchAgreementDialog, StartedInstallerRejectsTheDialog)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    int prompts = 0;
    // Replaces the prompt from make_dialog. Nothing else ends this exec(), so the false answer
    // alone has to reject the dialog.
    d->set_startup_update_prompt([&](QWidget* parent) {
        EXPECT_EQ(parent, d.get());
        ++prompts;
        return false;
    });
    EXPECT_EQ(d->exec(), QDialog::Rejected);
    EXPECT_EQ(prompts, 1);
}

TEST(LaunchAgreementDialog, LaterKeepsTheDialogOpenForTheUser)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    int prompts = 0;
    d->set_startup_update_prompt([&](QWidget*) {
        ++prompts;
        return true;
    });
    // The 30 ms leave room for the zero-delay prompt to run first, so the visibility check sees
    // the dialog after the prompt has answered.
    QTimer::singleShot(30, d.get(), [&] {
        EXPECT_TRUE(d->isVisible());
        button(*d, "agreeButton")->click();
    });
    EXPECT_EQ(d->exec(), QDialog::Accepted);
    EXPECT_EQ(prompts, 1);
}

TEST(LaunchAgreementDialog, UpdatePromptRunsOnceAndOnlyWhileVisible)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    int prompts = 0;
    d->set_startup_update_prompt([&](QWidget*) {
        ++prompts;
        return true;
    });
    d->show();
    // The prompt waits on a zero-delay timer, so it runs only once events are processed, not
    // inside show().
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 1);
    d->hide();
    d->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 1);

    std::unique_ptr<LaunchAgreementDialog> hidden(make_dialog(1.0));
    int hidden_prompts = 0;
    hidden->set_startup_update_prompt([&](QWidget*) {
        ++hidden_prompts;
        return false;
    });
    hidden->show();
    hidden->hide();  // before the zero-delay timer fires
    QCoreApplication::processEvents();
    // The check counts as made even though the prompt was skipped for a hidden dialog.
    EXPECT_TRUE(hidden->startup_update_checked());
    EXPECT_EQ(hidden_prompts, 0);
    EXPECT_EQ(hidden->result(), 0);
}

TEST(LaunchAgreementDialog, WebButtonsAndNoticeLinksUseTheOpener)
{
    // Set before the dialog is built, since the notice's links and the web buttons depend on the
    // address.
    ScopedSiteAddress site(TEST_SITE);
    RecordingOpener opener;
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    EXPECT_FALSE(button(*d, "exploreButton")->isHidden());
    EXPECT_FALSE(button(*d, "websiteButton")->isHidden());
    EXPECT_TRUE(notice(*d)->toHtml().contains("href=\"" + TEST_SITE + "/privacy.html\""));
    button(*d, "exploreButton")->click();
    button(*d, "websiteButton")->click();
    emit notice(*d)->anchorClicked(QUrl(TEST_SITE + "/privacy.html"));
    EXPECT_EQ(opener.opened, QStringList({TEST_SITE + "/features.html", TEST_SITE, TEST_SITE + "/privacy.html"}));
    EXPECT_EQ(d->result(), 0);  // opening a page neither accepts nor rejects
}

TEST(LaunchAgreementDialog, WithoutASiteAddressNoWebButtonOrLink)
{
    ScopedSiteAddress none("");
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    // isHidden() is used because this dialog is never shown, and isVisible() would be false for
    // each child whatever the code did.
    EXPECT_TRUE(button(*d, "exploreButton")->isHidden());
    EXPECT_TRUE(button(*d, "websiteButton")->isHidden());
    EXPECT_FALSE(notice(*d)->toHtml().contains("href"));
    EXPECT_TRUE(notice(*d)->toPlainText().contains("By clicking Agree and launching Kestrava"));
}

TEST(LaunchAgreementDialog, DocumentButtonsOpenTheirReaders)
{
    std::unique_ptr<LaunchAgreementDialog> d(make_dialog(1.0));
    QStringList titles;
    // Takes the place of the modal run of a reader, so click() returns without waiting for a user.
    // The lambda returns nothing, which ASSERT_NE needs in order to leave it early.
    d->set_reader_runner([&](QDialog* reader) {
        EXPECT_EQ(reader->parent(), d.get());
        titles << reader->windowTitle();
        auto* viewer = reader->findChild<QTextBrowser*>();
        ASSERT_NE(viewer, nullptr);
        // The shipped documents are found beside the executable.
        EXPECT_FALSE(viewer->toPlainText().contains("Document file not found.")) << reader->windowTitle().toStdString();
        EXPECT_FALSE(viewer->toPlainText().contains("Could not load document.")) << reader->windowTitle().toStdString();
        // A length limit as well as the two messages, so that an empty document fails too.
        EXPECT_GT(viewer->toPlainText().size(), 200);
    });
    button(*d, "eulaButton")->click();
    button(*d, "termsButton")->click();
    button(*d, "riskButton")->click();
    EXPECT_EQ(titles, QStringList({"End User License Agreement (EULA)", "Terms", "Trading Risk"}));
}
