#pragma once
// The "What IF?" list of a scope's scenarios: one row per scenario in the order given, its texts
// worked out once per reload. A row holds texts and the scenario's id only; the window looks the
// record up by id in its own read of the store.
#include "kestrava/scenarios/dual_path_models.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace kestrava {

// The list's columns, in display order.
enum class DualPathColumn { Opened, Symbol, Direction, Budget, OptionsLane, StockPl, OptionPl, Leader, Target };

inline constexpr int DUAL_PATH_COLUMN_COUNT = static_cast<int>(DualPathColumn::Target) + 1;
// The column that takes the room the others leave.
inline constexpr DualPathColumn DUAL_PATH_STRETCH_COLUMN = DualPathColumn::OptionsLane;

struct DualPathRecordRow {
    QString scenario_id;
    std::array<QString, DUAL_PATH_COLUMN_COUNT> cells;

    const QString& cell(DualPathColumn column) const { return cells.at(static_cast<size_t>(column)); }
};

DualPathRecordRow dual_path_record_row(const DualPathScenarioRecord& scenario);
std::vector<DualPathRecordRow> dual_path_record_rows(const std::vector<DualPathScenarioRecord>& scenarios);

class DualPathRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Column = DualPathColumn;

    explicit DualPathRecordModel(QObject* parent = nullptr);

    // Row i shows scenarios[i]; one reset.
    void set_scenarios(const std::vector<DualPathScenarioRecord>& scenarios);
    // The same from rows already made (dual_path_record_row), elsewhere perhaps.
    void set_rows(std::vector<DualPathRecordRow> rows);
    const DualPathRecordRow& row_at(int row) const { return rows_.at(static_cast<size_t>(row)); }
    int row_count() const { return static_cast<int>(rows_.size()); }
    // The first row of the scenario with that id (compared exactly), or -1.
    int row_of_id(const QString& scenario_id) const { return row_of_id_.value(scenario_id, -1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display texts; centred alignment on every column but the symbol and the options lane; the
    // scenario id as Qt::UserRole on the first column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<DualPathRecordRow> rows_;
    QHash<QString, int> row_of_id_;
};

}  // namespace kestrava
