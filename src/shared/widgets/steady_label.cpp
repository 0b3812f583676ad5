#include "shared/widgets/steady_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPicture>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace shared {

SteadyLabel::SteadyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

SteadyLabel::Form SteadyLabel::current_form() const
{
    return Form{text(),   font(),       textFormat(),      wordWrap(),    alignment(),    margin(),
                indent(), frameWidth(), contentsMargins(), minimumSize(), maximumWidth(), sizePolicy()};
}

void SteadyLabel::keep_answers_for_current_form() const
{
    Form now = current_form();
    if (!(now == answered_for_)) {
        height_for_width_.clear();
        size_for_width_.clear();
        answered_for_ = std::move(now);
    }
}

bool SteadyLabel::shows_rich_text() const
{
    const Qt::TextFormat format = textFormat();
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text()));
}

bool SteadyLabel::measures_itself() const
{
    // A selectable text is laid out as a document of its own, a markdown text is read by another
    // reader, a text with a buddy shows its mnemonic, and an empty one may be no text at all:
    // those QLabel measures.
    const QString shown = text();
    if (shown.isEmpty() || buddy() != nullptr ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) || !pixmap().isNull() ||
        !picture().isNull() || movie() != nullptr) {
        return false;
    }
    if (shows_rich_text()) {
        return true;
    }
    return textFormat() != Qt::MarkdownText && !shown.contains(u'\t') && KeptTextLayout::can_measure(shown);
}

const KeptTextLayout& SteadyLabel::kept_layout() const
{
    if (!layout_.holds(text(), font())) {
        layout_.set(text(), font());
    }
    return layout_;
}

const KeptTextDocument& SteadyLabel::kept_document() const
{
    if (!document_.holds(text(), font(), wordWrap(), alignment())) {
        document_.set(text(), font(), wordWrap(), alignment());
    }
    return document_;
}

QSize SteadyLabel::text_size(int width) const
{
    return kept_layout().bounding_size(width, wordWrap());
}

QSize SteadyLabel::document_size(int width) const
{
    const QSizeF size = kept_document().size(width);
    return {qCeil(size.width()), qCeil(size.height())};
}

QSize SteadyLabel::size_for_width(int width) const
{
    const auto known = size_for_width_.constFind(width);
    if (known != size_for_width_.constEnd()) {
        return *known;
    }
    const int asked = width;
    if (minimumWidth() > 0) {
        width = std::max(width, minimumWidth());
    }
    const QMargins contents = contentsMargins();
    const QSize contents_margin(contents.left() + contents.right(), contents.top() + contents.bottom());
    int hextra = 2 * margin();
    int vextra = hextra;
    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    // With no indent of its own, a framed label keeps its text an 'x' clear of the frame.
    int indent_px = indent();
    if (indent_px < 0 && frameWidth() != 0) {
        indent_px = metrics.horizontalAdvance(u'x') - margin() * 2;
    }
    if (indent_px > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight)) {
            hextra += indent_px;
        }
        if (align & (Qt::AlignTop | Qt::AlignBottom)) {
            vextra += indent_px;
        }
    }
    QSize text;
    if (shows_rich_text()) {
        // A wrapped document takes the width QTextDocument::adjustSize() picks when none is asked.
        text = document_size(width < 0 ? -1 : std::max(width - hextra - contents_margin.width(), 0));
    } else {
        text = plain_text_size(width, hextra + contents_margin.width());
    }
    const QSize size =
        (QSize(text.width() + hextra, text.height() + vextra) + contents_margin).expandedTo(minimumSize());
    size_for_width_.insert(asked, size);
    return size;
}

QSize SteadyLabel::plain_text_size(int width, int extra_width) const
{
    const QFontMetrics metrics = fontMetrics();
    // The preferred size of a wrapped text: 80 average characters wide, narrowed to a half and a
    // quarter while the text stays under four and two lines.
    const bool try_width = width < 0 && wordWrap();
    if (try_width) {
        width = std::min(metrics.averageCharWidth() * 80, maximumWidth());
    } else if (width < 0) {
        width = 2000;
    }
    width -= extra_width;
    QSize text = text_size(width);
    if (try_width && text.height() < 4 * metrics.lineSpacing() && text.width() > width / 2) {
        text = text_size(width / 2);
    }
    if (try_width && text.height() < 2 * metrics.lineSpacing() && text.width() > width / 4) {
        text = text_size(width / 4);
    }
    return text;
}

QSize SteadyLabel::minimumSizeHint() const
{
    ensurePolished();
    if (!measures_itself()) {
        return QLabel::minimumSizeHint();
    }
    keep_answers_for_current_form();
    const QSize preferred = size_for_width(-1);
    // As wide as the longest word (or line, unwrapped), as tall as one line.
    return {size_for_width(0).width(), std::min(size_for_width(QWIDGETSIZE_MAX).height(), preferred.height())};
}

QSize SteadyLabel::sizeHint() const
{
    ensurePolished();
    if (!measures_itself()) {
        return QLabel::sizeHint();
    }
    keep_answers_for_current_form();
    return size_for_width(-1);
}

int SteadyLabel::heightForWidth(int width) const
{
    keep_answers_for_current_form();
    if (measures_itself()) {
        return size_for_width(width).height();
    }
    const auto known = height_for_width_.constFind(width);
    if (known != height_for_width_.constEnd()) {
        return *known;
    }
    const int height = QLabel::heightForWidth(width);
    height_for_width_.insert(width, height);
    return height;
}

bool SteadyLabel::paints_itself() const
{
    if (!measures_itself() || layoutDirection() != Qt::LeftToRight) {
        return false;
    }
    if (shows_rich_text()) {
        // A text that takes focus or edits draws a cursor or a selection, which QLabel's own
        // document holds.
        return !(textInteractionFlags() & (Qt::LinksAccessibleByKeyboard | Qt::TextEditable));
    }
    // A style may draw a disabled text its own way, and a line drawn through or under the text
    // comes from the painter's text drawing.
    const QFont shown = font();
    return isEnabled() && !shown.underline() && !shown.overline() && !shown.strikeOut() &&
           !(alignment() & Qt::AlignJustify);
}

QRect SteadyLabel::document_rect() const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    // QLabel places a framed text half an 'x' in, though it measures it a whole 'x' in.
    int indent_px = indent();
    if (indent_px < 0 && frameWidth() != 0) {
        indent_px = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    }
    if (indent_px > 0) {
        if (align & Qt::AlignLeft) {
            rect.setLeft(rect.left() + indent_px);
        }
        if (align & Qt::AlignRight) {
            rect.setRight(rect.right() - indent_px);
        }
        if (align & Qt::AlignTop) {
            rect.setTop(rect.top() + indent_px);
        }
        if (align & Qt::AlignBottom) {
            rect.setBottom(rect.bottom() - indent_px);
        }
    }
    return rect;
}

void SteadyLabel::paintEvent(QPaintEvent* event)
{
    if (!paints_itself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    if (!shows_rich_text()) {
        painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
        kept_layout().draw(painter, document_rect(), QStyle::visualAlignment(Qt::LeftToRight, alignment()), wordWrap());
        return;
    }
    QPalette palette = option.palette;
    if (foregroundRole() != QPalette::Text && isEnabled()) {
        palette.setColor(QPalette::Text, palette.color(foregroundRole()));
    }
    kept_document().paint(painter, document_rect(), alignment(), palette);
}

void SteadyLabel::changeEvent(QEvent* event)
{
    // A font, style sheet or palette change may change how the text lays out.
    height_for_width_.clear();
    size_for_width_.clear();
    QLabel::changeEvent(event);
}

}  // namespace shared
