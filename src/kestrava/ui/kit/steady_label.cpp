/*
 * Remembers QLabel's height for each width asked. heightForWidth() empties the store when the
 * label's form differs from the one it was filled for, and changeEvent() empties it for changes
 * the form does not hold.
 */
#include "kestrava/ui/kit/steady_label.h"

#include <QEvent>

#include <utility>

namespace kestrava {

SteadyLabel::SteadyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

int SteadyLabel::heightForWidth(int width) const
{
    Form now{text(), textFormat(), wordWrap(), margin(), indent(), contentsMargins(), sizePolicy()};
    // Compared at each call because setText() sends no change event.
    if (!(now == answered_for_)) {
        height_for_width_.clear();
        answered_for_ = std::move(now);
    }
    const auto known = height_for_width_.constFind(width);
    if (known != height_for_width_.constEnd()) {
        return *known;
    }
    const int height = QLabel::heightForWidth(width);
    height_for_width_.insert(width, height);
    return height;
}

void SteadyLabel::changeEvent(QEvent* event)
{
    // A font, style sheet or palette change may change how the text lays out.
    height_for_width_.clear();
    QLabel::changeEvent(event);
}

}  // namespace kestrava
