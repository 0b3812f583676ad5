#pragma once
// The journal table: one row per loaded trade in store order, its texts and P/L worked out once
// per reload, and a filter proxy that narrows the rows in memory (status, type, search text), so
// a keystroke never reads the journal file or asks the quote service.
#include "trade/trade_models.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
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

    void set_trades(const std::vector<TradeRecord>& trades);
    const JournalRow& row_at(int row) const { return rows_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<JournalRow> rows_;
    QColor muted_;
    bool is_dark_;
};

class JournalFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // `fixed_status` (normalised, may be empty) overrides `status`; "all" leaves a filter off.
    void set_filters(const QString& fixed_status, const QString& status, const QString& type, const QString& search);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString fixed_status_;
    QString status_ = QStringLiteral("all");
    QString type_ = QStringLiteral("all");
    QString search_;
};

// The P/L cell's colour: gain or loss by the value's sign, none for 0 or a missing value.
std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark);

}  // namespace kestrava
