/*
 * Keeps the minimum widths of two side-by-side widgets matched to the scroll area's viewport: the
 * design widths while they fit, smaller ones when they do not. The constructor fits once, and an
 * event filter then repeats it on each viewport resize. The object is a child of the splitter and
 * is deleted with it.
 */
#include "kestrava/ui/journal/journal_pane_fit.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace kestrava {

JournalPaneFit::JournalPaneFit(QScrollArea* page, QSplitter* splitter, QWidget* table, QWidget* detail, int table_width,
                               int detail_width)
    : QObject(splitter), page_(page), splitter_(splitter), table_(table), detail_(detail), table_width_(table_width),
      detail_width_(detail_width)
{
    page_->viewport()->installEventFilter(this);
    fit();
}

void JournalPaneFit::fit()
{
    int margins = 0;
    if (page_->widget() != nullptr && page_->widget()->layout() != nullptr) {
        const QMargins m = page_->widget()->layout()->contentsMargins();
        margins = m.left() + m.right();
    }
    const int room = page_->viewport()->width() - margins - splitter_->handleWidth();
    int table = table_width_;
    int detail = detail_width_;
    if (table + detail > room) {
        // What the pane's own rows need (its buttons side by side), whatever its design width.
        const int detail_least = detail_->layout() != nullptr ? detail_->layout()->minimumSize().width() : 0;
        // With design widths 600 and 400 and a room of 800, detail gets 800 * 400 / 1000 = 320 and
        // table 480; a detail layout needing 350 makes that 350 and 450. The long long keeps the
        // product from overflowing int.
        detail = std::max(detail_least, static_cast<int>(static_cast<long long>(room) * detail_width_ /
                                                         (table_width_ + detail_width_)));
        detail = std::min(detail, detail_width_);
        // The floor of 0 covers a room narrower than the detail pane.
        table = std::max(0, std::min(table_width_, room - detail));
    }
    if (table_->minimumWidth() != table) {
        table_->setMinimumWidth(table);
    }
    if (detail_->minimumWidth() != detail) {
        detail_->setMinimumWidth(detail);
    }
}

bool JournalPaneFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == page_->viewport() && event->type() == QEvent::Resize) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrava
