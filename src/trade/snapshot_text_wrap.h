#pragma once
// Greedy word wrap for the snapshot pictures' boxes and captions: lines of at most `width`
// characters, broken at blanks and after hyphens inside words, over-long words split, the
// blanks at each break dropped.
#include <QString>
#include <QStringList>

#include <functional>

namespace trade {

// No lines for an empty or blank text.
QStringList wrap_text(const QString& text, int width);

// The same wrap at the largest character width whose every line measures at most `width` by
// `advance` (the drawn width of a line): lines as full as the room allows. A word wider than the
// room is split, so the lines always fit.
QStringList wrap_text_to_width(const QString& text, double width, const std::function<double(const QString&)>& advance);

}  // namespace trade
