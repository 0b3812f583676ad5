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
#include <utility>
#include <vector>

namespace kestrava {

// The table's columns, in display order.
enum class JournalColumn { Opened, Symbol, Type, Size, Strategy, Expiration, Status, Entry, Current, Pnl };

inline constexpr int JOURNAL_COLUMN_COUNT = static_cast<int>(JournalColumn::Pnl) + 1;

constexpr int column_index(JournalColumn column)
{
    return static_cast<int>(column);
}

// How many columns' texts a row keeps. The entry and the P/L are worked out from the row's
// numbers when shown: a long journal's rows would otherwise hold a text of their own for each.
inline constexpr int JOURNAL_KEPT_TEXT_COUNT = JOURNAL_COLUMN_COUNT - 2;

struct JournalRow {
    QString trade_id;
    std::array<QString, JOURNAL_KEPT_TEXT_COUNT> cells;  // the kept columns' texts, in column order
    std::optional<double> pnl;                           // known P/L
    std::optional<double> entry;  // the entry price of a stock, the entry value of an option's legs
    bool stock = false;
    QString status;  // normalised
    QString asset_type;
    QString haystack;  // symbol, strategy label and company, lower-cased

    // The text the table shows in that column.
    QString cell(JournalColumn column) const;
};

JournalRow journal_row_for_trade(const trade::TradeRecord& trade);
// journal_row_for_trade of every trade, in order. A large list is built in slices side by side
// (the records are only read); the calling thread builds one slice and waits for the others.
std::vector<JournalRow> journal_rows_for_trades(const std::vector<trade::TradeRecord>& trades);
// The same over records a store lends (TradeStore::read_shared_trades).
std::vector<JournalRow> journal_rows_for_trades(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades);

// The rows' search texts (JournalRow::haystack) told apart: each distinct text once, and the text
// of each row. A long journal repeats a few thousand texts (a ticker's trades of one strategy share
// one), so a search looks at each of them once, not at every row.
struct JournalSearchTexts {
    std::vector<QString> texts;
    std::vector<quint32> of_row;  // by row, an index into texts
};

// Rows as the table shows them, with the row of each id (the first row of an id wins, as a search
// through the list from the top would) and their search texts: made on any thread, so that a long
// journal's indexes are not built on the GUI thread.
struct JournalTableRows {
    std::vector<JournalRow> rows;
    QHash<QString, int> row_of_id;
    JournalSearchTexts search;
};
JournalTableRows journal_table_rows(std::vector<JournalRow> rows);

// What a reload changes in the rows shown when it shows the same trades in the same order: the
// cells whose text changed, the known P/L that changed, and the rows changed beyond those (their
// status, kind, search text or entry), each list by row. A refresh of a long journal changes two cells
// of most rows; the rest of each row is kept, not made again beside it.
struct JournalRowChanges {
    struct Cell {
        int row;
        int column;
        QString text;
    };
    std::vector<Cell> cells;  // by row, then column
    std::vector<std::pair<int, std::optional<double>>> pnls;
    std::vector<std::pair<int, JournalRow>> rows;  // replaced whole

    // The text of that cell once the changes are applied over `shown`.
    QString text(const JournalTableRows& shown, int row, int column) const;
};

// The changes that turn `shown`, the rows of `before`, into the rows of `after`; none when
// `after` lists other trades or another order. Only the trades whose records were replaced are
// made again, in slices side by side as journal_rows_for_trades makes them.
std::optional<JournalRowChanges>
journal_row_changes(const JournalTableRows& shown, const std::vector<std::shared_ptr<const trade::TradeRecord>>& before,
                    const std::vector<std::shared_ptr<const trade::TradeRecord>>& after);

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
    // The rows shown, for a pool thread to work a reload's changes out over, and which rows they
    // are: the count goes up with every change of them.
    std::shared_ptr<const JournalTableRows> shown_rows() const { return rows_; }
    quint64 rows_generation() const { return generation_; }
    // Applies changes worked out over the rows of `generation` (journal_row_changes), as a reset
    // of the model; false, and nothing changed, when other rows are shown by now. The texts they
    // replace are let go on a pool thread.
    bool apply_changes(quint64 generation, JournalRowChanges changes);
    const JournalRow& row_at(int row) const { return rows_->rows.at(static_cast<size_t>(row)); }
    int row_count() const { return static_cast<int>(rows_->rows.size()); }
    // The row of the trade with that id, or -1.
    int row_of_id(const QString& trade_id) const { return rows_->row_of_id.value(trade_id, -1); }
    const JournalSearchTexts& search_texts() const { return rows_->search; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Never null. Shared with the pool threads reading it, and changed in place only when no
    // other holder is left.
    std::shared_ptr<JournalTableRows> rows_;
    quint64 generation_ = 0;
    QColor muted_;
    bool is_dark_;
};

// The P/L cell's colour: gain or loss by the value's sign, none for 0 or a missing value.
std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark);

}  // namespace kestrava
