#include "shared/widgets/kept_text_layout.h"

#include <QChar>
#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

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
    const qreal line_width = wrap ? std::max<qreal>(0, width) : UNWRAPPED_LINE_WIDTH;
    const qreal leading = metrics.leading();
    // Lines start on whole pixels; the height between them is the leading.
    qreal height = -leading;
    qreal widest = 0;
    layout_->clearLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(line_width);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        widest = std::max(widest, line.naturalTextWidth());
    }
    return {qCeil(widest), qCeil(height)};
}

}  // namespace shared
