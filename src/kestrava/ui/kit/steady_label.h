#pragma once
// A label that keeps its answers to "how tall at this width?". The layouts ask a wrapped
// label that many times over while a window first sizes itself, and the label lays its text out
// again for each question (a rich text as a whole document); this one works each width out once
// while its text, its format, the room around it and its size policy stay the same, and its font
// and style do not change.
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QSizePolicy>
#include <QString>

namespace kestrava {

class SteadyLabel : public QLabel {
public:
    explicit SteadyLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the answers were worked out for, besides the font and style.
    struct Form {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        bool wrap = false;
        int margin = 0;
        int indent = -1;
        QMargins contents;
        QSizePolicy policy;
        bool operator==(const Form&) const = default;
    };

    mutable Form answered_for_;
    mutable QHash<int, int> height_for_width_;
};

// A plain-text, word-wrapped SteadyLabel with the object name the style sheet knows it by.
inline QLabel* wrapped_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new SteadyLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

}  // namespace kestrava
