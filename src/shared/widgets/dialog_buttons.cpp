/*
 * Gives each button now in a dialog box a null icon, leaving its text and role alone.
 */
#include "shared/widgets/dialog_buttons.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QIcon>

namespace shared {

void drop_button_icons(QDialogButtonBox* buttons)
{
    if (buttons == nullptr) {
        return;
    }
    for (QAbstractButton* button : buttons->buttons()) {
        button->setIcon(QIcon());
    }
}

}  // namespace shared
