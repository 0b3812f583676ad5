#pragma once
// A line edit never narrower than a text it must show whole, in its own font: its placeholder (a
// hint cut to "…" tells the user less than none), or a sample as wide as the values it takes. Its
// least width follows the style sheet's font, so it grows with the UI size; a longer text typed
// into it still scrolls inside it.
#include <QLineEdit>
#include <QSize>
#include <QString>

namespace kestrava {

class WholeTextLineEdit : public QLineEdit {
public:
    // An empty `held` holds the placeholder.
    explicit WholeTextLineEdit(QWidget* parent = nullptr, QString held = QString());

    QSize minimumSizeHint() const override;

private:
    QString held_;
};

}  // namespace kestrava
