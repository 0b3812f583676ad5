#pragma once
// A label that keeps its answers to "what size?" and "how tall at this width?". The layouts ask a
// label that many times over while a window first sizes itself, and QLabel lays its text out again
// for each question (a rich text as a whole document, a plain text shaped anew each time). This one
// works each width out once while its text, its format, the room around it and its size policy
// stay the same, and its font and style do not change; a plain text it shapes only once for all
// widths (KeptTextLayout), and a rich text it lays out once per width as QLabel's own document
// (KeptTextDocument), with the sizes QLabel gives. It draws the text from what it measured, as
// QLabel draws it.
#include "shared/widgets/kept_text_document.h"
#include "shared/widgets/kept_text_layout.h"

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QString>

namespace shared {

class SteadyLabel : public QLabel {
public:
    explicit SteadyLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    // The text is drawn from the shaped text or the document it was measured with: QLabel would
    // shape it again (a plain text, at every paint) or lay a document of its own out.
    void paintEvent(QPaintEvent* event) override;

private:
    // What the answers were worked out for, besides the style.
    struct Form {
        QString text;
        QFont font;
        Qt::TextFormat format = Qt::AutoText;
        bool wrap = false;
        Qt::Alignment alignment;
        int margin = 0;
        int indent = -1;
        int frame_width = 0;
        QMargins contents;
        QSize minimum;
        int maximum_width = 0;
        QSizePolicy policy;
        bool operator==(const Form&) const = default;
    };

    Form current_form() const;
    // Clears the answers kept for another form.
    void keep_answers_for_current_form() const;
    bool measures_itself() const;
    bool shows_rich_text() const;
    bool paints_itself() const;
    // Where QLabel lays its document out: the contents less the margin and the indent.
    QRect document_rect() const;
    // The shaped text and the document, made again when the text or what it is laid out in
    // changed.
    const KeptTextLayout& kept_layout() const;
    const KeptTextDocument& kept_document() const;
    // The size QLabel gives the label for `width`; -1 asks for its preferred size.
    QSize size_for_width(int width) const;
    // A plain text's own size, by QLabel's trials of widths when none is asked (`extra_width` is
    // the room around the text).
    QSize plain_text_size(int width, int extra_width) const;
    // A plain text shaped once, broken into lines at `width`.
    QSize text_size(int width) const;
    // A rich text laid out as a document at `width` (-1: the width the document picks).
    QSize document_size(int width) const;

    mutable Form answered_for_;
    mutable QHash<int, int> height_for_width_;
    mutable QHash<int, QSize> size_for_width_;
    mutable KeptTextLayout layout_;
    mutable KeptTextDocument document_;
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

}  // namespace shared
