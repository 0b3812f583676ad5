#pragma once
// A plain text shaped once for one font. Measuring a text through QFontMetrics::boundingRect()
// shapes it anew on every call, and a label is measured at several widths while its window sizes
// itself (its preferred size tries up to three, its minimum two more, and each layout pass asks
// for its height at a width), so shaping, not line breaking, was most of a window's making. This
// keeps the shaped text and breaks it into lines again for each width, with the sizes
// boundingRect() gives for the same text, font and flags.
#include <QFont>
#include <QSize>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;
class QRect;

namespace shared {

class KeptTextLayout {
public:
    KeptTextLayout() = default;
    KeptTextLayout(const KeptTextLayout&) = delete;
    KeptTextLayout& operator=(const KeptTextLayout&) = delete;
    ~KeptTextLayout();

    // The text as a label shows it in plain text: line breaks start new lines; tabs and carriage
    // returns read as spaces.
    void set(const QString& text, const QFont& font);
    bool holds(const QString& text, const QFont& font) const;

    // What QFontMetrics(font).boundingRect(QRect(0, 0, width, h), flags, text).size() gives for a
    // left-to-right text, for any height h and flags without mnemonics or tab stops: lines broken
    // at `width` when `wrap`, else only at line breaks.
    QSize bounding_size(int width, bool wrap) const;
    // Draws the text as QPainter::drawText(rect, flags, text) does, in the painter's pen: lines
    // broken at the width of `rect` when `wrap`, placed by `alignment` (not justified), clipped to
    // `rect` when they do not fit it.
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, bool wrap) const;

    // False for a text this cannot measure as boundingRect() does (one with length variants or a
    // right-to-left direction): measure it the usual way.
    static bool can_measure(const QString& text);

private:
    struct Lines {
        qreal height;
        qreal widest;
    };
    // Breaks the text into lines `line_width` wide, as boundingRect() and drawText() do, until
    // the lines are `stop_at` high.
    Lines lay_out(qreal line_width, qreal leading, qreal stop_at) const;
    void close();

    QString text_;
    QFont font_;
    // Kept in one layout session from set() on: a new session would drop the shaped text, so each
    // measure clears the lines of the last one and breaks the text anew.
    std::unique_ptr<QTextLayout> layout_;
};

}  // namespace shared
