#pragma once
// A line edit never narrower than its whole placeholder in its own font: a hint cut to "…" tells
// the user less than none. Its least width follows the style sheet's font, so it grows with the
// UI size; what the user types still scrolls inside it.
#include <QLineEdit>
#include <QSize>

namespace kestrava {

class WholeHintLineEdit : public QLineEdit {
public:
    explicit WholeHintLineEdit(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};

}  // namespace kestrava
