/*
 * Builds the paths of the legal documents in the docs folder beside the executable, the HTML
 * notices for login and app launch, and the content a reader dialog displays. The document path
 * functions do not check that a file is there; load_legal_document does that and then reads it.
 * Its helpers report trouble by throwing DocumentReadError, which it turns into a Failed result.
 * Both notices end with the same two parts: the web site links, present only when a site is
 * configured, and AGREEMENTS_NOTE.
 */
#include "shared/legal_texts.h"

#include "base/rtf_to_text.h"
#include "shared/site_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>

namespace shared {

namespace {

QString document_path(const QString& file_name)
{
    return legal_documents_folder() + QLatin1Char('/') + file_name;
}

// Makes plain text fit for HTML. The ampersand must be replaced first: "A<B" becomes "A&lt;B",
// while a later ampersand pass would turn that into "A&amp;lt;B" and show the entity as text.
QString escape_label(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&#x27;"));
    return out;
}

// Already points to the EULA button, which is why both notices that append it call
// legal_links_html(false); with true the EULA would be mentioned twice.
const char* const AGREEMENTS_NOTE =
    "<p><b>Agreements</b>: use the Open EULA, Terms and Trading Risk buttons below.</p>";

// Derives from std::runtime_error so that the single std::exception handler in load_legal_document
// catches it; the message ends up in the text shown to the user.
class DocumentReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray read_all(const QString& path)
{
    QFile file(path);
    // A folder passes the exists() test in load_legal_document, so it is caught here and gets its
    // own message instead of whatever error the open would report.
    if (QFileInfo(path).isDir()) {
        throw DocumentReadError(
            QStringLiteral("Is a directory: '%1'").arg(QDir::toNativeSeparators(path)).toStdString());
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw DocumentReadError(
            QStringLiteral("%1: '%2'").arg(file.errorString(), QDir::toNativeSeparators(path)).toStdString());
    }
    return file.readAll();
}

QString decode_utf8_strict(const QByteArray& bytes)
{
    // Stateless treats the bytes as the complete text, so a multi-byte character cut off at the
    // end counts as an error instead of being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; the conversion to QString does the decoding. With auto here,
    // hasError() would be asked before any byte was looked at.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw DocumentReadError("the document is not valid UTF-8 text");
    }
    return text;
}

}  // namespace

QString program_folder()
{
    // Needs a living QCoreApplication, which is where Qt takes the executable's folder from.
    const QString dir = QCoreApplication::applicationDirPath();
    // canonicalFilePath() resolves symbolic links but gives an empty string when the path does not
    // exist; the absolute, unresolved path is used then.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(dir).absoluteFilePath() : canonical;
}

QString legal_documents_folder()
{
    return program_folder() + QStringLiteral("/docs");
}

QString eula_document_path()
{
    return document_path(QStringLiteral("END USER LICENSE AGREEMENT.rtf"));
}

QString beta_test_guide_document_path()
{
    return document_path(QStringLiteral("Beta Test Guide.rtf"));
}

QString beta_tester_agreement_document_path()
{
    return document_path(QStringLiteral("Beta Tester Agreement.rtf"));
}

QString production_guide_document_path()
{
    return document_path(QStringLiteral("Getting Started.rtf"));
}

QString terms_document_path()
{
    return document_path(QStringLiteral("Terms.html"));
}

QString trading_risk_document_path()
{
    return document_path(QStringLiteral("Trading Risk.html"));
}

QString legal_site_root()
{
    return site_root();
}

