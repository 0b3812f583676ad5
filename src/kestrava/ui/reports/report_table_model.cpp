/*
 * Serves a read-only table whose cells come from a callback, so the rows themselves are not stored
 * here. reset supplies columns, row count and callback; sorting then only rearranges order_, which
 * maps each shown row to its given row. Cells are fetched anew on each request, so whatever the
 * callback reads must stay alive until the next reset or the end of the model. An empty table
 * still reports one row, a placeholder, so code must test rows_ before it uses order_.
 */
#include "kestrava/ui/reports/report_table_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <QBrush>

namespace kestrava {
namespace {

QString no_rows_text()
{
    return QStringLiteral("No rows yet.");
}

// The number a numeric cell sorts by: counts without a value as 0, other kinds below every number.
double sort_number(const ReportCell& cell, ReportValueKind kind)
{
    // NaN is treated as missing, because it has no consistent order and would break the comparison
    // that std::stable_sort relies on.
    if (cell.number && !std::isnan(*cell.number)) {
        return *cell.number;
    }
    return kind == ReportValueKind::Int ? 0.0 : -std::numeric_limits<double>::infinity();
}

}  // namespace

ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportTableModel::reset(std::vector<ColumnSpec> columns, std::size_t rows, CellOf cell, ReportTableColors colors)
{
    // All members change between the begin and end calls, so views never see new columns with old
    // rows. The row order starts as given, which drops an earlier sort.
    beginResetModel();
    columns_ = std::move(columns);
    rows_ = rows;
    cell_ = std::move(cell);
    colors_ = colors;
    order_.resize(rows_);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid()) {
        return 0;
    }
    return rows_ > 0 ? static_cast<int>(rows_) : 1;
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The row is a shown position and must be below rows_. It is not checked, so the placeholder row
// must be handled before calling this.
ReportCell ReportTableModel::cell_at(int row, int column) const
{
    return cell_(order_[static_cast<std::size_t>(row)], column);
}

QString ReportTableModel::text_of(const ReportCell& cell, ReportValueKind kind) const
{
    return is_numeric_kind(kind) ? format_report_number(cell.number, kind) : format_report_text(cell.text);
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) {
        return {};
    }
    // The placeholder fills only the first column and offers no alignment or sort key.
    if (rows_ == 0) {
        if (index.column() != 0) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return no_rows_text();
        }
        if (role == Qt::ForegroundRole) {
            return QBrush(colors_.muted);
        }
        return {};
    }
    const ReportValueKind kind = columns_[static_cast<std::size_t>(index.column())].kind;
    switch (role) {
    case Qt::DisplayRole:
        return text_of(cell_at(index.row(), index.column()), kind);
    case Qt::TextAlignmentRole:
        return is_numeric_kind(kind) ? QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole: {
        if (kind != ReportValueKind::Money) {
            return {};
        }
        const QString tone = report_tone(cell_at(index.row(), index.column()).number);
        if (tone.isEmpty()) {
            return {};
        }
        return QBrush(tone == QStringLiteral("good") ? colors_.good : colors_.bad);
    }
    case SortKeyRole: {
        const ReportCell cell = cell_at(index.row(), index.column());
        // Gives the same keys that sort uses, so sorting by this role agrees with the model's own
        // sort.
        return is_numeric_kind(kind) ? QVariant(sort_number(cell, kind)) : QVariant(text_of(cell, kind));
    }
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size())) {
        return columns_[static_cast<std::size_t>(section)].label;
    }
    // Leaves row headers to Qt, which numbers them from 1 by shown position.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ReportTableModel::sort(int column, Qt::SortOrder order)
{
    if (rows_ == 0) {
        return;
    }
    // Must come before the persistent indexes are read, since views and selection models may
    // create theirs in response to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> given_of_persistent;
    given_of_persistent.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        // Notes the given row behind each index now, because order_ is about to be overwritten.
        given_of_persistent.push_back(order_[static_cast<std::size_t>(index.row())]);
    }

    // Each sort starts from the given order, so ties do not depend on earlier sorts, and a column
    // out of range, such as -1, restores that order.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    if (column >= 0 && column < static_cast<int>(columns_.size())) {
        const ReportValueKind kind = columns_[static_cast<std::size_t>(column)].kind;
        // Equal keys keep their given order in both directions, as a stable sort does.
        if (is_numeric_kind(kind)) {
            // Keys are read once per row and indexed by given row, which saves calling the
            // callback in every comparison.
            std::vector<double> keys(rows_);
            for (std::size_t r = 0; r < rows_; ++r) {
                keys[r] = sort_number(cell_(r, column), kind);
            }
            // Descending swaps the operands instead of reversing the result. Keys 5, 7, 5 give
            // rows 0, 2, 1 ascending and 1, 0, 2 descending, with the equal rows 0 and 2 in the
            // same order.
            std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
                return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
            });
        } else {
            std::vector<QString> keys(rows_);
            for (std::size_t r = 0; r < rows_; ++r) {
                // The key is the shown text, so an empty cell sorts as "-". The comparison is
                // case-sensitive: "Z" comes before "a".
                keys[r] = text_of(cell_(r, column), kind);
            }
            std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
                return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
            });
        }
    }

    // Inverts order_ to find where each given row is now shown: an order of 2, 0, 1 gives 1, 2, 0.
    std::vector<std::size_t> shown_of(rows_);
    for (std::size_t shown = 0; shown < rows_; ++shown) {
        shown_of[order_[shown]] = shown;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        after.append(
            index(static_cast<int>(shown_of[given_of_persistent[static_cast<std::size_t>(i)]]), before[i].column()));
    }
    // Moves selections and other persistent indexes along with their rows; without it they would
    // stay at the old positions and point to different data.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns the first `sample` shown rows and, for numeric columns, also the rows with the lowest
// and highest number, which may lie further down. Finding these reads the column's cell in every
// row.
std::vector<int> ReportTableModel::sizing_rows(int column, int sample) const
{
    std::vector<int> rows;
    const int count = rowCount();
    for (int r = 0; r < count && r < sample; ++r) {
        rows.push_back(r);
    }
    if (rows_ == 0 || column < 0 || column >= static_cast<int>(columns_.size()) ||
        !is_numeric_kind(columns_[static_cast<std::size_t>(column)].kind)) {
        return rows;
    }
    std::optional<std::size_t> lowest;
    std::optional<std::size_t> highest;
    double low = 0.0;
    double high = 0.0;
    for (std::size_t shown = 0; shown < rows_; ++shown) {
        const std::optional<double> number = cell_(order_[shown], column).number;
        if (!number || std::isnan(*number)) {
            continue;
        }
        // The strict comparison keeps the first shown row among equal numbers.
        if (!lowest || *number < low) {
            lowest = shown;
            low = *number;
        }
        if (!highest || *number > high) {
            highest = shown;
            high = *number;
        }
    }
    for (const auto& extreme : {lowest, highest}) {
        // Extremes inside the sample are already listed. With a sample of 50, a lowest at row 10
        // and a highest at row 120, only 120 is added. One row that is both extremes and lies past
        // the sample is listed twice.
        if (extreme && static_cast<int>(*extreme) >= sample) {
            rows.push_back(static_cast<int>(*extreme));
        }
    }
    return rows;
}

}  // namespace kestrava
