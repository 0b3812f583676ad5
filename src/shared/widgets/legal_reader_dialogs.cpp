/*
 * Builds a complete reader window during construction: a bold heading, a text browser filled from
 * one document, and a Close button. The base class does all the work; the derived dialogs differ
 * only in the title and path they hand it. The document is loaded once, in build_ui(), and
 * whatever text the loader returns goes into the viewer, also when the file was not found or the
 * load failed.
 */
#include "shared/widgets/legal_reader_dialogs.h"

#include "shared/legal_texts.h"
#include "shared/widgets/app_style_apply.h"
#include "shared/widgets/external_links.h"
#include "shared/widgets/window_screen_guard.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QLabel>
#include <QSize>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace shared {

RtfDocumentReaderDialog::RtfDocumentReaderDialog(const QString& title, const QString& path, QWidget* parent)
    : QDialog(parent), title_(title), path_(path)
{
    setWindowTitle(title_);
    // The agreement that opens it passes no settings: it grows with the installed sheet's scale.
    size_window_for_scale(this, QSize(820, 680), installed_style_scale());
    build_ui();
}

// Reads title_ and path_, so it runs only after the constructor has set both.
void RtfDocumentReaderDialog::build_ui()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* heading = new QLabel(title_, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    viewer_ = new QTextBrowser(this);
    viewer_->setReadOnly(true);
    route_links_to_external_opener(viewer_);
    const LegalDocumentContent doc = load_legal_document(path_);
    switch (doc.kind) {
    case LegalDocumentContent::Kind::NotFound:
    case LegalDocumentContent::Kind::Html:
        // Read as HTML, the message for a missing document included.
        viewer_->setHtml(doc.text);
        break;
    case LegalDocumentContent::Kind::PlainText:
    case LegalDocumentContent::Kind::Failed:
        // Characters such as < and & show as themselves here instead of being read as markup.
        viewer_->setPlainText(doc.text);
        break;
    }
    // The viewer alone has a stretch factor, so it takes the height gained when the window grows.
    layout->addWidget(viewer_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close has the reject role: the box emits rejected() for it, never accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

EulaReaderDialog::EulaReaderDialog(QWidget* parent)
    : RtfDocumentReaderDialog(QStringLiteral("End User License Agreement (EULA)"), eula_document_path(), parent)
{}

BetaTesterAgreementReaderDialog::BetaTesterAgreementReaderDialog(QWidget* parent)
    : RtfDocumentReaderDialog(QStringLiteral("Beta Tester Agreement"), beta_tester_agreement_document_path(), parent)
{}

ProductionTermsReaderDialog::ProductionTermsReaderDialog(QWidget* parent)
    : RtfDocumentReaderDialog(QStringLiteral("Terms"), terms_document_path(), parent)
{}

TradingRiskReaderDialog::TradingRiskReaderDialog(QWidget* parent)
    : RtfDocumentReaderDialog(QStringLiteral("Trading Risk"), trading_risk_document_path(), parent)
{}

}  // namespace shared
