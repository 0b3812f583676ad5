#pragma once
// A label that shows its text as plain text: the windows put journal texts, symbols and paths in
// labels, and none of them may be read as markup.
#include <QLabel>
#include <QString>

namespace kestrava {

inline QLabel* plain_label(const QString& text, const char* object_name, QWidget* parent, bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setWordWrap(wrap);
    return label;
}

}  // namespace kestrava
