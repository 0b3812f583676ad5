#pragma once
// Column widths of the journal table from its header and a sample of its rows. Sizing a column to
// its contents makes Qt measure every row (tens of thousands in a long journal) on each reset and
// each filter keystroke; a few hundred rows spread over the model give the same widths for the
// journal's short, uniform cells. Widths stop at the table's content cap (long texts are elided
// with their whole text as tool tip), and are worked out again when the table's font changes.
#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace kestrava {

// What a fit measures of the sampled texts in one font before it asks the table's delegate: a
// measure of texts alone, which a window works out on another thread beside its rows.
struct JournalColumnAdvances {
    QString font_key;  // QFont::key() of the font measured in
    int row_count = 0;
    struct Column {
        std::vector<std::pair<int, qreal>> advances;  // a row of each distinct text, and the text's advance
        std::vector<int> laid_out_apart;              // rows whose text only the delegate measures
        qreal widest = 0;
    };
    std::vector<Column> columns;  // by column
};

class JournalColumnSizer : public QObject {
public:
    // Sizes every column of `table` but `stretch_column`, which fills the rest and is never
    // narrower than its title and its texts; `source` holds every row (the table may show a
    // filtered part of it).
    JournalColumnSizer(QTableView* table, const QAbstractItemModel* source, int stretch_column);

    // Works the widths out again from the header and the sampled rows, with `measured` when it
    // was taken in the table's font over as many rows as the source has.
    void fit(const JournalColumnAdvances* measured = nullptr);

    // The sampled rows' texts (`text(row, column)`, for `row_count` rows and `column_count`
    // columns) measured in `font`, on any thread: `font` must share nothing with a font another
    // thread uses (detached_font), and should end on the thread that measured with it, which holds
    // the font engines it found.
    static JournalColumnAdvances measure(const QFont& font, int row_count, int column_count,
                                         const std::function<QString(int row, int column)>& text);
    // A copy of `font` that shares no font engines with it.
    static QFont detached_font(QFont font);

    // At most this many rows are measured per column.
    static constexpr int SAMPLE_ROWS = 256;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_rest();

    QTableView* table_;
    const QAbstractItemModel* source_;
    int stretch_column_;
    int stretch_least_ = 0;  // the filling column's own width, from its title and sampled texts
    // The font of the last fit: a polish that leaves it as it was changes no width.
    std::optional<QFont> fitted_font_;
    bool polishing_ = false;
};

}  // namespace kestrava
