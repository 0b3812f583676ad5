#pragma once
// Column widths of the journal table from its header and a sample of its rows. Sizing a column to
// its contents makes Qt measure every row (tens of thousands in a long journal) on each reset and
// each filter keystroke; a few hundred rows spread over the model give the same widths for the
// journal's short, uniform cells. Widths stop at the table's content cap (long texts are elided
// with their whole text as tool tip), and are worked out again when the table's font changes.
#include <QFont>
#include <QObject>

#include <optional>

class QAbstractItemModel;
class QTableView;

namespace kestrava {

class JournalColumnSizer : public QObject {
public:
    // Sizes every column of `table` but `stretch_column`, which fills the rest; `source` holds
    // every row (the table may show a filtered part of it).
    JournalColumnSizer(QTableView* table, const QAbstractItemModel* source, int stretch_column);

    // Works the widths out again from the header and the sampled rows.
    void fit();

    // At most this many rows are measured per column.
    static constexpr int SAMPLE_ROWS = 256;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* table_;
    const QAbstractItemModel* source_;
    int stretch_column_;
    // The font of the last fit: a polish that leaves it as it was changes no width.
    std::optional<QFont> fitted_font_;
    bool polishing_ = false;
};

}  // namespace kestrava
