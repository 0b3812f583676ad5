#include "kestrava/ui/records/record_dialog_frame.h"

#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kestrava {

RecordDialogFrame make_record_dialog_frame(QDialog* dialog, QSize preferred)
{
    auto* outer = new QVBoxLayout(dialog);
    auto* body = new QWidget(dialog);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shared::make_fit_scroll_area(body, dialog, "recordScroll"), 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    outer->addWidget(buttons);

    QSize size = preferred;
    if (QScreen* screen = shared::target_widget_screen(dialog)) {
        const QRect area = screen->availableGeometry();
        size = QSize(std::min(preferred.width(), area.width() * 96 / 100),
                     std::min(preferred.height(), area.height() * 92 / 100));
    }
    dialog->resize(size);
    return {content, buttons};
}

}  // namespace kestrava
