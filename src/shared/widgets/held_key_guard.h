#pragma once
// A key held down repeats its press many times a second. Return or Space on a focused button
// clicks it, and Return anywhere in a dialog clicks the dialog's default button; a dialog that
// closes on it hands the focus back to the window, whose focused button opens the next one. A
// button that stores something would store it once per repeat, one that opens a browser would open
// it again, and a link focused in a label or a text browser opens on each repeat of Return too. A
// guarded button or link takes only presses that are not repeats: the first press of a held key
// counts, the repeats do not, even those that X hands over as a release and a fresh press.
class QKeyEvent;
class QWidget;

namespace shared {

// `widget` (a button, or a label or text browser whose links open on Return) ignores repeated
// presses of Return and Enter while it has the focus, and a button those of Space too; a button's
// window ignores repeated presses of Return and Enter as well (it would click its default button
// on them). Lasts as long as the widget.
void ignore_held_return(QWidget* widget);

// Starts noting when the keyboard lets go of each key, for is_held_key_repeat; once for the
// application (ignore_held_return does it).
void note_key_releases();

// True for a press that repeats a held key. X hands the repeats over as a release and a press
// stamped with the same time; Qt flags the pair as a repeat only when it finds the press already
// waiting as it reads the release, and otherwise hands it over as a real release and a fresh
// press. No hand lets go of a key and presses it again within a few milliseconds, so such a press
// is a repeat all the same.
bool is_held_key_repeat(const QKeyEvent* press);

}  // namespace shared
