/*
 * Keeps one laid-out QTextDocument and answers size and paint requests from it. set() rebuilds the
 * document from its four inputs, and holds() tells whether the present one was built from the same
 * four, so set() is needed only when it returns false. size() and paint() share the document's
 * text width: each sets the width it needs and leaves it there. Before the first set() there is no
 * document, so size() gives an invalid size and paint() draws nothing.
 */
#include "shared/widgets/kept_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextOption>

#include <algorithm>

namespace shared {

KeptTextDocument::KeptTextDocument() = default;
// Defined here, where QTextDocument is complete: the header only declares it, and the unique_ptr
// member cannot delete an incomplete type.
KeptTextDocument::~KeptTextDocument() = default;

bool KeptTextDocument::holds(const QString& html, const QFont& font, bool wrap, Qt::Alignment alignment) const
{
    return document_ != nullptr && html == html_ && font == font_ && wrap == wrap_ && alignment == alignment_;
}

void KeptTextDocument::set(const QString& html, const QFont& font, bool wrap, Qt::Alignment alignment)
{
    html_ = html;
    font_ = font;
    wrap_ = wrap;
    alignment_ = alignment;
    // This size belongs to the old text; left in place, size() would return it for the new one.
    unwrapped_.reset();
    // Set up in the order QLabel sets up its own: the font, the text, then its options and a root
    // frame without margin.
    document_ = std::make_unique<QTextDocument>();
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(font);
    document_->setHtml(html);
    document_->setUndoRedoEnabled(false);
    QTextOption option = document_->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document_->setDefaultTextOption(option);
    QTextFrameFormat frame = document_->rootFrame()->frameFormat();
    frame.setMargin(0);
    document_->rootFrame()->setFrameFormat(frame);
}

QSizeF KeptTextDocument::size(int width) const
{
    if (document_ == nullptr) {
        return {};
    }
    if (!wrap_) {
        // Kept apart from the document, because paint() sets the width of its rectangle and the
        // document's own size is then no longer the natural one.
        if (!unwrapped_) {
            document_->setTextWidth(-1);
            unwrapped_ = document_->size();
        }
        return *unwrapped_;
    }
    if (width < 0) {
        document_->adjustSize();
    } else {
        set_text_width(width);
    }
    return document_->size();
}

void KeptTextDocument::set_text_width(qreal width) const
{
    // Setting a width lays the whole document out again, even the width it has.
    if (document_->textWidth() != width) {
        document_->setTextWidth(width);
    }
}

void KeptTextDocument::paint(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                             const QPalette& palette) const
{
    if (document_ == nullptr) {
        return;
    }
    set_text_width(rect.width());
    const qreal height = document_->documentLayout()->documentSize().height();
    qreal top = 0;
    if (alignment & Qt::AlignVCenter) {
        // A text taller than the rectangle starts at its top, not above it: 50 high in 30 gives
        // -10, raised to 0.
        top = std::max((rect.height() - height) / 2, qreal(0));
    } else if (alignment & Qt::AlignBottom) {
        top = std::max(rect.height() - height, qreal(0));
    }
    // On whole pixels, as QLabel places its own.
    const QRect placed = QRectF(rect.x(), rect.y() + top, rect.width(), rect.height()).toAlignedRect();
    // The clip follows the translation, so it starts at the origin.
    painter.save();
    painter.translate(placed.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), placed.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace shared
