#include "shared/widgets/kept_text_document.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextOption>

namespace shared {

KeptTextDocument::KeptTextDocument() = default;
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
        if (!unwrapped_) {
            document_->setTextWidth(-1);
            unwrapped_ = document_->size();
        }
        return *unwrapped_;
    }
    if (width < 0) {
        document_->adjustSize();
    } else {
        document_->setTextWidth(width);
    }
    return document_->size();
}

}  // namespace shared
