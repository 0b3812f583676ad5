/*
 * Pins down the legal notices, the links to the website pages, the document paths and the loader
 * that turns a document file into displayable text. The HTML builders are compared by exact
 * wording, so a change of text must be made here as well. Website links depend on a process-wide
 * site address, which the tests set through a scoped object. The loader tests write small files
 * byte by byte and check which kind of result comes back.
 */
#include "shared/legal_texts.h"
#include "support/scoped_site_address.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using shared::LegalDocumentContent;

TEST(LegalTexts, LaunchNoticeLabel)
{
    struct Case {
        QString name;
        const char* bold;
    };
    // The name is trimmed, and a null, empty or blank one becomes "this app". In the last case the
    // apostrophe must turn into &#x27;, which QString::toHtmlEscaped() alone does not do.
    const Case cases[] = {
        {"", "<b>this app</b>"},
        {QString(), "<b>this app</b>"},
        {"   ", "<b>this app</b>"},
        {"  Kestrava ", "<b>Kestrava</b>"},
        {"A&B <x> \"q\" 'a'", "<b>A&amp;B &lt;x&gt; &quot;q&quot; &#x27;a&#x27;</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString html = shared::app_launch_legal_notice_html(c.name);
        EXPECT_TRUE(html.contains(QString::fromLatin1(c.bold))) << html.toStdString();
        EXPECT_TRUE(html.startsWith("<p>This software is provided for research and educational use only."));
        EXPECT_TRUE(
            html.endsWith("<p><b>Agreements</b>: use the Open EULA, Terms and Trading Risk buttons below.</p>"));
        // That wording belongs to the note legal_links_html() adds by default; the launch notice
        // refers to its own buttons instead.
        EXPECT_FALSE(html.contains("Open EULA Reader"));
    }
}

TEST(LegalTexts, LinksWithAndWithoutEulaNote)
{
    // Fixes the address for this test, so the expected links do not depend on the one built into
    // the program.
    ScopedSiteAddress site(TEST_SITE);
    const QString root = shared::legal_site_root();
    EXPECT_EQ(root, TEST_SITE);
    const QString links = shared::legal_links_html();
    EXPECT_EQ(links, "<p><b>Website Pages</b></p><ul><li><a href='" + root +
                         "/terms.html'>Terms of Service</a></li><li><a href='" + root +
                         "/disclaimer.html'>Trading Risk Disclaimer</a></li><li><a href='" + root +
                         "/privacy.html'>Privacy Policy</a></li></ul>"
                         "<p><b>End User License Agreement (EULA)</b>: use the Open EULA Reader button below.</p>");
    EXPECT_TRUE(shared::legal_links_html(false).endsWith("</ul>"));
    const QString login = shared::login_legal_notice_html();
    EXPECT_TRUE(login.contains("By logging in and using Vantrelisk Lab"));
    // The login notice contains the link list without the EULA note, since it closes with a
    // sentence about the agreements itself.
    EXPECT_TRUE(login.contains(shared::legal_links_html(false)));
}

TEST(LegalTexts, DocumentPathsBesideTheProgram)
{
    const QString docs = shared::program_folder() + "/docs/";
    EXPECT_EQ(shared::eula_document_path(), docs + "END USER LICENSE AGREEMENT.rtf");
    EXPECT_EQ(shared::beta_test_guide_document_path(), docs + "Beta Test Guide.rtf");
    EXPECT_EQ(shared::beta_tester_agreement_document_path(), docs + "Beta Tester Agreement.rtf");
    EXPECT_EQ(shared::production_guide_document_path(), docs + "Getting Started.rtf");
    EXPECT_EQ(shared::terms_document_path(), docs + "Terms.html");
    EXPECT_EQ(shared::trading_risk_document_path(), docs + "Trading Risk.html");
    // Absolute paths keep the documents reachable whatever the current folder is.
    EXPECT_TRUE(QDir::isAbsolutePath(docs));
}

TEST(LegalTexts, LoadDocumentKinds)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("Doc.HTML");
    write_file_checked(html, "<p>Caf\xC3\xA9</p>");
    const QString htm = dir.filePath("doc.htm");
    // RTF content under an .htm name must come back as plain text, with \par turned into a line
    // feed.
    write_file_checked(htm, "{\\rtf1 Hello\\par World}");
    const QString rtf = dir.filePath("doc.rtf");
    // Covers several decoding rules at once: the font table is dropped, the raw byte E9 becomes é,
    // \'93 and \'94 become curly quotes, and both CR LF and a lone CR end up as one line feed.
    write_file_checked(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Caf\xE9 \\'93ok\\'94\r\nline\rend}");
    const QString bad_html = dir.filePath("bad.html");
    // E9 opens a three-byte sequence in UTF-8, so followed by "<" it is invalid and the load must
    // fail rather than show damaged text.
    write_file_checked(bad_html, "<p>\xE9</p>");

    auto doc = shared::load_legal_document(html);
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::Html);
    EXPECT_EQ(doc.text, QString::fromUtf8("<p>Caf\xC3\xA9</p>"));

    doc = shared::load_legal_document(htm);
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::PlainText);
    EXPECT_EQ(doc.text, "Hello\nWorld");

    doc = shared::load_legal_document(rtf);
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::PlainText);
    EXPECT_EQ(doc.text, QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D\nline\nend"));

    doc = shared::load_legal_document(bad_html);
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::Failed);
    EXPECT_TRUE(doc.text.startsWith("Could not load document.\n\n"));
    // Something must follow the fixed heading, so the reader also gets a reason.
    EXPECT_GT(doc.text.size(), QString("Could not load document.\n\n").size());

    doc = shared::load_legal_document(dir.filePath("missing & gone.rtf"));
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::NotFound);
    // This text is HTML, so the ampersand in the file name has to arrive escaped.
    EXPECT_EQ(doc.text, "<p><b>Document file not found.</b></p><p>" +
                            QDir::toNativeSeparators(dir.filePath("missing &amp; gone.rtf")) + "</p>");

    // The path exists, so the answer is Failed and not NotFound.
    doc = shared::load_legal_document(dir.path());  // a folder at the path
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::Failed);

    // The number lies far above the last Unicode code point, 1114111, and makes the whole load
    // fail.
    write_file_checked(rtf, "\\u9999999?");
    doc = shared::load_legal_document(rtf);
    EXPECT_EQ(doc.kind, LegalDocumentContent::Kind::Failed);
}

TEST(LegalTexts, NoSiteAddressLeavesTheWebsitePagesOut)
{
    ScopedSiteAddress none("");
    EXPECT_EQ(shared::legal_links_html(),
              "<p><b>End User License Agreement (EULA)</b>: use the Open EULA Reader button below.</p>");
    // Without an address and without the note nothing is left, so the result is empty rather than
    // a bare heading.
    EXPECT_EQ(shared::legal_links_html(false), "");
    for (const QString& html : {shared::login_legal_notice_html(), shared::app_launch_legal_notice_html("Kestrava")}) {
        EXPECT_FALSE(html.contains("href")) << html.toStdString();
        EXPECT_FALSE(html.contains("Website Pages")) << html.toStdString();
        EXPECT_TRUE(
            html.endsWith("<p><b>Agreements</b>: use the Open EULA, Terms and Trading Risk buttons below.</p>"));
    }
}
