#pragma once
// The small modal dialog in which the user picks a theme and the UI size. It edits a copy of the
// settings it is given and saves the copy on OK; there is no live preview.
#include "kestrava/app/ui_settings.h"
#include "shared/widgets/ui_prompts.h"

#include <QDialog>

#include <functional>

class QDoubleSpinBox;

namespace kestrava {

class ChoiceButtonGroup;

class AppearanceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    AppearanceSettingsDialog(QWidget* parent, const UiSettings& settings);

    // The dialog's own record: edited and saved on OK, untouched otherwise.
    const UiSettings& settings() const { return settings_; }

    // Saving and warning go through replaceable hooks (tests). The saver returns whether the file
    // was written; the warner shows a title and a text.
    using Saver = std::function<bool(const UiSettings&)>;
    void set_saver(Saver saver) { saver_ = std::move(saver); }
    void set_warner(shared::UiPrompts::Notice warner) { warner_ = std::move(warner); }

private:
    // Found by their object names in tests.
    ChoiceButtonGroup* theme_buttons = nullptr;
    QDoubleSpinBox* scale_spin = nullptr;

    void build_ui();
    void load_values();
    void on_accept();

    UiSettings settings_;
    Saver saver_;
    shared::UiPrompts::Notice warner_;
};

}  // namespace kestrava
