#pragma once
// The journal's table and detail pane side by side within the page's width. While the page is
// wide enough their least widths are the window's design widths; on a smaller screen or a larger
// UI size they give way in proportion, the detail pane never below what its own content needs,
// so the page never scrolls sideways: the table scrolls its columns itself.
#include <QObject>

class QScrollArea;
class QSplitter;
class QWidget;

namespace kestrava {

class JournalPaneFit : public QObject {
public:
    // `page` scrolls the page holding `splitter`, whose children are `table` and `detail`.
    JournalPaneFit(QScrollArea* page, QSplitter* splitter, QWidget* table, QWidget* detail, int table_width,
                   int detail_width);

    // Sets the two least widths for the page's present width.
    void fit();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* page_;
    QSplitter* splitter_;
    QWidget* table_;
    QWidget* detail_;
    int table_width_;
    int detail_width_;
};

}  // namespace kestrava
