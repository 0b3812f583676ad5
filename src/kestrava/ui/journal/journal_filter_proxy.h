#pragma once
// The journal table's filter: the rows of a JournalTableModel that pass the status, type and
// search filters, worked out in memory from each row's precomputed texts, so a keystroke never
// reads the journal file or asks the quote service.
#include <QAbstractProxyModel>
#include <QString>

#include <vector>

namespace kestrava {

class JournalTableModel;
struct JournalRow;

// The rows of a JournalTableModel that pass the filters, in the model's order. A filter change
// swaps the list of visible rows in one reset: the view lays out the new rows once, instead of
// hearing of every removed and inserted stretch of rows as a sorting proxy reports them (which
// costs the view work per row and range at tens of thousands of rows). Rows are never sorted.
// While a search is typed, each longer text is looked for only among the rows the shorter one
// left, and a text typed before and deleted back to keeps its rows, so a key at tens of
// thousands of rows scans only what it must. A search reads each distinct search text of the rows
// once (JournalSearchTexts), not the text of every row.
class JournalFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    // Only a JournalTableModel.
    void setSourceModel(QAbstractItemModel* source) override;

    // `fixed_status` (normalised, may be empty) overrides `status`; "all" leaves a filter off.
    // `search` is matched, lower-cased, against each row's lower-cased haystack. Filters that
    // leave the same rows visible reset nothing.
    void set_filters(const QString& fixed_status, const QString& status, const QString& type, const QString& search);

    // Changes whenever the visible rows are laid out anew: by a filter that changes them, or by a
    // reload of the model's rows. Equal versions mean the same rows with the same content.
    quint64 rows_version() const { return rows_version_; }

    // The model row shown at a visible row, and the visible row of a model row (-1 when hidden).
    int source_row(int proxy_row) const { return visible_.at(static_cast<size_t>(proxy_row)); }
    // The model rows shown, in order.
    const std::vector<int>& visible_rows() const { return visible_; }
    int proxy_row(int source_row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxy_index) const override;
    QModelIndex mapFromSource(const QModelIndex& source_index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const JournalTableModel* rows_model() const;
    bool passes_fixed_filters(const JournalRow& row) const;
    void rebuild();
    void show_rows(std::vector<int> rows);
    // The rows that pass every filter: from the kept results where the search narrows one of
    // them, else from all rows. Keeps the result.
    std::vector<int> find_visible();

    // Results of the searches typed since the other filters or the rows last changed, each
    // search containing the one before it: a narrowing chain, its first entry the widest.
    struct SearchResult {
        QString search;
        std::vector<int> rows;
        std::vector<quint32> texts;  // the search texts that hold it (JournalSearchTexts), at least
    };

    QString fixed_status_;
    QString status_ = QStringLiteral("all");
    QString type_ = QStringLiteral("all");
    QString search_;
    std::vector<int> visible_;   // visible row -> model row
    std::vector<int> proxy_of_;  // model row -> visible row or -1
    std::vector<SearchResult> narrowing_;
    quint64 rows_version_ = 0;
};

}  // namespace kestrava
