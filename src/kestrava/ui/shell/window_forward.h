#pragma once
// The main window brought to the front as the start shows it, and once more a moment later: a
// window shown right after a dialog has closed may be left behind others by the window manager.
// The second time only while no other window of the program has opened since: the user opened
// that one over the main window, and raising the main window would cover it.
#include <functional>

class QWidget;

namespace kestrava {

// Shows `window` when it is hidden, restores it when minimized, raises and activates it; nothing
// while `closing` is true. A failure is logged, never thrown.
void force_window_visible(QWidget& window, bool closing);

// force_window_visible at once, and again after `again_after_ms` unless another window of the
// program (a tool tip aside) has been shown by then, or `window` is gone. `closing` is asked at
// each of the two moments.
void bring_window_forward(QWidget& window, const std::function<bool()>& closing, int again_after_ms = 350);

}  // namespace kestrava
