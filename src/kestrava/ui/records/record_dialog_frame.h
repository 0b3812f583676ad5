#pragma once
// The frame every trade record dialog shares: its form scrolls inside the window and the button
// box stays below the scroll area, so a small screen or a large UI scale never hides the buttons.
#include <QSize>

class QDialog;
class QDialogButtonBox;
class QVBoxLayout;

namespace kestrava {

struct RecordDialogFrame {
    QVBoxLayout* content = nullptr;       // the scrolling part
    QDialogButtonBox* buttons = nullptr;  // Ok and Cancel
};

// Builds the frame and sizes the dialog to `design` at the UI scale (ui_scale_of), held inside the
// screen's available area (size_window_for_scale).
RecordDialogFrame make_record_dialog_frame(QDialog* dialog, QSize design, double scale);

}  // namespace kestrava
