#include "kestrava/ui/records/record_header_label.h"

#include "kestrava/records/record_texts.h"
#include "kestrava/ui/kit/plain_label.h"

#include <QLabel>

namespace kestrava {

QLabel* record_header_label(const char* object_name, QWidget* parent)
{
    return elided_label(QString(), object_name, parent);
}

void set_record_header_text(QLabel* label, const QString& text)
{
    label->setText(text);
    // A tool tip that looks like markup is drawn as rich text: the "<qt>" frame makes it rich text
    // on purpose, and the escaped body then reads exactly as stored.
    label->setToolTip(text.isEmpty() ? QString()
                                     : QStringLiteral("<qt>") + records::escaped(text) + QStringLiteral("</qt>"));
}

}  // namespace kestrava
