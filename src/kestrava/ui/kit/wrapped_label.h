#pragma once
// A plain-text label that wraps its words and remembers the heights it has measured. A layout
// with wrapped labels asks each one for its height at a width many times while it settles (for the
// minimum, for the hint, once per pass); a label lays its whole text out again for every question.
// This one answers a width it has seen from memory, as long as its text, font, margins and
// alignment are those it measured with.
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>

#include <array>
#include <cstddef>

namespace kestrava {

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

private:
    struct Measured {
        int width = -1;
        int height = 0;
    };
    // What the heights depend on besides the width.
    struct Basis {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        bool word_wrap = false;
        bool operator==(const Basis& other) const = default;
    };
    Basis basis() const;

    mutable Basis measured_basis_;
    mutable std::array<Measured, 4> measured_{};
    mutable std::size_t next_slot_ = 0;
};

// A WrappedLabel with the object name the style sheet knows it by.
inline QLabel* wrapped_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new WrappedLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

}  // namespace kestrava
