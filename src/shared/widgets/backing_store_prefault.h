#pragma once
// A window's pixels faulted in before its first paint. A window's backing store is fresh memory,
// and its first paint faults in each page as it fills the background: for a window of a million
// pixels about a thousand faults, several milliseconds on a virtual machine. A window that waits
// for its content before it shows (a read on another thread) can take them while it waits, or
// have another thread take them while it makes the rest of its first view.

#include <future>

class QWidget;

namespace shared {

// Sizes the backing store of `window`, a created window (QWidget::create), to the window's present
// size and faults its pages in. Does nothing for a window not yet created, or where the system
// cannot be asked to fault memory in: the first paint then does it as before.
void prefault_backing_store(QWidget* window);
// The same, with the faults taken on a thread of their own; the future ends when they are in
// (none is made when there is nothing to fault). Keep it while the window lives: its end waits
// for the thread. A paint meanwhile is safe: the faults leave the pixels as they are.
std::future<void> prefault_backing_store_in_background(QWidget* window);

}  // namespace shared
