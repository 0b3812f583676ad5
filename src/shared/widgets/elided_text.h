#pragma once
// Texts from the journal (symbols, strategy names, notes, scenario names) have no length limit, and
// one long text must not push a card, a table column or its window off the screen. Labels draw
// such a text elided in one line and keep the full text as their tool tip; table columns sized to
// their contents stop at a cap, and a cell cut short shows its full text as tool tip.
#include <QLabel>

class QTableView;

namespace shared {

// A plain-text label that draws its text elided at the right in one line. text() stays the full
// text; the tool tip holds it while the label is too narrow for it (a tool tip set by the caller is
// kept). Its minimum width is a few characters, so layouts may always shrink it.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shown_text() const;
    bool is_elided() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect text_rect() const;
    QString one_line() const;
    void sync_tool_tip();

    QString auto_tip_;
};

// For a word-wrapped label whose text holds journal or network texts (a failure naming a symbol):
// the layout may make it as narrow as its column. Words wrap as before; a single word longer than
// the line is cut at the label's edge instead of widening the window.
void let_wrapped_label_shrink(QLabel* label);

// A tool tip that Qt shows as plain text, for a text from the journal or the network. Qt draws a
// tool tip as rich text whenever it looks like markup, so a symbol such as <img src="file:///...">
// or a note starting with <h1> would be interpreted. An invisible word joiner after every "<" and
// "&" stops the markup guess while the text reads exactly as before.
QString plain_tool_tip(const QString& text);

// Widest column a table gives its contents: about 24 characters of the table's font.
int content_column_cap(const QTableView* table);

// Caps the width that sizing to contents gives each column (`max_column_width`, or
// content_column_cap() when 0), elides cell texts at the right, and shows the full text of a cell
// that does not fit as its tool tip. Stretched columns keep filling the table.
void keep_columns_in_view(QTableView* table, int max_column_width = 0);

}  // namespace shared
