#include "kestrava/ui/journal/journal_table_model.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"

#include <QBrush>

namespace kestrava {

namespace {

const std::array<const char*, JOURNAL_COLUMN_COUNT> HEADERS = {
    "Opened", "Symbol", "Type", "Size", "Strategy", "Expiration", "Status", "Entry", "Current", "P/L"};

bool centred(int column)
{
    return column != 1 && column != 4;
}

}  // namespace

std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark)
{
    if (!value || *value == 0.0) {
        return std::nullopt;
    }
    if (*value > 0) {
        return QColor(is_dark ? "#46d08f" : "#0a7d12");
    }
    return QColor(is_dark ? "#ff6b7a" : "#b00020");
}

JournalRow journal_row_for_trade(const TradeRecord& trade)
{
    using namespace journal;
    JournalRow row;
    row.trade_id = trade.trade_id;
    row.status = normalize_status(trade.status);
    row.asset_type = trade.asset_type;
    const QString strategy = trade.strategy_label();
    row.haystack = (trade.symbol + QLatin1Char(' ') + strategy + QLatin1Char(' ') + trade.company_name).toLower();

    QString entry;
    if (trade.is_stock()) {
        entry = fmt_price(trade.stock_entry_price);
    } else if (!trade.option_legs.empty()) {
        entry = fmt_money(option_entry_value(trade));
    } else {
        entry = fmt_money(std::nullopt);
    }
    const CurrentAndPnl current = current_and_pnl(trade);
    row.pnl = current.pnl;
    QString opened = trade.opened_at.left(16);
    opened.replace(QLatin1Char('T'), QLatin1Char(' '));
    row.cells = {opened,
                 trade.symbol,
                 journal_title_case(trade.asset_type),
                 trade_size_text(trade),
                 strategy,
                 trade_expiration_text(trade),
                 status_label(trade.status),
                 entry,
                 current.text,
                 signed_money(current.pnl)};
    return row;
}

JournalTableModel::JournalTableModel(QColor muted, bool is_dark, QObject* parent)
    : QAbstractTableModel(parent), muted_(std::move(muted)), is_dark_(is_dark)
{
}

void JournalTableModel::set_trades(const std::vector<TradeRecord>& trades)
{
    beginResetModel();
    rows_.clear();
    row_of_id_.clear();
    rows_.reserve(trades.size());
    row_of_id_.reserve(static_cast<qsizetype>(trades.size()));
    for (const TradeRecord& trade : trades) {
        rows_.push_back(journal_row_for_trade(trade));
        // The first row of an id wins, as a search through the list from the top would.
        row_of_id_.insert(rows_.back().trade_id, static_cast<int>(rows_.size()) - 1);
    }
    endResetModel();
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JOURNAL_COLUMN_COUNT;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const JournalRow& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return row.cells.at(static_cast<size_t>(column));
    case Qt::UserRole:
        return column == 0 ? QVariant(row.trade_id) : QVariant();
    case Qt::TextAlignmentRole:
        return centred(column) ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::ForegroundRole:
        if (column == 3 || column == 6) {
            return QBrush(muted_);
        }
        if (column == 9) {
            if (const auto colour = pnl_color(row.pnl, is_dark_)) {
                return QBrush(*colour);
            }
        }
        return {};
    default:
        return {};
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < JOURNAL_COLUMN_COUNT) {
        return QString::fromLatin1(HEADERS.at(static_cast<size_t>(section)));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void JournalFilterProxy::setSourceModel(QAbstractItemModel* source)
{
    Q_ASSERT(source == nullptr || qobject_cast<JournalTableModel*>(source) != nullptr);
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel(); old != nullptr) {
        disconnect(old, nullptr, this, nullptr);
    }
    QAbstractProxyModel::setSourceModel(source);
    if (source != nullptr) {
        // The table model changes only by a reset (a reload); the visible rows follow in one.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

void JournalFilterProxy::set_filters(const QString& fixed_status, const QString& status, const QString& type,
                                     const QString& search)
{
    beginResetModel();
    fixed_status_ = fixed_status;
    status_ = status;
    type_ = type;
    search_ = search;
    rebuild();
    endResetModel();
}

const JournalTableModel* JournalFilterProxy::rows_model() const
{
    return static_cast<const JournalTableModel*>(sourceModel());
}

bool JournalFilterProxy::accepts(const JournalRow& row) const
{
    if (!fixed_status_.isEmpty()) {
        if (row.status != fixed_status_) {
            return false;
        }
    } else if (status_ != QLatin1String("all") && row.status != status_) {
        return false;
    }
    if (type_ != QLatin1String("all") && row.asset_type != type_) {
        return false;
    }
    return search_.isEmpty() || row.haystack.contains(search_);
}

void JournalFilterProxy::rebuild()
{
    visible_.clear();
    proxy_of_.clear();
    const JournalTableModel* model = rows_model();
    if (model == nullptr) {
        return;
    }
    const int count = model->row_count();
    proxy_of_.assign(static_cast<size_t>(count), -1);
    for (int r = 0; r < count; ++r) {
        if (accepts(model->row_at(r))) {
            proxy_of_[static_cast<size_t>(r)] = static_cast<int>(visible_.size());
            visible_.push_back(r);
        }
    }
}

int JournalFilterProxy::proxy_row(int source_row) const
{
    if (source_row < 0 || source_row >= static_cast<int>(proxy_of_.size())) {
        return -1;
    }
    return proxy_of_[static_cast<size_t>(source_row)];
}

QModelIndex JournalFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex JournalFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int JournalFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int JournalFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

bool JournalFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !visible_.empty();
}

QModelIndex JournalFilterProxy::mapToSource(const QModelIndex& proxy_index) const
{
    if (!proxy_index.isValid() || proxy_index.model() != this || sourceModel() == nullptr) {
        return {};
    }
    return sourceModel()->index(source_row(proxy_index.row()), proxy_index.column());
}

QModelIndex JournalFilterProxy::mapFromSource(const QModelIndex& source_index) const
{
    if (!source_index.isValid() || source_index.model() != sourceModel()) {
        return {};
    }
    const int row = proxy_row(source_index.row());
    return row < 0 ? QModelIndex() : createIndex(row, source_index.column());
}

QVariant JournalFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the model's own; the headers stay when no row is visible.
    if (orientation == Qt::Horizontal && sourceModel() != nullptr) {
        return sourceModel()->headerData(section, orientation, role);
    }
    return QAbstractProxyModel::headerData(section, orientation, role);
}

}  // namespace kestrava
