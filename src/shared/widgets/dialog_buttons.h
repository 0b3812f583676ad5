#pragma once
// Dialog button boxes without the style's standard icons. Desktop styles put an icon on the
// standard buttons (Close, OK, Cancel, ...); it is drawn dark and vanishes on the dark themes,
// and the button's text says it all.
class QDialogButtonBox;

namespace shared {

// Drops the icon of every button the box holds now; buttons added later keep their own.
void drop_button_icons(QDialogButtonBox* buttons);

}  // namespace shared