QString legal_links_html(bool include_eula_note)
{
    // Stays empty when no site is configured and the EULA note is not wanted, so callers can
    // append the result unconditionally.
    QString html;
    // Without a site the pages have no address; the documents beside the program still open.
    if (site_address_configured()) {
        html = QStringLiteral("<p><b>Website Pages</b></p><ul><li><a href='") +
               site_page_url(QStringLiteral("terms.html")) +
               QStringLiteral("'>Terms of Service</a></li><li><a href='") +
               site_page_url(QStringLiteral("disclaimer.html")) +
               QStringLiteral("'>Trading Risk Disclaimer</a></li><li><a href='") +
               site_page_url(QStringLiteral("privacy.html")) + QStringLiteral("'>Privacy Policy</a></li></ul>");
    }
    if (include_eula_note) {
        html += QStringLiteral("<p><b>End User License Agreement (EULA)</b>: use the Open EULA Reader button "
                               "below.</p>");
    }
    return html;
}

QString login_legal_notice_html()
{
    return QStringLiteral("<p>This software is provided for research and educational use only. Vantrelisk "
                          "does not provide financial advice. Trading options involves risk and may result "
                          "in financial loss. Use at your own discretion. Vantrelisk analyzes real market "
                          "data, but does not place or execute market transactions. Data can be delayed or "
                          "occasionally incorrect. Always do your own research and confirm trade details "
                          "with your broker before any live order.</p><p>By logging in and using Vantrelisk "
                          "Lab, you acknowledge that you are aware of and agree to comply with the Terms of "
                          "Service, Trading Risk Disclaimer, Privacy Policy, End User License Agreement "
                          "(EULA).</p>") +
           legal_links_html(false) + QString::fromLatin1(AGREEMENTS_NOTE);
}

QString app_launch_legal_notice_html(const QString& app_name)
{
    // Trimmed before the test so that a name of blanks also gets the fallback. The label is
    // escaped only where it enters the HTML, which keeps a name such as "P&L" readable.
    QString label = app_name.trimmed();
    if (label.isEmpty()) {
        label = QStringLiteral("this app");
    }
    return QStringLiteral("<p>This software is provided for research and educational use only. Vantrelisk "
                          "does not provide financial advice. Trading stocks and options involves risk and "
                          "may result in financial loss. Use this software at your own discretion. It "
                          "analyzes real market data, but does not place or execute market transactions. "
                          "Data can be delayed or occasionally incorrect. Always do your own research and "
                          "confirm trade details with your broker before any live order.</p><p>By clicking "
                          "Agree and launching <b>") +
           escape_label(label) +
           QStringLiteral("</b>, you acknowledge that you are aware of and agree to comply with the Terms of "
                          "Service, Trading Risk Disclaimer, Privacy Policy, End User License Agreement "
                          "(EULA).</p>") +
           legal_links_html(false) + QString::fromLatin1(AGREEMENTS_NOTE);
}

// Each outcome has its own Kind, and the kind decides how the text is to be shown: the NotFound
// notice and Html are markup, PlainText and Failed are not. That is why the path is escaped in the
// notice but the error message below is left as it is.
LegalDocumentContent load_legal_document(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return {LegalDocumentContent::Kind::NotFound, QStringLiteral("<p><b>Document file not found.</b></p><p>") +
                                                          escape_label(QDir::toNativeSeparators(path)) +
                                                          QStringLiteral("</p>")};
    }
    try {
        const QByteArray bytes = read_all(path);
        // Only the part after the last dot counts: "Terms.HTML" is read as HTML, "Terms.html.rtf"
        // as RTF.
        if (QFileInfo(path).suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) {
            return {LegalDocumentContent::Kind::Html, decode_utf8_strict(bytes)};
        }
        QString text = base::decode_windows_1252(bytes);
        // The pair goes first so that "a\r\nb" yields one line break; replacing single carriage
        // returns first would yield two.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return {LegalDocumentContent::Kind::PlainText, base::rtf_to_plain_text(text)};
    } catch (const std::exception& e) {
        // The helpers build their messages with toStdString(), which gives UTF-8, hence fromUtf8
        // for the way back.
        return {LegalDocumentContent::Kind::Failed,
                QStringLiteral("Could not load document.\n\n") + QString::fromUtf8(e.what())};
    }
}

}  // namespace shared
