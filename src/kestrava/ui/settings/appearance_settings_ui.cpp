/*
 * Builds the appearance form, fills it from the settings the dialog holds and, on OK, reads the
 * form back into them, saves and closes. The constructor builds before it loads, because loading
 * writes into the widgets that building creates. Cancel goes straight to reject, so the held
 * settings change in on_accept alone.
 */
#include "kestrava/ui/settings/appearance_settings_ui.h"

#include "shared/theme.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kestrava {

AppearanceSettingsDialog::AppearanceSettingsDialog(QWidget* parent, const UiSettings& settings)
    : QDialog(parent), settings_{settings.theme, settings.scale}
{
    setWindowTitle(QStringLiteral("Appearance Settings"));
    build_ui();
    load_values();
}

void AppearanceSettingsDialog::build_ui()
{
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout();

    std::vector<Choice> choices;
    // The label comes first and the key second, so the group shows the label and current_value()
    // gives back the key that is stored.
    for (const shared::ThemeChoice& c : shared::theme_choices()) {
        choices.emplace_back(c.label, c.key);
    }
    ChoiceButtonOptions options;
    options.columns = 2;
    theme_buttons = new ChoiceButtonGroup(choices, this, options);
    theme_buttons->setObjectName(QStringLiteral("themeButtons"));
    form->addRow(QStringLiteral("Theme:"), theme_buttons);

    scale_spin = new QDoubleSpinBox(this);
    scale_spin->setObjectName(QStringLiteral("scaleSpin"));
    // The spin box clamps what it is given: a stored scale of 2.0 loads as 1.40, and OK then saves
    // 1.40.
    scale_spin->setRange(0.8, 1.4);
    scale_spin->setDecimals(2);
    scale_spin->setSingleStep(0.05);
    form->addRow(QStringLiteral("UI size:"), scale_spin);
    root->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    shared::drop_button_icons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AppearanceSettingsDialog::on_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

void AppearanceSettingsDialog::load_values()
{
    const QString theme = settings_.theme.isEmpty() ? QStringLiteral("dark_night") : settings_.theme;
    // The group compares values exactly, so the key is lowered first; a key it does not list
    // checks the first button.
    theme_buttons->set_current_value(theme.toLower());
    // A scale of 0.0 counts as not set and shows 1.00; passed on as it is, it would be clamped to
    // 0.80.
    scale_spin->setValue(settings_.scale == 0.0 ? 1.0 : settings_.scale);
}

void AppearanceSettingsDialog::on_accept()
{
    const QString theme = theme_buttons->current_value();
    settings_.theme = theme.isEmpty() ? QStringLiteral("dark_graphite") : theme;
    settings_.scale = scale_spin->value();
    // The held settings are already updated here, so settings() returns the new choice even when
    // saving fails.
    const bool saved = saver_ ? saver_(settings_) : kestrava::save_ui_settings(settings_);
    if (!saved) {
        // The new look still applies for this session; say that it will not survive a restart.
        const QString title = QStringLiteral("Appearance Settings");
        const QString text =
            QStringLiteral("The appearance could not be saved to the settings file. The chosen look applies "
                           "until the program closes.");
        if (warner_) {
            warner_(this, title, text);
        } else {
            QMessageBox::warning(this, title, text);
        }
    }
    accept();
}

}  // namespace kestrava
