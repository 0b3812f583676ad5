/*
 * Turns scenario records into rows of ready texts and serves them to a Qt table view.
 * dual_path_record_row formats one record, dual_path_record_rows does so for a list, and set_rows
 * takes the finished rows into the model in one reset. From then on data only looks texts up, so
 * painting and scrolling format nothing. Row order is the order of the scenarios given, and the id
 * index built in set_rows leads from a scenario id back to its row.
 */
#include "kestrava/ui/scenarios/dual_path_record_model.h"

#include "base/parallel_slices.h"
#include "kestrava/scenarios/dual_path_display.h"

#include <utility>

namespace kestrava {

using namespace dual_path;

namespace {

// A slice of the rows is worth a thread from this many scenarios on.
constexpr size_t ROWS_PER_SLICE = 150;
constexpr size_t MAX_SLICES = 4;

// The order must match DualPathColumn, because headerData uses the section number as the index.
// The array is made on the first call and shared afterwards.
const std::array<QString, DUAL_PATH_COLUMN_COUNT>& column_headers()
{
    static const std::array<QString, DUAL_PATH_COLUMN_COUNT> headers = {
        QStringLiteral("Opened"),     QStringLiteral("Symbol"),       QStringLiteral("Direction"),
        QStringLiteral("Budget"),     QStringLiteral("Options Lane"), QStringLiteral("Stock P/L"),
        QStringLiteral("Option P/L"), QStringLiteral("Leader"),       QStringLiteral("Target")};
    return headers;
}

bool centred(int column)
{
    return column != static_cast<int>(DualPathColumn::Symbol) &&
           column != static_cast<int>(DualPathColumn::OptionsLane);
}

}  // namespace

// The first 16 characters of created_at are kept and the T becomes a space, so 2024-03-05T14:30:12
// shows as 2024-03-05 14:30. Any direction other than exactly "up", an empty one included, reads
// as Bearish.
DualPathRecordRow dual_path_record_row(const DualPathScenarioRecord& s)
{
    DualPathRecordRow row;
    row.scenario_id = s.scenario_id;
    auto set = [&row](DualPathColumn column, QString text) {
        row.cells.at(static_cast<size_t>(column)) = std::move(text);
    };
    set(DualPathColumn::Opened, QString(s.created_at.left(16)).replace(QLatin1Char('T'), QLatin1Char(' ')));
    set(DualPathColumn::Symbol, s.symbol);
    set(DualPathColumn::Direction,
        s.direction == QLatin1String("up") ? QStringLiteral("Bullish") : QStringLiteral("Bearish"));
    set(DualPathColumn::Budget, fmt_money(s.budget));
    set(DualPathColumn::OptionsLane,
        s.option_lane.label.isEmpty() ? QStringLiteral("Option Lane") : s.option_lane.label);
    set(DualPathColumn::StockPl, signed_money(s.stock_lane.current_pnl));
    set(DualPathColumn::OptionPl, signed_money(s.option_lane.current_pnl));
    set(DualPathColumn::Leader, leader_short_text(s));
    set(DualPathColumn::Target, s.target_date);
    return row;
}

std::vector<DualPathRecordRow> dual_path_record_rows(const std::vector<DualPathScenarioRecord>& scenarios)
{
    // Each row is its scenario's alone: a long list is formatted in slices side by side.
    std::vector<DualPathRecordRow> rows(scenarios.size());
    // The vector has its full size before the slices start, so each call writes only its own
    // element i and nothing moves the storage under another thread.
    base::run_each_in_slices(scenarios.size(), base::list_slices(scenarios.size(), ROWS_PER_SLICE, MAX_SLICES),
                             [&](size_t i) { rows[i] = dual_path_record_row(scenarios[i]); });
    return rows;
}

DualPathRecordModel::DualPathRecordModel(QObject* parent) : QAbstractTableModel(parent) {}

void DualPathRecordModel::set_scenarios(const std::vector<DualPathScenarioRecord>& scenarios)
{
    set_rows(dual_path_record_rows(scenarios));
}

// The id index is rebuilt between beginResetModel and endResetModel, so a view that reacts to the
// end of the reset finds rows and index in step.
void DualPathRecordModel::set_rows(std::vector<DualPathRecordRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    row_of_id_.clear();
    row_of_id_.reserve(static_cast<qsizetype>(rows_.size()));
    for (int row = 0; row < row_count(); ++row) {
        // The first row wins, as a scan from the top finds it.
        const QString& id = row_at(row).scenario_id;
        // QHash::insert replaces an existing value, so without this check the last of two rows
        // with the same id would win.
        if (!row_of_id_.contains(id)) {
            row_of_id_.insert(id, row);
        }
    }
    endResetModel();
}

int DualPathRecordModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows: a valid parent is a cell and must report 0.
    return parent.isValid() ? 0 : row_count();
}

int DualPathRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DUAL_PATH_COLUMN_COUNT;
}

QVariant DualPathRecordModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the end are turned away here because row_at and cells.at throw on them.
    if (!index.isValid() || index.row() >= row_count() || index.column() >= DUAL_PATH_COLUMN_COUNT) {
        return {};
    }
    const DualPathRecordRow& row = row_at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.cells.at(static_cast<size_t>(index.column()));
    case Qt::TextAlignmentRole:
        return centred(index.column()) ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::UserRole:
        return index.column() == static_cast<int>(DualPathColumn::Opened) ? QVariant(row.scenario_id) : QVariant();
    default:
        return {};
    }
}

QVariant DualPathRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < DUAL_PATH_COLUMN_COUNT) {
        return column_headers().at(static_cast<size_t>(section));
    }
    // The base class answers the rest, such as plain row numbers for the vertical header.
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kestrava
