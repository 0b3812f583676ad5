#pragma once
// A label that shows its text as plain text: the windows put journal texts, symbols and paths in
// labels, and none of them may be read as markup. It is a SteadyLabel: measured while its window
// sizes itself, it shapes its text once.
#include <QLabel>
#include <QString>

#include "shared/widgets/steady_label.h"
#include "shared/widgets/elided_text.h"

namespace kestrava {

inline QLabel* plain_label(const QString& text, const char* object_name, QWidget* parent, bool wrap = false)
{
    auto* label = new shared::SteadyLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setWordWrap(wrap);
    return label;
}

inline QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new shared::SteadyLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A journal text (symbol, strategy name, note) in one line: elided to the room it gets, with the
// whole text as tool tip, so that no length of it widens the window.
inline QLabel* elided_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new shared::ElidedLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

}  // namespace kestrava
