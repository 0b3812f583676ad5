#pragma once
// A row or grid of checkable push buttons of which exactly one is checked. Each button stands for a
// value text; forms store the value and show the label.
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace kestrava {

struct Choice {
    QString label;
    QString value;

    Choice(const QString& text) : label(text), value(text) {}      // NOLINT: plain texts are choices
    Choice(const char* text) : Choice(QString::fromUtf8(text)) {}  // NOLINT
    Choice(QString l, QString v) : label(std::move(l)), value(std::move(v)) {}
};

struct ChoiceButtonOptions {
    std::optional<int> columns;                         // > 0 gives a grid filled row by row; otherwise one row
    QString button_kind = QStringLiteral("secondary");  // empty sets no `kind` property
    int min_height = 30;
};

class ChoiceButtonGroup : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceButtonGroup(const std::vector<Choice>& choices, QWidget* parent = nullptr,
                               const ChoiceButtonOptions& options = {});

    // The checked button's value; the first value when none is checked; "" without buttons.
    QString current_value() const;
    // The checked button's label.
    QString current_text() const;
    // Checks the value's button, or the first button for an unknown or empty value; emits
    // selection_changed when the checked button changes.
    void set_current_value(const std::optional<QString>& value);
    // The value's button, or null.
    QPushButton* button(const std::optional<QString>& value) const;

    // Never shorter than the buttons' texts need: `min_height` is only a floor, and a layout that
    // gave a row less than its text's height would cut the text's descenders.
    QSize minimumSizeHint() const override;

signals:
    void selection_changed(const QString& value);

private:
    struct Entry {
        QString value;
        QPushButton* button;
        QString label;
    };
    const Entry* find(const QString& value) const;

    std::vector<Entry> entries_;  // in first-added order; a repeated value replaces its entry
    QButtonGroup* group_;
};

}  // namespace kestrava
