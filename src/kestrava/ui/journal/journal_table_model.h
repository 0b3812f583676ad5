#pragma once
// The journal table: one row per loaded trade in store order, its texts and P/L worked out once
// per reload, and a filter proxy that narrows the rows in memory (status, type, search text), so
// a keystroke never reads the journal file or asks the quote service.
#include "trade/trade_models.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kestrava {

inline constexpr int JOURNAL_COLUMN_COUNT = 10;

struct JournalRow {
    QString trade_id;
    std::array<QString, JOURNAL_COLUMN_COUNT> cells;
    std::optional<double> pnl;  // known P/L
    QString status;             // normalised
    QString asset_type;
    QString haystack;           // symbol, strategy label and company, lower-cased
};

JournalRow journal_row_for_trade(const TradeRecord& trade);

class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    JournalTableModel(QColor muted, bool is_dark, QObject* parent = nullptr);

    // Row i shows trades[i].
    void set_trades(const std::vector<TradeRecord>& trades);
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

// The rows of a JournalTableModel that pass the filters, in the model's order. A filter change
// swaps the list of visible rows in one reset: the view lays out the new rows once, instead of
// hearing of every removed and inserted stretch of rows as a sorting proxy reports them (which
// costs the view work per row and range at tens of thousands of rows). Rows are never sorted.
class JournalFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    // Only a JournalTableModel.
    void setSourceModel(QAbstractItemModel* source) override;

    // `fixed_status` (normalised, may be empty) overrides `status`; "all" leaves a filter off.
    // `search` is matched, lower-cased, against each row's lower-cased haystack.
    void set_filters(const QString& fixed_status, const QString& status, const QString& type, const QString& search);

    // The model row shown at a visible row, and the visible row of a model row (-1 when hidden).
    int source_row(int proxy_row) const { return visible_.at(static_cast<size_t>(proxy_row)); }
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
    bool accepts(const JournalRow& row) const;
    void rebuild();

    QString fixed_status_;
    QString status_ = QStringLiteral("all");
    QString type_ = QStringLiteral("all");
    QString search_;
    std::vector<int> visible_;   // visible row -> model row
    std::vector<int> proxy_of_;  // model row -> visible row or -1
};

// The P/L cell's colour: gain or loss by the value's sign, none for 0 or a missing value.
std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark);

}  // namespace kestrava
