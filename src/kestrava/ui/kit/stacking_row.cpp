/*
 * Switches a two-widget box layout between a row and a column. Each resize passes the new width to
 * arrange(), which compares it with what one row needs, while minimumSizeHint() lets the width
 * shrink far enough for stacking to happen.
 */
#include "kestrava/ui/kit/stacking_row.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace kestrava {

StackingRow::StackingRow(int spacing, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

void StackingRow::set_parts(QWidget* first, QWidget* second)
{
    first_ = first;
    second_ = second;
    layout_->addWidget(first_, 1);
    layout_->addWidget(second_, 0, Qt::AlignRight);
}

bool StackingRow::is_stacked() const
{
    return layout_->direction() == QBoxLayout::TopToBottom;
}

QSize StackingRow::minimumSizeHint() const
{
    // In a row the layout's own minimum is the sum of both parts, which would keep the width from
    // falling to where they stack.
    QSize least = QWidget::minimumSizeHint();
    if (first_ != nullptr && second_ != nullptr) {
        // Narrower than one row needs, the parts stack: the least width is the wider part's.
        least.setWidth(std::max(first_->minimumSizeHint().width(), second_->sizeHint().width()));
    }
    return least;
}

void StackingRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void StackingRow::arrange(int width)
{
    if (first_ == nullptr || second_ == nullptr) {
        return;
    }
    // With 300 for the first part, 8 spacing and 120 for the second, 428 stays a row and 427
    // stacks.
    const int one_row = first_->minimumSizeHint().width() + layout_->spacing() + second_->sizeHint().width();
    const QBoxLayout::Direction direction = width >= one_row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) {
        layout_->setDirection(direction);
    }
}

}  // namespace kestrava
