#include "shared/widgets/dialog_buttons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(DropButtonIcons, TheStandardButtonsLoseTheStylesIcons)
{
    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    qApp->setStyleSheet(sheet_before);
    ASSERT_FALSE(box.button(QDialogButtonBox::Ok)->icon().isNull());  // what the helper is for

    shared::drop_button_icons(&box);
    for (QAbstractButton* button : box.buttons()) {
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
    shared::drop_button_icons(nullptr);  // harmless
}
