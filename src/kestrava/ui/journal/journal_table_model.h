#pragma once
// The journal table: one row per loaded trade in store order, its texts and P/L worked out once
// per reload (JournalFilterProxy narrows the rows in memory).
#include "trade/trade_models.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kestrava {

// The table's columns, in display order.
enum class JournalColumn { Opened, Symbol, Type, Size, Strategy, Expiration, Status, Entry, Current, Pnl };

inline constexpr int JOURNAL_COLUMN_COUNT = static_cast<int>(JournalColumn::Pnl) + 1;

constexpr int column_index(JournalColumn column)
{
    return static_cast<int>(column);
}

struct JournalRow {
    QString trade_id;
    std::array<QString, JOURNAL_COLUMN_COUNT> cells;  // by column_index()
    std::optional<double> pnl;                        // known P/L
    QString status;                                   // normalised
    QString asset_type;
    QString haystack;  // symbol, strategy label and company, lower-cased

    const QString& cell(JournalColumn column) const { return cells.at(static_cast<size_t>(column_index(column))); }
};

JournalRow journal_row_for_trade(const trade::TradeRecord& trade);
// journal_row_for_trade of every trade, in order. A large list is built in slices side by side
// (the records are only read); the calling thread builds one slice and waits for the others.
std::vector<JournalRow> journal_rows_for_trades(const std::vector<trade::TradeRecord>& trades);
// The same over records a store lends (TradeStore::read_shared_trades).
std::vector<JournalRow> journal_rows_for_trades(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades);

// Rows as the table shows them, with the row of each id (the first row of an id wins, as a search
// through the list from the top would): made on any thread, so that a long journal's index is
// not built on the GUI thread.
struct JournalTableRows {
    std::vector<JournalRow> rows;
    QHash<QString, int> row_of_id;
};
JournalTableRows journal_table_rows(std::vector<JournalRow> rows);

class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Column = JournalColumn;

    JournalTableModel(QColor muted, bool is_dark, QObject* parent = nullptr);

    // Row i shows trades[i].
    void set_trades(const std::vector<trade::TradeRecord>& trades);
    // Shows rows built beforehand (journal_rows_for_trades), in their order. The rows shown until
    // then are let go on a pool thread.
    void set_rows(std::vector<JournalRow> rows);
    void set_rows(JournalTableRows rows);
    const JournalRow& row_at(int row) const { return rows_.at(static_cast<size_t>(row)); }
    int row_count() const { return static_cast<int>(rows_.size()); }
    // The row of the trade with that id, or -1.
    int row_of_id(const QString& trade_id) const { return row_of_id_.value(trade_id, -1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<JournalRow> rows_;
    QHash<QString, int> row_of_id_;
    QColor muted_;
    bool is_dark_;
};

// The P/L cell's colour: gain or loss by the value's sign, none for 0 or a missing value.
std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark);

}  // namespace kestrava
