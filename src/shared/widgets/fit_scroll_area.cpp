#include "shared/widgets/fit_scroll_area.h"

#include "shared/widgets/wheel_past_inputs.h"

#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace shared {

QScrollArea* make_fit_scroll_area(QWidget* content, QWidget* parent, const char* object_name)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QString::fromLatin1(object_name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    // The page scrolls under the wheel; its spin and combo boxes change only once focused.
    pass_wheel_past_unfocused_inputs(area);
    return area;
}

}  // namespace shared
