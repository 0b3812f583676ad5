#pragma once
// In a window that scrolls, the mouse wheel turned over a spin box or a combo box would change
// its value instead of scrolling the page, unnoticed. After this call those inputs below `root`
// take the wheel only once the user has clicked or tabbed into them; otherwise the wheel goes on
// to the scroll area around them. Every scroll area made by make_fit_scroll_area is covered.
class QWidget;

namespace shared {

// Covers the spin boxes (date and time edits included) and combo boxes below `root`, those added
// later (cards, tabs, rows) as well as those there now. Does nothing for a null `root`.
void pass_wheel_past_unfocused_inputs(QWidget* root);

}  // namespace shared
