/*
 * Stacks a scroll area over a button box in the dialog's own layout, sizes the window, and hands
 * back the inner layout for the caller to fill.
 */
#include "kestrava/ui/records/record_dialog_frame.h"

#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrava {

RecordDialogFrame make_record_dialog_frame(QDialog* dialog, QSize design, double scale)
{
    auto* outer = new QVBoxLayout(dialog);
    auto* body = new QWidget(dialog);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 sends spare height to the form; the button box keeps its natural height.
    outer->addWidget(shared::make_fit_scroll_area(body, dialog, "recordScroll"), 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    outer->addWidget(buttons);
    shared::size_window_for_scale(dialog, design, scale);
    return {content, buttons};
}

}  // namespace kestrava
