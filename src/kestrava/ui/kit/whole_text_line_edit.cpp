#include "kestrava/ui/kit/whole_text_line_edit.h"

#include <QFontMetrics>
#include <QMargins>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>

namespace kestrava {

namespace {

// QLineEdit's own margin on each side of its text, which no style or text margin includes.
constexpr int TEXT_SIDE_MARGIN = 2;

}  // namespace

WholeTextLineEdit::WholeTextLineEdit(QWidget* parent, QString held) : QLineEdit(parent), held_(std::move(held)) {}

QSize WholeTextLineEdit::minimumSizeHint() const
{
    QSize least = QLineEdit::minimumSizeHint();
    const QString& text = held_.isEmpty() ? placeholderText() : held_;
    if (text.isEmpty()) {
        return least;
    }
    ensurePolished();  // the style sheet's font and padding decide the width
    const QMargins margins = textMargins();
    const QMargins contents = contentsMargins();
    const int inner = fontMetrics().horizontalAdvance(text) + 2 * TEXT_SIDE_MARGIN + margins.left() + margins.right() +
                      contents.left() + contents.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize outer = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, least.height()), this);
    least.setWidth(std::max(least.width(), outer.width()));
    return least;
}

}  // namespace kestrava
