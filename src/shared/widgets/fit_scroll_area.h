#pragma once
// For the part of a window that cannot shrink below its content: a frameless scroll area that
// gives the content its full size and scrolls when the screen is smaller, so that the window can
// still be fitted to the screen and its buttons stay reachable. The wheel scrolls the page past
// its spin and combo boxes until the user focuses one (wheel_past_inputs.h).
class QScrollArea;
class QWidget;

namespace shared {

QScrollArea* make_fit_scroll_area(QWidget* content, QWidget* parent, const char* object_name);

}  // namespace shared
