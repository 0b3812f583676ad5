#pragma once
// A rich text laid out as QLabel lays its own out, kept for one text, font, wrap and alignment.
// QLabel lays its document out twice for each size it is asked (at the width asked, then back at
// the width it shows), and while a window first sizes itself it asks a label its preferred size,
// its least size and its height at several widths. This lays the text out once per width asked,
// and only once for all widths when it does not wrap.
#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QPalette;
class QRect;
class QTextDocument;

namespace shared {

class KeptTextDocument {
public:
    KeptTextDocument();
    KeptTextDocument(const KeptTextDocument&) = delete;
    KeptTextDocument& operator=(const KeptTextDocument&) = delete;
    ~KeptTextDocument();

    void set(const QString& html, const QFont& font, bool wrap, Qt::Alignment alignment);
    bool holds(const QString& html, const QFont& font, bool wrap, Qt::Alignment alignment) const;

    // The document's size as QLabel finds it: wrapped at `width`, or at the width
    // QTextDocument::adjustSize() picks when `width` is negative; unwrapped, at its natural width
    // whatever `width` is.
    QSizeF size(int width) const;
    // Draws the document as QLabel draws its own in `rect` (its document rectangle): laid out at
    // that width, placed by the vertical part of `alignment`, in `palette`'s text colour.
    void paint(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QPalette& palette) const;

private:
    void set_text_width(qreal width) const;

    QString html_;
    QFont font_;
    bool wrap_ = false;
    Qt::Alignment alignment_;
    std::unique_ptr<QTextDocument> document_;
    mutable std::optional<QSizeF> unwrapped_;
};

}  // namespace shared
