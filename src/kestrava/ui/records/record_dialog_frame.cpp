#include "kestrava/ui/records/record_dialog_frame.h"

#include "shared/widgets/window_screen_guard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kestrava {

RecordDialogFrame make_record_dialog_frame(QDialog* dialog, QSize preferred)
{
    auto* outer = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    outer->addWidget(buttons);

    QSize size = preferred;
    if (QScreen* screen = common::target_widget_screen(dialog)) {
        const QRect area = screen->availableGeometry();
        size = QSize(std::min(preferred.width(), area.width() * 96 / 100),
                     std::min(preferred.height(), area.height() * 92 / 100));
    }
    dialog->resize(size);
    return {content, buttons};
}

}  // namespace kestrava
