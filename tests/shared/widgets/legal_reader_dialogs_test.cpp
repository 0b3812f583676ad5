/*
 * Builds reader dialogs on documents written to a temporary folder, then checks what a user would
 * meet: the title, the size, the converted text, the closing result and where links go. No dialog
 * needs a hand to close it, since clicks are queued or signalled from the code. The link test
 * replaces the shared URL opener for its own length and puts the earlier one back.
 */
#include "shared/widgets/legal_reader_dialogs.h"

#include "shared/widgets/external_links.h"
#include "shared/window_geometry.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

TEST(LegalReaderDialogs, ReaderWindowShowsTheDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Guide.rtf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The title inside the info group must not reach the viewer, and the three paragraph marks
        // shrink to a single blank line: "First\n\nSecond". The inner block closes the file, and
        // so flushes it, before the reader opens it.
        f.write("{\\rtf1{\\info{\\title Hidden}}First\\par\\par\\par Second}");
    }
    shared::RtfDocumentReaderDialog reader("My Guide", path);
    EXPECT_EQ(reader.windowTitle(), "My Guide");
    // 820 x 680 at UI size 1.0, held inside the screen.
    const QRect area = reader.screen()->availableGeometry();
    const shared::WindowSize size = shared::bounded_window_size({820, 680, 0, 0, area.width(), area.height()});
    EXPECT_EQ(reader.size(), QSize(size.width, size.height));
    EXPECT_EQ(reader.viewer()->toPlainText(), "First\n\nSecond");
    EXPECT_TRUE(reader.viewer()->isReadOnly());
    auto* heading = reader.findChild<QLabel*>();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "My Guide");
    EXPECT_TRUE(heading->font().bold());
    auto* box = reader.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    // Queued beforehand because exec() blocks: the timer fires once the dialog's own event loop
    // runs. Close carries the reject role, hence the Rejected result.
    QTimer::singleShot(0, &reader, [&] { box->button(QDialogButtonBox::Close)->click(); });
    EXPECT_EQ(reader.exec(), QDialog::Rejected);
}

TEST(LegalReaderDialogs, MissingDocumentIsReportedInside)
{
    shared::RtfDocumentReaderDialog reader("Gone", "/nonexistent/folder/Gone.rtf");
    EXPECT_TRUE(reader.viewer()->toPlainText().startsWith("Document file not found."));
    EXPECT_TRUE(reader.viewer()->toPlainText().contains("/nonexistent/folder/Gone.rtf"));
}

TEST(LegalReaderDialogs, HtmlLinksGoThroughTheOpener)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Page.html");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p><a href='https://example.test/x'>x</a></p>");
    }
    QStringList opened;
    // The lambda holds `opened` by reference, so it must not stay installed after the test
    // returns.
    const auto previous = shared::set_external_url_opener([&](const QUrl& u) {
        opened << u.toString();
        return true;
    });
    shared::RtfDocumentReaderDialog reader("Page", path);
    // Emitting the signal stands in for a click on the link. No events are pumped afterwards, so
    // the opener has to be called within the emit itself.
    emit reader.viewer()->anchorClicked(QUrl("https://example.test/x"));
    shared::set_external_url_opener(previous);
    EXPECT_EQ(opened, QStringList{"https://example.test/x"});
    EXPECT_EQ(reader.viewer()->toPlainText(), "x");  // the viewer did not navigate away
}

TEST(LegalReaderDialogs, FixedReadersNameTheirDocuments)
{
    EXPECT_EQ(shared::EulaReaderDialog().windowTitle(), "End User License Agreement (EULA)");
    // Only the end of the path is compared, which leaves the folder that holds docs free to differ
    // between setups.
    EXPECT_TRUE(shared::EulaReaderDialog().path().endsWith("/docs/END USER LICENSE AGREEMENT.rtf"));
    EXPECT_EQ(shared::BetaTesterAgreementReaderDialog().windowTitle(), "Beta Tester Agreement");
    EXPECT_TRUE(shared::ProductionTermsReaderDialog().path().endsWith("/docs/Terms.html"));
    EXPECT_EQ(shared::TradingRiskReaderDialog().windowTitle(), "Trading Risk");
    EXPECT_TRUE(shared::TradingRiskReaderDialog().path().endsWith("/docs/Trading Risk.html"));
}
