#include "kestrava/ui/journal/journal_column_sizer.h"

#include "shared/widgets/elided_text.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrava {

namespace {

// The rows measured: the first ones (what the table shows first) and an even spread over the rest.
std::vector<int> sample_rows(int count)
{
    std::vector<int> rows;
    const int head = std::min(count, JournalColumnSizer::SAMPLE_ROWS / 2);
    for (int r = 0; r < head; ++r) {
        rows.push_back(r);
    }
    const int rest = count - head;
    const int spread = std::min(rest, JournalColumnSizer::SAMPLE_ROWS - head);
    for (int i = 0; i < spread; ++i) {
        rows.push_back(head + static_cast<int>(static_cast<long long>(i) * rest / spread));
    }
    return rows;
}

// A text whose laid-out width its advance does not tell: line breaks and tabs, and spaces at its
// ends, which a laid-out line leaves out.
bool laid_out_apart(const QString& text)
{
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
        return true;
    }
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

}  // namespace

JournalColumnSizer::JournalColumnSizer(QTableView* table, const QAbstractItemModel* source, int stretch_column)
    : QObject(table), table_(table), source_(source), stretch_column_(stretch_column)
{
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < source_->columnCount(); ++c) {
        header->setSectionResizeMode(c, c == stretch_column_ ? QHeaderView::Stretch : QHeaderView::Fixed);
    }
    // Every row has the same height: the view needs no per-row measuring.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
}

QFont JournalColumnSizer::detached_font(QFont font)
{
    // A setter gives the copy a private of its own; setting the size it has changes nothing else.
    if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize());
    } else {
        font.setPointSizeF(font.pointSizeF());
    }
    return font;
}

JournalColumnAdvances JournalColumnSizer::measure(const QFont& font, int row_count, int column_count,
                                                  const std::function<QString(int row, int column)>& text)
{
    JournalColumnAdvances measured;
    measured.font_key = font.key();
    measured.row_count = row_count;
    measured.columns.resize(static_cast<size_t>(std::max(0, column_count)));
    const std::vector<int> rows = sample_rows(row_count);
    const QFontMetricsF metrics(font);
    for (int c = 0; c < column_count; ++c) {
        JournalColumnAdvances::Column& column = measured.columns[static_cast<size_t>(c)];
        // Cells repeat (types, statuses, dates, symbols): each text is measured once.
        QSet<QString> seen;
        for (const int r : rows) {
            const QString cell = text(r, c);
            if (seen.contains(cell)) {
                continue;
            }
            seen.insert(cell);
            if (laid_out_apart(cell)) {
                column.laid_out_apart.push_back(r);
            } else {
                column.advances.emplace_back(r, metrics.horizontalAdvance(cell));
                column.widest = std::max(column.widest, column.advances.back().second);
            }
        }
    }
    return measured;
}

void JournalColumnSizer::fit(const JournalColumnAdvances* measured)
{
    if (polishing_) {
        return;  // the fit that polishes measures once it is done
    }
    // A table not yet polished has not its style sheet's font yet, and would be measured again
    // when it gets it: it is polished first.
    if (!table_->testAttribute(Qt::WA_WState_Polished)) {
        polishing_ = true;
        table_->ensurePolished();
        polishing_ = false;
    }
    QHeaderView* header = table_->horizontalHeader();
    const int cap = shared::content_column_cap(table_);
    QStyleOptionViewItem option;
    option.initFrom(table_->viewport());
    option.font = table_->font();
    option.fontMetrics = table_->fontMetrics();
    option.widget = table_;
    option.features = QStyleOptionViewItem::HasDisplay;
    fitted_font_ = option.font;
    const int row_count = source_->rowCount();
    const int column_count = source_->columnCount();
    std::optional<JournalColumnAdvances> own;
    if (measured == nullptr || measured->font_key != option.font.key() || measured->row_count != row_count ||
        measured->columns.size() != static_cast<size_t>(column_count)) {
        own = measure(option.font, row_count, column_count,
                      [this](int r, int c) { return source_->index(r, c).data(Qt::DisplayRole).toString(); });
        measured = &*own;
    }
    QAbstractItemDelegate* delegate = table_->itemDelegate();
    stretch_least_ = 0;
    for (int c = 0; c < column_count; ++c) {
        const JournalColumnAdvances::Column& column = measured->columns[static_cast<size_t>(c)];
        int width = header->sectionSizeHint(c);
        for (const int r : column.laid_out_apart) {
            width = std::max(width, delegate->sizeHint(option, source_->index(r, c)).width());
        }
        // A cell measured by the delegate has its text laid out under the style sheet's rules,
        // which costs more than its advance in the table's font, and a cell is wider the wider its
        // text: only the texts whose advance comes within a pixel of the widest go to the
        // delegate, and of texts of one advance (one laid-out width) only one.
        QSet<qreal> sized;
        for (const auto& [r, advance] : column.advances) {
            if (advance >= column.widest - 1.0 && !sized.contains(advance)) {
                sized.insert(advance);
                width = std::max(width, delegate->sizeHint(option, source_->index(r, c)).width());
            }
        }
        if (c == stretch_column_) {
            stretch_least_ = std::min(width, cap);
        } else {
            header->resizeSection(c, std::min(width, cap));
        }
    }
    fill_rest();
}

void JournalColumnSizer::fill_rest()
{
    // A stretching section may shrink to a few pixels and cut its title and texts ("Iron …");
    // where the other columns leave less room than they need, the column keeps their width and
    // the table scrolls sideways instead.
    QHeaderView* header = table_->horizontalHeader();
    if (stretch_column_ < 0 || stretch_column_ >= header->count()) {
        return;
    }
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (c != stretch_column_ && !header->isSectionHidden(c)) {
            others += header->sectionSize(c);
        }
    }
    const int least = std::max(stretch_least_,
                               std::min(header->sectionSizeHint(stretch_column_), shared::content_column_cap(table_)));
    const bool room = table_->viewport()->width() - others >= least;
    const QHeaderView::ResizeMode mode = room ? QHeaderView::Stretch : QHeaderView::Fixed;
    if (header->sectionResizeMode(stretch_column_) != mode) {
        header->setSectionResizeMode(stretch_column_, mode);
    }
    if (!room) {
        header->resizeSection(stretch_column_, least);
    }
}

bool JournalColumnSizer::eventFilter(QObject* watched, QEvent* event)
{
    // The room the other columns leave changes with the table's width.
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        fill_rest();
    }
    // The style sheet gives the table its font only when it is polished. The polish event comes
    // here before the table takes it, and the font it brings comes as a font change: a fit at the
    // polish itself measures what the last fit measured, unless there was none (every fit of a
    // long journal measures a few hundred texts).
    if (watched == table_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                              (event->type() == QEvent::Polish && fitted_font_ != table_->font()))) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrava
