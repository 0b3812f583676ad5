#include "shared/widgets/fit_scroll_area.h"

#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace common {

QScrollArea* make_fit_scroll_area(QWidget* content, QWidget* parent, const char* object_name)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QString::fromLatin1(object_name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

}  // namespace common
