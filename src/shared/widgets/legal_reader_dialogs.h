#pragma once
// Read-only reader windows for the legal documents beside the program. RTF documents are shown as
// plain text, ".html" documents as HTML; a missing or unreadable document is reported inside the
// reader.
#include <QDialog>
#include <QString>

class QTextBrowser;

namespace shared {

class RtfDocumentReaderDialog : public QDialog {
    Q_OBJECT
public:
    RtfDocumentReaderDialog(const QString& title, const QString& path, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& path() const { return path_; }
    QTextBrowser* viewer() const { return viewer_; }

private:
    void build_ui();

    QString title_;
    QString path_;
    QTextBrowser* viewer_ = nullptr;
};

class EulaReaderDialog : public RtfDocumentReaderDialog {
    Q_OBJECT
public:
    explicit EulaReaderDialog(QWidget* parent = nullptr);
};

class BetaTesterAgreementReaderDialog : public RtfDocumentReaderDialog {
    Q_OBJECT
public:
    explicit BetaTesterAgreementReaderDialog(QWidget* parent = nullptr);
};

class ProductionTermsReaderDialog : public RtfDocumentReaderDialog {
    Q_OBJECT
public:
    explicit ProductionTermsReaderDialog(QWidget* parent = nullptr);
};

class TradingRiskReaderDialog : public RtfDocumentReaderDialog {
    Q_OBJECT
public:
    explicit TradingRiskReaderDialog(QWidget* parent = nullptr);
};

}  // namespace shared
