#pragma once
// A key held down repeats its press many times a second. Return on a focused button clicks it, and
// Return anywhere in a dialog clicks the dialog's default button; a dialog that closes on it hands
// the focus back to the window, whose focused button opens the next one. A button that stores
// something would store it once per repeat. A guarded button takes only presses that are not
// repeats: the first press of a held key counts, the repeats do not.
class QAbstractButton;

namespace shared {

// `button` ignores repeated presses of Return and Enter while it has the focus, and so does its
// window (which would click its default button on them). Lasts as long as the button.
void ignore_held_return(QAbstractButton* button);

}  // namespace shared
