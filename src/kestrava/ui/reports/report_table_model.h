#pragma once
// The rows of one report table, read-only. Cells are formatted when the view asks for them, so a
// table of tens of thousands of rows costs only the rows in view; sorting orders the rows by the
// numbers of numeric columns and the texts of the others. A table without rows shows one line,
// "No rows yet.", and cannot be sorted.
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include "kestrava/ui/reports/report_formatters.h"

namespace kestrava {

// One report-table column: its header label and how its values are shown.
struct ColumnSpec {
    QString label;
    ReportValueKind kind = ReportValueKind::Text;
};

// One cell's value: the text of a Text column, the number (or none) of the others.
struct ReportCell {
    QString text;
    std::optional<double> number;
};

// Colours of the gain and loss tones of money cells, and of the "No rows yet." line.
struct ReportTableColors {
    QColor good;
    QColor bad;
    QColor muted;
};

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The cell of a row (in the order the rows were given) and a column.
    using CellOf = std::function<ReportCell(std::size_t row, int column)>;
    static constexpr int SortKeyRole = Qt::UserRole + 1;

    explicit ReportTableModel(QObject* parent = nullptr);

    void reset(std::vector<ColumnSpec> columns, std::size_t rows, CellOf cell, ReportTableColors colors);

    bool has_rows() const { return rows_ > 0; }
    const std::vector<ColumnSpec>& columns() const { return columns_; }
    // Rows (in the current order) worth measuring to size `column`: the first `sample` rows, and
    // for a numeric column the rows of its largest and smallest values, whose texts are the
    // widest.
    std::vector<int> sizing_rows(int column, int sample) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    ReportCell cell_at(int row, int column) const;
    QString text_of(const ReportCell& cell, ReportValueKind kind) const;

    std::vector<ColumnSpec> columns_;
    std::size_t rows_ = 0;
    CellOf cell_;
    std::vector<std::size_t> order_;  // shown row -> given row
    ReportTableColors colors_;
};

}  // namespace kestrava
