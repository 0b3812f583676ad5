/*
 * Drives the appearance dialog from stored settings to controls and back, through its OK and
 * Cancel buttons. Saving and warning go through functions handed to the dialog, so the tests can
 * write to a temporary file, count the saves or make one fail. Where a test runs exec(), it queues
 * the button click beforehand, because exec() does not return until the dialog closes.
 */
#include "kestrava/ui/settings/appearance_settings_ui.h"

#include "kestrava/ui/settings/choice_buttons.h"

#include <QDialogButtonBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using kestrava::AppearanceSettingsDialog;
using kestrava::UiSettings;

namespace {

// The dialog's widgets, found by their object names.
kestrava::ChoiceButtonGroup* theme_buttons(const kestrava::AppearanceSettingsDialog& d)
{
    auto* group = d.findChild<kestrava::ChoiceButtonGroup*>(QStringLiteral("themeButtons"));
    EXPECT_NE(group, nullptr);
    return group;
}

QDoubleSpinBox* scale_spin(const kestrava::AppearanceSettingsDialog& d)
{
    auto* spin = d.findChild<QDoubleSpinBox*>(QStringLiteral("scaleSpin"));
    EXPECT_NE(spin, nullptr);
    return spin;
}

// Looks the box up by type rather than by name, and gives null when there is no box or it lacks
// the requested button.
QPushButton* box_button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box != nullptr ? box->button(which) : nullptr;
}

}  // namespace

TEST(AppearanceSettingsDialog, LoadsValuesIntoControls)
{
    struct Case {
        UiSettings in;
        const char* checked_label;
        const char* spin_text;
    };
    // Theme names match regardless of case, and an empty or unknown one selects "News Paper".
    // Scales are held to 0.80 through 1.40, so 0.5 becomes 0.80 and 2.0 becomes 1.40, but 0.0 is
    // treated as unset and gives 1.00 instead of the lower limit.
    const Case cases[] = {
        {{"dark_forest", 1.1}, "Dark Forest", "1.10"},
        {{"DARK_SLATE", 1.0}, "Dark Slate", "1.00"},
        {{"", 1.0}, "News Paper", "1.00"},
        {{"bogus", 1.0}, "News Paper", "1.00"},
        {{"light_sand", 0.0}, "Light Sand", "1.00"},
        {{"light_sand", 0.5}, "Light Sand", "0.80"},
        {{"light_sand", 2.0}, "Light Sand", "1.40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.theme.toStdString());
        AppearanceSettingsDialog dialog(nullptr, c.in);
        EXPECT_EQ(dialog.windowTitle(), "Appearance Settings");
        EXPECT_EQ(theme_buttons(dialog)->current_text(), c.checked_label);
        // Comparing the text rather than the value also fixes the two decimals, as in "1.10" for
        // 1.1.
        EXPECT_EQ(scale_spin(dialog)->text(), c.spin_text);
        EXPECT_EQ(scale_spin(dialog)->singleStep(), 0.05);
    }
}

TEST(AppearanceSettingsDialog, OkSavesTheEditedCopyAndKeepsOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ui_settings.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The onboarding section is foreign to this dialog; it is here to show that saving the ui
        // section leaves it in place.
        f.write("{\"onboarding\": {\"tutorial_seen_once\": false}, \"ui\": {\"theme\": \"dark_graphite\", \"scale\": "
                "1.0}}");
    }
    const shared::UiSettingsFile file(path, {true, true});
    const UiSettings original{"dark_graphite", 1.0};
    AppearanceSettingsDialog dialog(nullptr, original);
    dialog.set_saver([&](const UiSettings& s) { return file.save_ui_settings(s); });
    bool warned = false;
    dialog.set_warner([&](QWidget*, const QString&, const QString&) { warned = true; });

    // Buttons are looked up by the stored theme id, not by the label they show.
    theme_buttons(dialog)->button("light_ocean")->click();
    // Two steps of 0.05 take the scale from 1.00 to 1.10.
    scale_spin(dialog)->stepBy(2);
    // A zero timer fires once the event loop runs, which here is the one inside exec(), so the
    // click reaches an open dialog. Clicking before exec() would come too early to end it.
    QTimer::singleShot(0, &dialog, [&] { box_button(dialog, QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);

    EXPECT_FALSE(warned);
    EXPECT_EQ(dialog.settings().theme, "light_ocean");
    // The comparison allows for floating-point rounding, since 1.1 is reached by adding steps.
    EXPECT_DOUBLE_EQ(dialog.settings().scale, 1.1);
    EXPECT_EQ(original.theme, "dark_graphite");  // the caller's record is untouched
    EXPECT_EQ(file.load_ui_settings().theme, "light_ocean");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared, which also pins the section order, the indentation and a scale
    // written as 1.1 without rounding digits.
    EXPECT_EQ(f.readAll(), "{\n  \"onboarding\": {\n    \"tutorial_seen_once\": false\n  },\n"
                           "  \"ui\": {\n    \"theme\": \"light_ocean\",\n    \"scale\": 1.1\n  }\n}");
}

TEST(AppearanceSettingsDialog, CancelWritesNothing)
{
    int saves = 0;
    AppearanceSettingsDialog dialog(nullptr, UiSettings{"light_day", 1.2});
    dialog.set_saver([&](const UiSettings&) {
        ++saves;
        return true;
    });
    // Leaves an edit pending, so that Cancel has something to discard; settings() must still give
    // light_day at the end.
    theme_buttons(dialog)->button("dark_slate")->click();
    QTimer::singleShot(0, &dialog, [&] { box_button(dialog, QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(dialog.settings(), (UiSettings{"light_day", 1.2}));
}

TEST(AppearanceSettingsDialog, UnsavedChoiceStillAcceptsButWarns)
{
    AppearanceSettingsDialog dialog(nullptr, UiSettings{"light_day", 1.2});
    // Reports failure on each save, as an unwritable file would.
    dialog.set_saver([](const UiSettings&) { return false; });
    QString warning_title;
    QString warning_text;
    // Takes the place of a message box, which would wait for a user, and keeps the texts for the
    // checks below.
    dialog.set_warner([&](QWidget* parent, const QString& title, const QString& text) {
        EXPECT_EQ(parent, &dialog);
        warning_title = title;
        warning_text = text;
    });
    QTimer::singleShot(0, &dialog, [&] { box_button(dialog, QDialogButtonBox::Ok)->click(); });
    // A failed save does not hold the dialog open: the choice is still accepted and stays
    // available through settings().
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(warning_title, "Appearance Settings");
    EXPECT_TRUE(warning_text.contains("could not be saved"));
    EXPECT_EQ(dialog.settings(), (UiSettings{"light_day", 1.2}));
}

TEST(AppearanceSettingsDialog, ButtonsCarryNoStyleIcon)
{
    const QString sheet_before = qApp->styleSheet();
    // This sheet asks for icons in dialog button boxes and has to be set while the dialog is being
    // built. Under a style that adds none by itself, the check would otherwise pass without
    // proving anything.
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    AppearanceSettingsDialog dialog(nullptr, UiSettings{"dark_forest", 1.0});
    // The sheet belongs to the whole application, so the earlier one is put back before the checks
    // and later tests do not inherit this one.
    qApp->setStyleSheet(sheet_before);
    for (auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        ASSERT_NE(box_button(dialog, which), nullptr);
        // The style's icon is drawn dark and vanishes on the dark themes.
        EXPECT_TRUE(box_button(dialog, which)->icon().isNull());
    }
}
