/*
 * Keeps the last four measured widths in a ring, and empties it when the label's current basis
 * differs from the one they were measured with.
 */
#include "kestrava/ui/kit/wrapped_label.h"

namespace kestrava {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrappedLabel::Basis WrappedLabel::basis() const
{
    return Basis{text(), font(), contentsMargins(), margin(), indent(), alignment(), wordWrap()};
}

int WrappedLabel::heightForWidth(int width) const
{
    Basis now = basis();
    if (!(now == measured_basis_)) {
        measured_basis_ = std::move(now);
        measured_.fill(Measured{});
        next_slot_ = 0;
    }
    for (const Measured& m : measured_) {
        if (m.width == width) {
            return m.height;
        }
    }
    const int height = QLabel::heightForWidth(width);
    measured_[next_slot_] = Measured{width, height};
    // After the fourth width the slot wraps to 0, so a fifth width replaces the oldest one.
    next_slot_ = (next_slot_ + 1) % measured_.size();
    return height;
}

}  // namespace kestrava
