#pragma once
// The Help menu's "About Kestrava" box: the product's description, tagline and version, and the
// sibling product's pitch with links to its pages. Changes nothing.
#include "kestrava/app/ui_settings.h"

#include <QDialog>

namespace kestrava {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // The text is shown in the QTextBrowser named "aboutText".
    explicit AboutDialog(const UiSettings& ui_settings, QWidget* parent = nullptr);

private:
    UiSettings ui_;
};

}  // namespace kestrava
