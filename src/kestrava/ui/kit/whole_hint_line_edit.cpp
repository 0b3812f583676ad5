#include "kestrava/ui/kit/whole_hint_line_edit.h"

#include <QFontMetrics>
#include <QMargins>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace kestrava {

namespace {

// QLineEdit's own margin on each side of its text, which no style or text margin includes.
constexpr int TEXT_SIDE_MARGIN = 2;

}  // namespace

WholeHintLineEdit::WholeHintLineEdit(QWidget* parent) : QLineEdit(parent) {}

QSize WholeHintLineEdit::minimumSizeHint() const
{
    QSize least = QLineEdit::minimumSizeHint();
    if (placeholderText().isEmpty()) {
        return least;
    }
    ensurePolished();  // the style sheet's font and padding decide the width
    const QMargins text = textMargins();
    const QMargins contents = contentsMargins();
    const int inner = fontMetrics().horizontalAdvance(placeholderText()) + 2 * TEXT_SIDE_MARGIN + text.left() +
                      text.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize outer = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, least.height()), this);
    least.setWidth(std::max(least.width(), outer.width()));
    return least;
}

}  // namespace kestrava
