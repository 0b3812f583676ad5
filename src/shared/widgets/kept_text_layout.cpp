#include "shared/widgets/kept_text_layout.h"

#include <QChar>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace shared {
namespace {

// The line width boundingRect() gives a text it does not wrap.
constexpr qreal UNWRAPPED_LINE_WIDTH = 0x01000000;

// Length variants are separated by this character; boundingRect() picks the first that fits.
constexpr QChar LENGTH_VARIANT_SEPARATOR(ushort(0x9c));

QString as_shown(QString text)
{
    for (QChar& c : text) {
        if (c == u'\n') {
            c = QChar::LineSeparator;
        } else if (c == u'\r' || c == u'\t') {
            c = u' ';
        }
    }
    return text;
}

}  // namespace

KeptTextLayout::~KeptTextLayout()
{
    close();
}

void KeptTextLayout::close()
{
    if (layout_ != nullptr) {
        layout_->endLayout();
        layout_.reset();
    }
}

bool KeptTextLayout::can_measure(const QString& text)
{
    return !text.contains(LENGTH_VARIANT_SEPARATOR) && !text.isRightToLeft();
}

bool KeptTextLayout::holds(const QString& text, const QFont& font) const
{
    return layout_ != nullptr && text == text_ && font == font_;
}

void KeptTextLayout::set(const QString& text, const QFont& font)
{
    close();
    text_ = text;
    font_ = font;
    layout_ = std::make_unique<QTextLayout>(as_shown(text), font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout_->setTextOption(option);
    // Keeps the shaped text between layouts; without it each layout's end drops it.
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
}

QSize KeptTextLayout::bounding_size(int width, bool wrap) const
{
    const QFontMetricsF metrics(font_);
    if (layout_ == nullptr || text_.isEmpty()) {
        return {0, qCeil(metrics.height())};
    }
    const Lines lines = lay_out(wrap ? std::max<qreal>(0, width) : UNWRAPPED_LINE_WIDTH, metrics.leading(),
                                std::numeric_limits<qreal>::infinity());
    return {qCeil(lines.widest), qCeil(lines.height)};
}

KeptTextLayout::Lines KeptTextLayout::lay_out(qreal line_width, qreal leading, qreal stop_at) const
{
    // Lines start on whole pixels; the height between them is the leading.
    Lines lines{-leading, 0};
    layout_->clearLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(line_width);
        lines.height = qCeil(lines.height + leading);
        line.setPosition(QPointF(0, lines.height));
        lines.height += line.ascent() + line.descent();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        if (lines.height >= stop_at) {
            break;
        }
    }
    return lines;
}

void KeptTextLayout::draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, bool wrap) const
{
    if (layout_ == nullptr || text_.isEmpty()) {
        return;
    }
    // Lines below the rectangle would not show: none is laid out past it.
    const Lines lines = lay_out(wrap ? std::max<qreal>(0, rect.width()) : UNWRAPPED_LINE_WIDTH,
                                QFontMetricsF(font_).leading(), rect.height());
    // How far in a line of `width` starts, by the horizontal alignment.
    const auto left_of = [&](qreal width) -> qreal {
        if (alignment & Qt::AlignRight) {
            return rect.width() - width;
        }
        return alignment & Qt::AlignHCenter ? (rect.width() - width) / 2 : 0;
    };
    qreal top = 0;
    if (alignment & Qt::AlignBottom) {
        top = rect.height() - lines.height;
    } else if (alignment & Qt::AlignVCenter) {
        top = (rect.height() - lines.height) / 2;
    }
    const bool clip =
        !QRectF(rect).contains(QRectF(rect.x() + left_of(lines.widest), rect.y() + top, lines.widest, lines.height));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < layout_->lineCount(); ++i) {
        const QTextLine line = layout_->lineAt(i);
        line.draw(&painter, QPointF(rect.x() + left_of(line.horizontalAdvance()), rect.y() + top));
    }
    if (clip) {
        painter.restore();
    }
}

}  // namespace shared
