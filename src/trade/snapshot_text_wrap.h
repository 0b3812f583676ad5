#pragma once
// Greedy word wrap for the snapshot pictures' boxes and captions: lines of at most `width`
// characters, broken at blanks and after hyphens inside words, over-long words split, the
// blanks at each break dropped.
#include <QString>
#include <QStringList>

namespace trade {

// No lines for an empty or blank text.
QStringList wrap_text(const QString& text, int width);

}  // namespace trade
