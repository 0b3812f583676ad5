#pragma once
// What the program knows about its legal texts: where the documents lie beside the executable,
// the HTML notices that point to them and to the web site's legal pages, and reading a document
// for the reader dialogs (shared/widgets/legal_reader_dialogs.h).
#include <QString>

namespace shared {

// The folder of the running executable, absolute with symbolic links resolved.
QString program_folder();
// <program folder>/docs
QString legal_documents_folder();

QString eula_document_path();                   // "END USER LICENSE AGREEMENT.rtf"
QString beta_test_guide_document_path();        // "Beta Test Guide.rtf"
QString beta_tester_agreement_document_path();  // "Beta Tester Agreement.rtf"
QString production_guide_document_path();       // "Getting Started.rtf"
QString terms_document_path();                  // "Terms.html"
QString trading_risk_document_path();           // "Trading Risk.html"

// Root of the web site whose legal pages the notices link (a build setting; empty for none).
QString legal_site_root();

// The site's legal pages as links, left out when no site is configured.
QString legal_links_html(bool include_eula_note = true);
QString login_legal_notice_html();
// `app_name` is escaped; empty or blank gives "this app".
QString app_launch_legal_notice_html(const QString& app_name);

// A document read for display.
struct LegalDocumentContent {
    enum class Kind { NotFound, Html, PlainText, Failed };
    Kind kind = Kind::NotFound;
    QString text;  // the HTML, the plain text, the not-found notice or the failure text
};

// Reads the document at `path`: ".html" (any case) as strict UTF-8 HTML; anything else as RTF in
// Windows-1252 converted to plain text. Never throws.
LegalDocumentContent load_legal_document(const QString& path);

}  // namespace shared
